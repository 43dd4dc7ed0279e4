// MIDI input: the device chosen by its name in the device settings, its messages delivered to
// the main window's procedure, the note velocity table the key previews read, and a watch of
// the port list that tells the window when devices come and go.
//
// With a window, the back end's thread packs each message (status | data 1 << 8 | data 2 << 16,
// and the milliseconds since open) into a fixed ring of the open device and posts the window
// once when the ring turns non-empty; the main thread drains it, in order, into the procedure
// as MM_MIM_DATA (wParam the milliseconds, lParam the message). MM_MIM_OPEN and MM_MIM_CLOSE
// travel in the same ring, so data received before a close reaches the procedure before it.
// Without a window the callback runs on the back end's thread.
#pragma once

#include <cstdint>

#include "framework/platform/midi/midi_ports.h"
#include "framework/ui/device_config.h"
#include "framework/ui/win_messages.h"

class rzMessageTarget;
class rzpMidiInBackend;
struct MidiInOpen;

// An open device, as the callbacks see it.
typedef MidiInOpen* HMIDIIN;

// The callback messages carry the window messages' numbers.
constexpr uint32_t MIM_OPEN = MM_MIM_OPEN;
constexpr uint32_t MIM_CLOSE = MM_MIM_CLOSE;
constexpr uint32_t MIM_DATA = MM_MIM_DATA;
constexpr uint32_t MIM_LONGDATA = MM_MIM_LONGDATA;

// A long-data buffer's header. No buffers are given to a device, so none comes back; the
// procedures only read the byte count of one.
struct MidiInHeader {
    char* data;
    uint32_t buffer_length;
    uint32_t bytes_recorded;
};

typedef bool (*MidiInCallback)(HMIDIIN handle, uint32_t message, uintptr_t instance, uintptr_t param1,
                               uintptr_t param2);

// Messages a device holds for the window before the oldest undrained one makes it drop more.
constexpr int MIDI_IN_RING_SIZE = 1024;
// A device name as matched and stored: UTF-16, cut to this many units.
constexpr int MIDI_IN_NAME_UNITS = rzConfig_STORED_NAME_UNITS;
// The port list is compared this often.
constexpr int MIDI_PORT_POLL_MS = 2000;

class MidiInDevice {
  public:
    // On the system's back end.
    MidiInDevice();
    // On a back end that must outlive the device.
    explicit MidiInDevice(rzpMidiInBackend* backend);
    ~MidiInDevice();
    MidiInDevice(const MidiInDevice&) = delete;
    MidiInDevice& operator=(const MidiInDevice&) = delete;

    // Closes a held device, then opens the first port whose normalised name, cut to 50 units,
    // equals name cut the same way (an empty name matches none). Messages go to the window
    // when one is given, else to callback (MidiInProc when null) on the back end's thread.
    // Input is delivered only between start and stop.
    bool open(const char16_t* name, rzMessageTarget* window, MidiInCallback callback);
    // Stops the back end's thread, then queues MM_MIM_CLOSE behind the data already received.
    void close();
    bool start();
    bool stop();
    // As stop: no long-data buffers are ever held to give back.
    bool reset();

    HMIDIIN get_handle() const { return handle_; }
    // Messages dropped on a full ring since the device was opened; 0 without a device.
    uint32_t get_overflow_count() const;

  private:
    HMIDIIN handle_ = nullptr;
    int32_t reserved_ = 0; // always 0
    rzpMidiInBackend* backend_;
};

// The default callback: logs each message and answers false.
bool MidiInProc(HMIDIIN handle, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t param2);

// The main window hands every message from MM_MIM_OPEN upwards it does not handle itself to
// this as (null, message, 0, lParam, wParam), main thread only; true when the window should
// draw again.
bool midi_in_key_proc(HMIDIIN handle, uint32_t message, uintptr_t instance, uintptr_t param1,
                      uintptr_t param2);
void midi_in_keys_clear();
// The velocity note is held with, 0 when released or before any device reported open.
int midi_in_key_velocity(int note);
// The velocity table and the ready flag as at start (tests).
void midi_in_module_reset();

// The normalised names of the input ports, cut to 50 units and terminated, as the
// configuration dialogs list them; the count, or -1 when the system cannot be asked.
int midi_in_port_names(rzpMidiInBackend* backend, char16_t (*names)[MIDI_IN_NAME_UNITS + 1], int max);

// Compares the port list every MIDI_PORT_POLL_MS on the main thread and sends the window
// WM_DEVICECHANGE with DBT_DEVNODES_CHANGED when it changed. The raw names are compared, port
// numbers included, so that a device plugged in again between two polls is noticed too.
class MidiPortWatch {
  public:
    MidiPortWatch(rzpMidiInBackend* backend, rzMessageTarget* window);
    ~MidiPortWatch();
    MidiPortWatch(const MidiPortWatch&) = delete;
    MidiPortWatch& operator=(const MidiPortWatch&) = delete;

    // Takes the list as it is now and starts the timer.
    bool start();
    void stop();
    // One comparison (the timer's work); true when the list changed and the window was told.
    // A list that cannot be read is skipped.
    bool poll();

  private:
    static constexpr int k_max_ports = 32;
    static void tick(void* user);
    int read(char (*names)[rzpMIDI_PORT_NAME_SIZE]);

    rzpMidiInBackend* backend_;
    rzMessageTarget* window_;
    int timer_ = 0;
    int count_ = 0;
    char names_[k_max_ports][rzpMIDI_PORT_NAME_SIZE] = {};
};
