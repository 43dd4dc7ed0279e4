// Stand-ins for the device settings, MIDI input and the key and mouse state, which the input
// and devices work provides; the start-up calls them under these names. This file and
// devices_stub.cpp go when that work lands (its headers are then included instead).
#pragma once

#include <cstdint>

#include "framework/platform/qt/window_handle.h"

class qoFile2;

struct rzConfig_Stream {
    int32_t default_sps = 44100;
    int32_t default_channels = 2;
    float default_buffer_sec = 0.1f;
    int32_t sps = 44100;
    int32_t channels = 2;
    float buffer_sec = 0.1f;
};

struct rzConfig_MIDI {
    char16_t name[100] = {};
    uint8_t use_velocity = 1;
    float key_tuning = 1.0f;
};

// Defaults only: nothing is read from the settings folder yet.
class rzDeviceConfig {
  public:
    rzDeviceConfig(qoFile2* folder, int default_sps, int default_channels, float default_buffer_sec);
    ~rzDeviceConfig();
    rzDeviceConfig(const rzDeviceConfig&) = delete;
    rzDeviceConfig& operator=(const rzDeviceConfig&) = delete;

    bool load_all();
    bool save_all();
    void reset_all();

    rzConfig_Stream* strm = nullptr;
    char16_t* font = nullptr; // 100 units
    rzConfig_MIDI* midi = nullptr;

  private:
    qoFile2* folder_;
};

// Opens nothing: no MIDI input yet.
class MidiInDevice {
  public:
    MidiInDevice() = default;
    ~MidiInDevice() { close(); }
    bool open(const char16_t* name, rzpWindow* window, void* callback);
    void close();
    bool start();
    bool stop();
    bool reset();
    bool is_open() const { return open_; }
    // How often open was asked (tests of the reopen on a device change).
    int open_count() const { return opens_; }

  private:
    bool open_ = false;
    int opens_ = 0;
};

bool midi_in_key_proc(void* handle, uint32_t message, uintptr_t instance, intptr_t param1, uintptr_t param2);
void midi_in_keys_clear();
int midi_in_key_velocity(int note);

// The key and mouse state: messages taken, nothing kept yet.
void input_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam);
void input_wheel_message(uintptr_t wparam, intptr_t lparam);
void input_reset();

// The system's volume mixer: not started yet.
bool open_volume_mixer(rzpWindow* window);
