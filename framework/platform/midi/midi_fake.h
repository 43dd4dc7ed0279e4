// A MIDI back end for tests and benchmarks: a port list the test sets, ports that go away and
// come back under new numbers, and bytes injected on any thread as if a keyboard sent them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "framework/platform/midi/midi_in.h"

class rzpMidiFake : public rzpMidiInBackend {
  public:
    static constexpr int k_max_ports = 16;
    static constexpr int k_max_open = 16;

    rzpMidiFake() = default;
    ~rzpMidiFake() override;
    rzpMidiFake(const rzpMidiFake&) = delete;
    rzpMidiFake& operator=(const rzpMidiFake&) = delete;

    // Adds a port at the end of the list; false when the list is full.
    bool add_port(const char* raw_name);
    // Takes a port off the list; its open ports hear nothing more. False when not listed.
    bool remove_port(const char* raw_name);
    // The next list answers -1 (the system cannot be asked) while set.
    void set_list_fails(bool fails);

    // Delivers one message to every open port of that name, on the calling thread; the number
    // of ports it reached.
    int inject(const char* raw_name, const uint8_t* bytes, size_t size);
    int open_count() const;

    int list_ports(char (*names)[rzpMIDI_PORT_NAME_SIZE], int max) override;
    rzpMidiInPort* open_port(int index, const char* raw_name, rzpMidiInHandler handler, void* user) override;

  private:
    struct Open {
        bool used = false;
        bool live = false;
        char name[rzpMIDI_PORT_NAME_SIZE] = {};
        rzpMidiInHandler handler = nullptr;
        void* user = nullptr;
    };
    class Port;
    friend class Port;
    void close(int slot);

    mutable std::mutex mutex_;
    char ports_[k_max_ports][rzpMIDI_PORT_NAME_SIZE] = {};
    int port_count_ = 0;
    bool list_fails_ = false;
    Open open_[k_max_open];
};
