/*
 * Implements the test MIDI back end as a listed-port table that the test edits and a fixed table
 * of open slots. open_port checks that the index still names raw_name, takes a free slot and
 * returns a Port that frees that slot when deleted. remove_port marks open slots of that name
 * dead, so inject skips them, yet open_count still counts them until they are deleted. Every
 * member takes the one mutex, and inject calls the handlers while holding it.
 */
#include "framework/platform/midi/midi_fake.h"

#include <cstring>
#include <new>

class rzpMidiFake::Port : public rzpMidiInPort {
  public:
    Port(rzpMidiFake* fake, int slot) : fake_(fake), slot_(slot) {}
    // The fake must outlive its ports. close takes the mutex, so a delete waits for any inject in
    // progress.
    ~Port() override { fake_->close(slot_); }

  private:
    rzpMidiFake* fake_;
    int slot_;
};

namespace {

void copy_name(char* out, const char* name) {
    // strncpy leaves no terminator when the name fills the limit, so the last byte is set by hand.
    std::strncpy(out, name, rzpMIDI_PORT_NAME_SIZE - 1);
    out[rzpMIDI_PORT_NAME_SIZE - 1] = '\0';
}

} // namespace

rzpMidiFake::~rzpMidiFake() = default;

bool rzpMidiFake::add_port(const char* raw_name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!raw_name || port_count_ == k_max_ports) return false;
    copy_name(ports_[port_count_++], raw_name);
    return true;
}

bool rzpMidiFake::remove_port(const char* raw_name) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; raw_name && i < port_count_; i++) {
        if (std::strcmp(ports_[i], raw_name) != 0) continue;
        // Shifts the later names down one and keeps their order. Removing index 1 of three ports
        // moves the third to index 1, the way a replug renumbers ports.
        for (int j = i; j + 1 < port_count_; j++)
            std::memcpy(ports_[j], ports_[j + 1], rzpMIDI_PORT_NAME_SIZE);
        port_count_--;
        // The slot stays used until the port is deleted. Adding the name again does not revive it,
        // since only open_port sets live.
        for (Open& o : open_)
            if (o.used && std::strcmp(o.name, raw_name) == 0) o.live = false;
        return true;
    }
    return false;
}

void rzpMidiFake::set_list_fails(bool fails) {
    std::lock_guard<std::mutex> lock(mutex_);
    list_fails_ = fails;
}

int rzpMidiFake::inject(const char* raw_name, const uint8_t* bytes, size_t size) {
    // The handler runs under the lock, so a close waits for a delivery in progress as the
    // system back end's join does.
    std::lock_guard<std::mutex> lock(mutex_);
    int reached = 0;
    for (Open& o : open_) {
        if (!o.used || !o.live || std::strcmp(o.name, raw_name) != 0) continue;
        o.handler(o.user, bytes, size);
        reached++;
    }
    return reached;
}

int rzpMidiFake::open_count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const Open& o : open_)
        n += o.used ? 1 : 0;
    return n;
}

int rzpMidiFake::list_ports(char (*names)[rzpMIDI_PORT_NAME_SIZE], int max) {
    std::lock_guard<std::mutex> lock(mutex_);
    // While set, names is left untouched.
    if (list_fails_) return -1;
    for (int i = 0; names && i < port_count_ && i < max; i++)
        std::memcpy(names[i], ports_[i], rzpMIDI_PORT_NAME_SIZE);
    // Returns the full count even when max is smaller, so the caller can tell the list was cut.
    return port_count_;
}

rzpMidiInPort* rzpMidiFake::open_port(int index, const char* raw_name, rzpMidiInHandler handler, void* user) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || index >= port_count_ || !raw_name || !handler ||
        std::strcmp(ports_[index], raw_name) != 0)
        return nullptr;
    // Takes the first free slot. The result is null when all k_max_open slots are used or the
    // allocation fails, and in that case no slot is touched.
    for (int slot = 0; slot < k_max_open; slot++) {
        Open& o = open_[slot];
        if (o.used) continue;
        Port* port = new (std::nothrow) Port(this, slot);
        if (!port) return nullptr;
        o.used = true;
        o.live = true;
        copy_name(o.name, raw_name);
        o.handler = handler;
        o.user = user;
        return port;
    }
    return nullptr;
}

void rzpMidiFake::close(int slot) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A default Open clears used, which frees the slot for the next open_port.
    open_[slot] = Open();
}
