/*
 * Device settings holding only defaults, and MIDI input that never opens. rzDeviceConfig owns
 * three blocks made with nothrow new, so each may be null and every method checks before touching
 * it; reset_all returns the stream to the defaults given at construction. MidiInDevice::open
 * counts calls but leaves the device closed, so start, stop and reset answer false. Every key
 * velocity reads 0.
 */
#include "composer/stubs/devices_stub.h"

#include <cstring>
#include <new>

#include "framework/base/debug_log.h"

rzDeviceConfig::rzDeviceConfig(qoFile2* folder, int default_sps, int default_channels,
                               float default_buffer_sec)
    : folder_(folder) {
    strm = new (std::nothrow) rzConfig_Stream;
    // 100 units, zero-filled by the ().
    font = new (std::nothrow) char16_t[100]();
    midi = new (std::nothrow) rzConfig_MIDI;
    if (strm) {
        strm->default_sps = strm->sps = default_sps;
        strm->default_channels = strm->channels = default_channels;
        strm->default_buffer_sec = strm->buffer_sec = default_buffer_sec;
    }
}

rzDeviceConfig::~rzDeviceConfig() {
    delete strm;
    delete[] font;
    delete midi;
}

bool rzDeviceConfig::load_all() {
    (void)folder_;
    reset_all();
    // Settings are back at their defaults, and false reports that nothing was loaded.
    return false;
}

bool rzDeviceConfig::save_all() {
    return true;
}

void rzDeviceConfig::reset_all() {
    if (strm) {
        strm->sps = strm->default_sps;
        strm->channels = strm->default_channels;
        strm->buffer_sec = strm->default_buffer_sec;
    }
    if (font) std::memset(font, 0, sizeof(char16_t) * 100);
    if (midi) *midi = rzConfig_MIDI{};
}

bool MidiInDevice::open(const char16_t* name, rzpWindow*, void*) {
    close();
    // Counted although the open fails, so open_count shows every attempt.
    ++opens_;
    (void)name;
    return false;
}

void MidiInDevice::close() {
    open_ = false;
}

bool MidiInDevice::start() {
    return open_;
}

bool MidiInDevice::stop() {
    return open_;
}

bool MidiInDevice::reset() {
    return open_;
}

bool midi_in_key_proc(void*, uint32_t message, uintptr_t, intptr_t param1, uintptr_t param2) {
    qoDebugLog_printf("MidiInProc: wMsg=%08X, p1=%08X, p2=%08X", message, static_cast<unsigned>(param1),
                      static_cast<unsigned>(param2));
    return false;
}

void midi_in_keys_clear() {}

int midi_in_key_velocity(int) {
    return 0;
}

void input_window_message(uint32_t, uintptr_t, intptr_t) {}

void input_wheel_message(uintptr_t, intptr_t) {}

void input_reset() {}

bool open_volume_mixer(rzpWindow*) {
    return false;
}
