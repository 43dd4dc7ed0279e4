/*
 * Implements the system MIDI input back end on RtMidi. There is one back end, a function-local
 * static. Its open_port makes one RtMidiIn per port on the ALSA sequencer, checks that the index
 * still carries the expected name and routes RtMidi's callback through receive to the caller's
 * handler. Deleting a port sets closing_ first, closes the port, and only then drops the callback.
 * The file also holds the name normalizer, which cuts the trailing client and port numbers.
 */
#include "framework/platform/midi/midi_in.h"

#include <RtMidi.h>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// Discards RtMidi's error and warning reports so nothing is printed; failures are taken from
// thrown exceptions.
void quiet(RtMidiError::Type, const std::string&, void*) {}

class RtMidiInPort : public rzpMidiInPort {
  public:
    RtMidiInPort(rzpMidiInHandler handler, void* user) : handler_(handler), user_(user) {}
    ~RtMidiInPort() override {
        // Set before closing, so a message arriving during closePort is dropped in receive instead
        // of reaching the caller.
        closing_.store(true);
        try {
            // closePort joins the sequencer thread; only then is the callback safe to drop.
            if (in_) {
                in_->closePort();
                in_->cancelCallback();
            }
        } catch (...) {
        }
    }

    bool open(unsigned index, const char* raw_name) {
        try {
            in_.reset(new RtMidiIn(RtMidi::LINUX_ALSA, "rezona"));
            in_->setErrorCallback(quiet, nullptr);
            // The list may have changed since the caller read it. A different name at this index
            // means another device took the number, so the port is refused rather than the wrong
            // one opened.
            if (index >= in_->getPortCount() || in_->getPortName(index) != raw_name) return false;
            // System exclusive, timing and active sensing never reach the programs.
            in_->ignoreTypes(true, true, true);
            // Set before openPort, so messages go through receive from the moment the port is
            // open.
            in_->setCallback(receive, this);
            in_->openPort(index, "rezona input");
            return in_->isPortOpen();
        } catch (...) {
            return false;
        }
    }

  private:
    static void receive(double, std::vector<unsigned char>* message, void* user) {
        auto* self = static_cast<RtMidiInPort*>(user);
        // Missing or empty messages, and any that arrive once destruction has begun, never reach
        // the handler.
        if (!message || message->empty() || self->closing_.load()) return;
        self->handler_(self->user_, message->data(), message->size());
    }

    std::unique_ptr<RtMidiIn> in_;
    rzpMidiInHandler handler_;
    void* user_;
    std::atomic<bool> closing_{false};
};

class RtMidiBackend : public rzpMidiInBackend {
  public:
    int list_ports(char (*names)[rzpMIDI_PORT_NAME_SIZE], int max) override {
        return rzp_midi_list_input_ports(names, max);
    }
    rzpMidiInPort* open_port(int index, const char* raw_name, rzpMidiInHandler handler, void* user) override {
        // Without the sequencer device the RtMidiIn constructor would print complaints and throw,
        // so the call gives up early.
        if (index < 0 || !raw_name || !handler || !rzp_midi_has_sequencer()) return nullptr;
        auto* port = new (std::nothrow) RtMidiInPort(handler, user);
        if (!port) return nullptr;
        if (!port->open(static_cast<unsigned>(index), raw_name)) {
            delete port;
            return nullptr;
        }
        return port;
    }
};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

rzpMidiInBackend* rzp_midi_system_backend() {
    static RtMidiBackend backend;
    return &backend;
}

void rzp_midi_normalize_port_name(const char* raw, char* out, size_t out_size) {
    if (!out || out_size == 0) return;
    out[0] = '\0';
    if (!raw) return;
    size_t n = std::strlen(raw);
    // " <client>:<port>" at the end, both numbers present.
    size_t i = n;
    while (i > 0 && is_digit(raw[i - 1]))
        i--;
    // For "Keys:Keys MIDI 1 24:0" (21 chars), i stops at 20 after '0', and raw[19] is ':'.
    if (i < n && i > 0 && raw[i - 1] == ':') {
        size_t j = i - 1;
        while (j > 0 && is_digit(raw[j - 1]))
            j--;
        // j walks back over "24" to 17 and raw[16] is a space, so n becomes 16, giving "Keys:Keys
        // MIDI 1". j > 1 keeps at least one character before the space, so " 24:0" or "24:0" stays
        // whole.
        if (j < i - 1 && j > 1 && raw[j - 1] == ' ') n = j - 1;
    }
    // out_size is at least 1 here, so the cut leaves room for the terminator.
    if (n > out_size - 1) n = out_size - 1;
    std::memcpy(out, raw, n);
    out[n] = '\0';
}
