/*
 * Opens a MIDI input port by name and carries its short messages to the main thread. With a
 * target, messages go through a lock-free ring drained by tasks posted to an rzMessageTarget;
 * without one, data goes straight to a callback on the back end's thread. MidiInOpen is the shared
 * state of one open port, reference-counted between the owning MidiInDevice and each pending
 * drain. open queues MM_MIM_OPEN, receive pushes MM_MIM_DATA, and close pushes MM_MIM_CLOSE after
 * the port's thread has stopped, so the window sees open, then data, then close. The key procedure
 * keeps the velocity of held notes, and MidiPortWatch polls the port list on a timer and sends
 * WM_DEVICECHANGE when it changes.
 */
#include "framework/ui/midi_in.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/base/clock.h"
#include "framework/base/debug_log.h"
#include "framework/base/text.h"
#include "framework/platform/midi/midi_in.h"
#include "framework/ui/message_target.h"

namespace {

// The most ports listed at once; ports beyond this are neither matched nor named.
constexpr int k_max_ports = 64;
// head and tail run freely as 32-bit counters and are masked into the ring. Their difference stays
// the count of used slots even after they wrap.
constexpr uint32_t k_ring_mask = MIDI_IN_RING_SIZE - 1;
static_assert((MIDI_IN_RING_SIZE & k_ring_mask) == 0, "the ring's size is a power of two");

// Module state of the main thread: the velocity of each held note and whether a device has
// reported open.
uint8_t g_velocity[256];
// Set by the first MM_MIM_OPEN the key procedure sees; until then every velocity reads 0.
uint8_t g_ready = 0;

void log_data(uint32_t message, uintptr_t param1, uintptr_t param2) {
    const uint32_t p1 = static_cast<uint32_t>(param1);
    qoDebugLog_printf("MIM_DATA: wMsg=%08X, p1=%08X, p2=%08X", message, p1, static_cast<uint32_t>(param2));
    qoDebugLog_printf("[0]:%02X, [1]:%02X, [2]:%02X, [3]:%02X", p1 & 0xFF, (p1 >> 8) & 0xFF,
                      (p1 >> 16) & 0xFF, (p1 >> 24) & 0xFF);
}

uint32_t long_bytes(uintptr_t param1) {
    const auto* header = reinterpret_cast<const MidiInHeader*>(param1);
    return header ? header->bytes_recorded : 0;
}

// A port's name as matched: normalised, UTF-16, cut to 50 units. False when it does not convert.
bool port_name(const char* raw, char16_t out[MIDI_IN_NAME_UNITS + 1]) {
    char normal[rzpMIDI_PORT_NAME_SIZE];
    rzp_midi_normalize_port_name(raw, normal, sizeof normal);
    char16_t* wide = nullptr;
    if (!qoText_utf8_to_wide(normal, &wide) || !wide) return false;
    int n = qoWide_get_length(wide);
    // Longer names are cut to MIDI_IN_NAME_UNITS units, and matching compares only that much.
    if (n > MIDI_IN_NAME_UNITS) n = MIDI_IN_NAME_UNITS;
    std::memcpy(out, wide, static_cast<size_t>(n) * sizeof(char16_t));
    out[n] = 0;
    std::free(wide);
    return true;
}

// Compares at most MIDI_IN_NAME_UNITS units; names equal up to that limit count as the same even
// without a terminator.
bool same_name(const char16_t* a, const char16_t* b) {
    for (int i = 0; i < MIDI_IN_NAME_UNITS; i++) {
        if (a[i] != b[i]) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

} // namespace

// One open device: its port, its delivery and the ring to the window. The device holds one
// reference and every posted drain another, so a drain queued before a close still finds the
// ring and delivers MM_MIM_CLOSE after the data.
struct MidiInOpen {
    struct Entry {
        uint32_t message;
        uint32_t param1;
        uint32_t param2;
    };

    // The device holds this first reference; each queued drain adds one, and the last release
    // deletes the state.
    std::atomic<int> refs{1};
    rzMessageTarget* window = nullptr;
    MidiInCallback callback = nullptr;
    rzpMidiInPort* port = nullptr;
    // Each data message carries its age in ms since this moment as param2.
    uint64_t open_ms = 0;
    // Data is dropped until start sets this, and again after stop or close.
    std::atomic<bool> started{false};

    // One producer at a time (the main thread before the port opens and after it closed, the
    // back end's thread in between) and the main thread as consumer.
    Entry ring[MIDI_IN_RING_SIZE];
    // head is advanced only by the consumer and tail only by the producer.
    std::atomic<uint32_t> head{0};
    std::atomic<uint32_t> tail{0};
    // True while a drain task is queued, so at most one is queued at a time.
    std::atomic<bool> wake_pending{false};
    std::atomic<uint32_t> overflow{0};

    void release() {
        if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    // Data leaves one slot free for the close marker.
    bool push(uint32_t message, uint32_t param1, uint32_t param2, bool marker) {
        const uint32_t t = tail.load(std::memory_order_relaxed);
        const uint32_t used = t - head.load(std::memory_order_acquire);
        // With a ring of 256 slots, data fails once 255 are used. The close marker, pushed after
        // the port's thread has stopped, therefore always finds a slot.
        if (used >= (marker ? MIDI_IN_RING_SIZE : MIDI_IN_RING_SIZE - 1)) {
            overflow.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        // The entry is written before tail is published with release, so the consumer's acquire
        // load of tail sees it whole.
        ring[t & k_ring_mask] = Entry{message, param1, param2};
        tail.store(t + 1, std::memory_order_release);
        return true;
    }

    void wake() {
        // Only a wake that finds no drain pending posts a task; later pushes rely on that task,
        // which reads tail again until the ring is empty.
        if (wake_pending.exchange(true, std::memory_order_acq_rel)) return;
        // The task's reference is taken before the post, so the state cannot be deleted while the
        // task waits.
        refs.fetch_add(1, std::memory_order_relaxed);
        if (!window->post_task(drain_task, this)) {
            // The entries stay for the next message's post.
            wake_pending.store(false, std::memory_order_release);
            release();
        }
    }

    // Main thread: sends each queued entry to the window procedure in order, with param2 (the
    // time) as wparam and param1 (the bytes) as lparam.
    void drain() {
        // Cleared before the ring is read, so a push that lands after the last check posts a new
        // drain instead of being missed.
        wake_pending.store(false, std::memory_order_seq_cst);
        for (;;) {
            const uint32_t h = head.load(std::memory_order_relaxed);
            if (h == tail.load(std::memory_order_acquire)) return;
            const Entry e = ring[h & k_ring_mask];
            // head advances before the message is sent, so a new push can reuse the slot while the
            // procedure runs.
            head.store(h + 1, std::memory_order_release);
            // The procedure may close or reopen devices; this drain's reference keeps the ring.
            window->send_message(e.message, e.param2, static_cast<intptr_t>(e.param1));
        }
    }

    static void drain_task(void* user) {
        auto* self = static_cast<MidiInOpen*>(user);
        self->drain();
        // The drain's reference is given back only after the ring is empty, so a close during the
        // drain cannot free the ring under it.
        self->release();
    }

    // The back end's thread.
    static void receive(void* user, const uint8_t* bytes, size_t size) {
        auto* self = static_cast<MidiInOpen*>(user);
        // Only messages of one to three bytes pass, and only after start.
        if (size == 0 || size > 3 || !self->started.load(std::memory_order_acquire)) return;
        uint32_t packed = 0;
        // Packed little-endian with status in the low byte: note-on 90 3C 64 becomes 0x00643C90.
        for (size_t i = 0; i < size; i++)
            packed |= static_cast<uint32_t>(bytes[i]) << (8 * i);
        const uint32_t ms = static_cast<uint32_t>(qoClock_get().monotonic_ms() - self->open_ms);
        // Without a target, the callback runs right on the back end's thread.
        if (!self->window) {
            self->callback(self, MIM_DATA, 0, packed, ms);
            return;
        }
        // When the ring is full the message is dropped, counted in overflow, and no wake is
        // posted.
        if (self->push(MM_MIM_DATA, packed, ms, false)) self->wake();
    }
};

// ---- the device -----------------------------------------------------------------------------

MidiInDevice::MidiInDevice() : backend_(rzp_midi_system_backend()) {}

MidiInDevice::MidiInDevice(rzpMidiInBackend* backend) : backend_(backend) {}

MidiInDevice::~MidiInDevice() {
    close();
}

bool MidiInDevice::open(const char16_t* name, rzMessageTarget* window, MidiInCallback callback) {
    // Any open device is closed first, so a MidiInDevice has at most one port open.
    close();
    if (!backend_ || !name || !name[0]) return false;
    static thread_local char raw[k_max_ports][rzpMIDI_PORT_NAME_SIZE];
    const int count = backend_->list_ports(raw, k_max_ports);
    int index = -1;
    // The first port whose normalised name matches wins.
    for (int i = 0; i < count && i < k_max_ports && index < 0; i++) {
        char16_t candidate[MIDI_IN_NAME_UNITS + 1];
        if (port_name(raw[i], candidate) && same_name(candidate, name)) index = i;
    }
    if (index < 0) return false;

    MidiInOpen* s = new (std::nothrow) MidiInOpen;
    if (!s) return false;
    s->window = window;
    // The callback is used only when there is no target; the logging MidiInProc stands in for a
    // null one.
    s->callback = callback ? callback : MidiInProc;
    s->open_ms = qoClock_get().monotonic_ms();
    // Queued before the port's thread exists, so the main thread is the ring's only producer.
    if (window) s->push(MM_MIM_OPEN, 0, 0, true);
    // From here the back end may call receive, but receive drops everything until start.
    s->port = backend_->open_port(index, raw[index], MidiInOpen::receive, s);
    if (!s->port) {
        // The only reference is dropped and the state deleted; the queued MM_MIM_OPEN is never
        // delivered, since no wake was posted.
        s->release();
        return false;
    }
    handle_ = s;
    // The MM_MIM_OPEN queued above reaches the window through a drain.
    if (window)
        s->wake();
    else
        s->callback(s, MIM_OPEN, 0, 0, 0);
    return true;
}

void MidiInDevice::close() {
    MidiInOpen* s = handle_;
    if (!s) return;
    // The handle is cleared first, so start, stop and the overflow count see no device from here
    // on.
    handle_ = nullptr;
    s->started.store(false, std::memory_order_release);
    // Joins the back end's thread: from here the main thread is the ring's only producer.
    delete s->port;
    s->port = nullptr;
    const uint32_t dropped = s->overflow.load(std::memory_order_relaxed);
    if (dropped) qoDebugLog_printf("MIDI input dropped %u messages.", dropped);
    if (s->window) {
        // The close marker goes in after any data still in the ring, so the window sees that data
        // first.
        s->push(MM_MIM_CLOSE, 0, 0, true);
        s->wake();
    } else {
        s->callback(s, MIM_CLOSE, 0, 0, 0);
    }
    // Drops the device's reference; the state lives on while a drain task still holds one.
    s->release();
}

bool MidiInDevice::start() {
    if (!handle_) return false;
    handle_->started.store(true, std::memory_order_release);
    return true;
}

bool MidiInDevice::stop() {
    if (!handle_) return false;
    handle_->started.store(false, std::memory_order_release);
    return true;
}

bool MidiInDevice::reset() {
    return stop();
}

// Messages refused by a full ring since open; 0 without a device.
uint32_t MidiInDevice::get_overflow_count() const {
    return handle_ ? handle_->overflow.load(std::memory_order_relaxed) : 0;
}

// ---- procedures -----------------------------------------------------------------------------

bool MidiInProc(HMIDIIN, uint32_t message, uintptr_t, uintptr_t param1, uintptr_t param2) {
    switch (message) {
    case MIM_OPEN:
        qoDebugLog_printf("MIDI device is opened.");
        break;
    case MIM_CLOSE:
        qoDebugLog_printf("MIDI device is closed.");
        break;
    case MIM_DATA:
        if ((param1 & 0xFF) != 0xFE) log_data(message, param1, param2);
        break;
    case MIM_LONGDATA:
        qoDebugLog_printf("MIM_LONGDATA: [%u bytes] *", long_bytes(param1));
        break;
    default:
        qoDebugLog_printf("MidiInProc: wMsg=%08X, p1=%08X, p2=%08X", message, static_cast<uint32_t>(param1),
                          static_cast<uint32_t>(param2));
        break;
    }
    // Always answers false; it only logs, skipping the MIDI active-sensing status 0xFE for data.
    return false;
}

bool midi_in_key_proc(HMIDIIN, uint32_t message, uintptr_t, uintptr_t param1, uintptr_t param2) {
    // Answers true for the messages it knows, which qoMainShell_proc takes as a reason to draw,
    // and false for any other.
    switch (message) {
    case MIM_OPEN:
        // Open and close both clear every velocity, so no note stays held from one device to the
        // next.
        std::memset(g_velocity, 0, sizeof g_velocity);
        g_ready = 1;
        qoDebugLog_printf("MIDI device is opened2.");
        return true;
    case MIM_CLOSE:
        std::memset(g_velocity, 0, sizeof g_velocity);
        qoDebugLog_printf("MIDI device is closed2.");
        return true;
    case MIM_DATA: {
        // Only the exact status bytes 0x90 and 0x80 (note-on and note-off on the first channel)
        // change a velocity. 0x00643C90 sets note 0x3C to 100, while a note-on with velocity 0
        // stores 0 and so reads as released.
        const uint32_t status = param1 & 0xFF;
        if (status == 0xFE) return true;
        log_data(message, param1, param2);
        const uint32_t note = (param1 >> 8) & 0xFF;
        if (status == 0x90) g_velocity[note] = static_cast<uint8_t>((param1 >> 16) & 0xFF);
        if (status == 0x80) g_velocity[note] = 0;
        return true;
    }
    case MIM_LONGDATA:
        qoDebugLog_printf("MIM_LONGDATA: [%u bytes] ** ", long_bytes(param1));
        return true;
    default:
        qoDebugLog_printf("MidiInProc: wMsg=%08X, p1=%08X, p2=%08X", message, static_cast<uint32_t>(param1),
                          static_cast<uint32_t>(param2));
        return false;
    }
}

void midi_in_keys_clear() {
    std::memset(g_velocity, 0, sizeof g_velocity);
}

int midi_in_key_velocity(int note) {
    // Before any device has opened every note reads 0; the note is masked to a byte, so any int
    // indexes the 256 entries.
    if (!g_ready) return 0;
    return g_velocity[note & 0xFF];
}

// Clears the opened flag as well as the velocities, unlike midi_in_keys_clear.
void midi_in_module_reset() {
    std::memset(g_velocity, 0, sizeof g_velocity);
    g_ready = 0;
}

int midi_in_port_names(rzpMidiInBackend* backend, char16_t (*names)[MIDI_IN_NAME_UNITS + 1], int max) {
    // -1 without a back end; otherwise the back end's count as given, while only names within max
    // and k_max_ports are written.
    if (!backend) return -1;
    static thread_local char raw[k_max_ports][rzpMIDI_PORT_NAME_SIZE];
    const int count = backend->list_ports(raw, k_max_ports);
    for (int i = 0; names && i < count && i < max && i < k_max_ports; i++)
        if (!port_name(raw[i], names[i])) names[i][0] = 0;
    return count;
}

// ---- the port watch -------------------------------------------------------------------------

MidiPortWatch::MidiPortWatch(rzpMidiInBackend* backend, rzMessageTarget* window)
    : backend_(backend), window_(window) {}

MidiPortWatch::~MidiPortWatch() {
    stop();
}

// The names as the system gives them, numbers included: a device unplugged and plugged in
// again between two polls comes back under new numbers, and the open port is dead.
int MidiPortWatch::read(char (*names)[rzpMIDI_PORT_NAME_SIZE]) {
    return backend_ ? backend_->list_ports(names, k_max_ports) : -1;
}

bool MidiPortWatch::start() {
    // A running timer is stopped first, so start can be called again.
    stop();
    if (!window_) return false;
    const int n = read(names_);
    // The list at start is the baseline; a failed read starts from an empty list.
    count_ = n < 0 ? 0 : n;
    timer_ = window_->start_timer(MIDI_PORT_POLL_MS, tick, this);
    return timer_ > 0;
}

void MidiPortWatch::stop() {
    // Only an id above 0 stands for a running timer.
    if (timer_ > 0 && window_) window_->stop_timer(timer_);
    timer_ = 0;
}

void MidiPortWatch::tick(void* user) {
    static_cast<MidiPortWatch*>(user)->poll();
}

bool MidiPortWatch::poll() {
    static thread_local char now[k_max_ports][rzpMIDI_PORT_NAME_SIZE];
    // A failed read or a missing target counts as no change, and the saved list stays.
    const int n = read(now);
    if (n < 0 || !window_) return false;
    bool changed = n != count_;
    // A change in count, order or any name counts as a change; at most k_max_ports names are
    // compared.
    for (int i = 0; !changed && i < n && i < k_max_ports; i++)
        changed = std::strcmp(now[i], names_[i]) != 0;
    if (!changed) return false;
    // The whole buffer is copied, so names_ matches the list that was just announced.
    std::memcpy(names_, now, sizeof names_);
    count_ = n;
    // The window procedure runs at once with DBT_DEVNODES_CHANGED, the case qoMainShell_proc
    // passes to devices_changed.
    window_->send_message(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    return true;
}
