#include "framework/sound/player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "engine/master.h"
#include "engine/numeric.h"
#include "engine/pulse_frequency.h"
#include "engine/service.h"
#include "engine/woice.h"
#include "framework/base/debug_output.h"
#include "framework/base/tool_io.h"
#include "framework/sound/xaudio2.h"

namespace {

constexpr int k_ring_mask = PreviewVoice::k_ring_size - 1;
// The preview voices' sum is held within the 16-bit range; the mixed output one step inside it.
constexpr int32_t k_preview_clip = 0x7FFF;
constexpr int32_t k_out_clip = 32766;
// The stream thread feeds the device: it takes real time where the system gives it.
constexpr int k_stream_priority = qowThread::k_priority_audio;
constexpr int k_forget_bound_ms = 3000;
constexpr int32_t k_full_level = 128;
constexpr int32_t k_pan_unity = 64;
constexpr int32_t k_default_velocity = 104;

bool has_table(const PreviewVoiceData& d) {
    return d.envelope && d.envelope_len > 0;
}
// A release only counts with an envelope table to release along: without one, a looping voice
// would never end.
bool has_release(const PreviewVoiceData& d) {
    return d.release_frames > 0 && has_table(d);
}

int32_t sat_add(int32_t a, int64_t b) {
    return rzna_sat32(static_cast<int64_t>(a) + b);
}

int32_t clamp_level(int64_t v) {
    return static_cast<int32_t>(rzna_clamp64(v, -32768, 32768));
}

} // namespace

rezonawinPlayer::rezonawinPlayer() = default;

rezonawinPlayer::~rezonawinPlayer() {
    release();
}

bool rezonawinPlayer::init(rznaService* service, int voice_num, int order_num) {
    return init_on(service, voice_num, order_num, nullptr);
}

bool rezonawinPlayer::init(rznaService* service, int voice_num, int order_num, rzpAudioDevice* device) {
    return device && init_on(service, voice_num, order_num, device);
}

bool rezonawinPlayer::init_on(rznaService* service, int voice_num, int order_num, rzpAudioDevice* device) {
    if (ready_ || !service) return false;
    xa_ = new (std::nothrow) qowXAudio2();
    const bool opened = xa_ && (device ? xa_->init(1, device) : xa_->init(1));
    if (!opened || !init_mixer(voice_num, order_num)) {
        release_mixer();
        delete xa_;
        xa_ = nullptr;
        return false;
    }
    service_ = service;
    ready_ = true;
    return true;
}

bool rezonawinPlayer::init_mixer(int voice_num, int order_num) {
    if (voice_num < 0 || order_num < 0 || voices_ || orders_) return false;
    preview_volume_ = 1.0f;
    ring_index_ = 0;
    frequency_ = new (std::nothrow) rznaPulse_Frequency(io_read, io_write, io_seek, io_pos);
    orders_lock_ = new (std::nothrow) qowMutex();
    render_lock_ = new (std::nothrow) qowMutex();
    voices_ = new (std::nothrow) PreviewVoice[voice_num > 0 ? voice_num : 1]();
    reading_ = new (std::nothrow) std::atomic<const rznaWoice*>[voice_num > 0 ? voice_num : 1]();
    orders_ = new (std::nothrow) VoiceOrder[order_num > 0 ? order_num : 1]();
    owed_stops_ = new (std::nothrow) OwedStop[voice_num > 0 ? voice_num : 1]();
    if (!frequency_ || !frequency_->init() || !orders_lock_ || !orders_lock_->init() || !render_lock_ ||
        !render_lock_->init() || !voices_ || !reading_ || !orders_ || !owed_stops_ || !alloc_song_state()) {
        release_mixer();
        return false;
    }
    voice_num_ = voice_num;
    order_num_ = order_num;
    for (int i = 0; i < voice_num_; i++)
        voices_[i].quiet_frames = PreviewVoice::k_ring_size;
    return true;
}

void rezonawinPlayer::release_mixer() {
    delete frequency_;
    frequency_ = nullptr;
    delete orders_lock_;
    orders_lock_ = nullptr;
    delete render_lock_;
    render_lock_ = nullptr;
    delete[] voices_;
    voices_ = nullptr;
    delete[] reading_;
    reading_ = nullptr;
    voice_num_ = 0;
    delete[] orders_;
    orders_ = nullptr;
    order_num_ = 0;
    delete[] owed_stops_;
    owed_stops_ = nullptr;
    free_song_state();
}

bool rezonawinPlayer::watch_release(ReleaseWatcher watcher, void* user) {
    if (!watcher) return false;
    for (int i = 0; i < k_watcher_max; i++) {
        if (!watchers_[i]) {
            watchers_[i] = watcher;
            watcher_users_[i] = user;
            return true;
        }
    }
    return false;
}

void rezonawinPlayer::unwatch_release(void* user) {
    for (int i = 0; i < k_watcher_max; i++) {
        if (watchers_[i] && watcher_users_[i] == user) {
            watchers_[i] = nullptr;
            watcher_users_[i] = nullptr;
        }
    }
}

void rezonawinPlayer::release() {
    for (int i = 0; i < k_watcher_max; i++) {
        ReleaseWatcher w = watchers_[i];
        void* user = watcher_users_[i];
        watchers_[i] = nullptr;
        watcher_users_[i] = nullptr;
        if (w) w(user);
    }
    if (!ready_) return;
    // Nothing the stream thread reads may go while it runs.
    if (is_streaming() && !stop_and_wait(0.01f, 1, 1.0f)) abandoned_ = true;
    ready_ = false;
    service_ = nullptr;
    if (abandoned_) {
        xa_ = nullptr;
        return;
    }
    release_mixer();
    delete xa_;
    xa_ = nullptr;
}

// ---- stream ----------------------------------------------------------------------------------

void rezonawinPlayer::clear_mixer_state() {
    for (int i = 0; i < voice_num_; i++) {
        voices_[i] = PreviewVoice();
        voices_[i].quiet_frames = PreviewVoice::k_ring_size;
        unpublish(i);
        owed_stops_[i] = OwedStop();
    }
    for (int i = 0; i < order_num_; i++)
        orders_[i] = VoiceOrder();
    ring_index_ = 0;
    forget_pending_ = false;
    forget_all_ = false;
    forget_woice_ = nullptr;
    render_lock_->lock();
    pending_ = 0;
    playing_ = 0;
    render_lock_->unlock();
}

bool rezonawinPlayer::start_stream(int channels, int sps, float buffer_seconds) {
    if (!ready_ || is_streaming()) return false;
    if ((channels != 1 && channels != 2) || sps < 1) return false;
    // No stream thread runs: the voices and the queue are ours until the thread starts.
    clear_mixer_state();
    stream_channels_ = mixer_channels_ = channels;
    stream_sps_ = mixer_sps_ = sps;
    stream_seconds_ = buffer_seconds;
    position_ = 0;
    if (service_) {
        if (!service_->set_quality(channels, sps)) return false;
        if (service_->tones_ready() != rznaOK) return false;
    }
    set_mixer_quality();
    {
        // What an earlier stream told is over: this one starts afresh.
        std::lock_guard<std::mutex> hold(notice_lock_);
        notice_head_ = notice_count_ = 0;
    }
    if (!xa_->stream_open(channels, sps, buffer_seconds)) return false;
    xa_->stream_set_restart(restart_tries_ < 0 ? qowXA2strm::k_restart_tries : restart_tries_,
                            restart_pause_ms_ < 0 ? qowXA2strm::k_restart_pause_ms : restart_pause_ms_,
                            &rezonawinPlayer::on_stream_event, this);
    if (!xa_->stream_start(player_stream_callback, this, k_stream_priority, "rzna-xa2")) return false;
    bool result;
    switch (xa_->stream_wait_started(qowXA2strm::k_start_bound_ms)) {
    case qowXA2strm::START_RUNNING:
        return true;
    case qowXA2strm::START_ENDED:
        // The thread has left its body: collect it, so that no stream reads as running.
        xa_->stream_join(1.0f, &result);
        return false;
    case qowXA2strm::START_TIMEOUT:
        // The device may still start later: the stream must then not play on unseen.
        xa_->stream_stop();
        return false;
    }
    return false;
}

bool rezonawinPlayer::set_mixer_quality() {
    if (!ready_) return false;
    smoothing_frames_ = mixer_sps_ / 100;
    resample_ratio_ = static_cast<double>(rznaBASE_SPS) / mixer_sps_;
    return true;
}

bool rezonawinPlayer::set_mixer_quality(int channels, int sps) {
    if (!ready_ || is_streaming()) return false;
    if ((channels != 1 && channels != 2) || sps < 1) return false;
    mixer_channels_ = channels;
    mixer_sps_ = sps;
    return set_mixer_quality();
}

bool rezonawinPlayer::stop_stream() {
    return ready_ && xa_->stream_stop();
}

bool rezonawinPlayer::is_streaming() const {
    return ready_ && xa_->stream_is_running();
}

bool rezonawinPlayer::join_stream(float seconds, bool* result) {
    if (result) *result = false;
    return ready_ && xa_->stream_join(seconds, result);
}

int rezonawinPlayer::stream_bound_ms(double buffers) const {
    const qowXA2strm* s = xa_ ? xa_->get_stream() : nullptr;
    const double seconds = s ? s->get_seconds() : stream_seconds_;
    return rzna_f2i(seconds * buffers * 1000.0) + 500;
}

bool rezonawinPlayer::stop_and_wait(float poll_seconds, int tries, float join_seconds) {
    if (!ready_) return true;
    bool result;
    if (!is_streaming()) {
        // Nothing runs (never started, stopped, or ended on a failed device): collect a
        // thread that ended unjoined.
        xa_->stream_join(0.5f, &result);
        return true;
    }
    if (!xa_->stream_stop()) return false;
    int poll_ms = rzna_f2i(static_cast<double>(poll_seconds) * 1000.0);
    if (poll_ms < 1) poll_ms = 1;
    // A stop plays one more buffer and drains two: never give up before that can happen.
    const int64_t floor_tries = (stream_bound_ms(3.0) + poll_ms - 1) / poll_ms;
    const int64_t all = tries > floor_tries ? tries : floor_tries;
    for (int64_t i = 0;; i++) {
        if (!is_streaming()) break;
        if (i >= all - 1) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
    }
    return xa_->stream_join(join_seconds, &result);
}

bool rezonawinPlayer::get_quality(int* channels, int* sps, float* buffer_seconds) const {
    if (!ready_) return false;
    if (channels) *channels = stream_channels_;
    if (sps) *sps = stream_sps_;
    if (buffer_seconds) *buffer_seconds = stream_seconds_;
    return true;
}

bool rezonawinPlayer::get_stream_error(char* out, int size) const {
    if (out && size > 0) out[0] = '\0';
    return ready_ && xa_->stream_get_error(out, size);
}

bool rezonawinPlayer::get_stream_counters(rzpAudioCounters* out) const {
    return ready_ && xa_->stream_get_counters(out);
}

const char* rezonawinPlayer::get_device_name() const {
    return ready_ ? xa_->get_device_name() : "";
}

// ---- a device that fails while the stream runs ------------------------------------------------

void rezonawinPlayer::set_stream_restart(int tries, int first_pause_ms) {
    restart_tries_ = tries;
    restart_pause_ms_ = first_pause_ms;
}

bool rezonawinPlayer::is_stream_silent() const {
    const qowXA2strm* s = ready_ ? xa_->get_stream() : nullptr;
    return s && s->is_silent() && xa_->stream_is_running();
}

bool rezonawinPlayer::take_stream_notice(rezonawinStreamNotice* out) {
    if (!out) return false;
    std::lock_guard<std::mutex> hold(notice_lock_);
    if (notice_count_ == 0) return false;
    *out = notices_[notice_head_];
    notice_head_ = (notice_head_ + 1) % k_notice_max;
    notice_count_--;
    return true;
}

void rezonawinPlayer::post_notice(rezonawinStreamNotice::Kind kind) {
    rezonawinStreamNotice n;
    n.kind = kind;
    if (kind != rezonawinStreamNotice::BACK) {
        const qowXA2strm* s = xa_->get_stream();
        if (s) s->get_failure(n.reason, sizeof n.reason);
    }
    std::lock_guard<std::mutex> hold(notice_lock_);
    if (notice_count_ == k_notice_max) {
        notice_head_ = (notice_head_ + 1) % k_notice_max;
        notice_count_--;
    }
    notices_[(notice_head_ + notice_count_) % k_notice_max] = n;
    notice_count_++;
}

void rezonawinPlayer::let_go_previews() {
    orders_lock_->lock();
    for (int i = 0; i < voice_num_; i++) {
        voices_[i] = PreviewVoice();
        voices_[i].quiet_frames = PreviewVoice::k_ring_size;
        unpublish(i);
    }
    // Notes asked for while nothing was heard would all sound at once when the device is back.
    for (int i = 0; i < order_num_; i++) {
        if (orders_[i].type != VoiceOrder::TYPE_VOLUME) orders_[i] = VoiceOrder();
    }
    // The volumes kept move up, so that a volume asked meanwhile goes behind them.
    pack_orders();
    if (forget_pending_) {
        forget_pending_ = false;
        forget_taken_.store(forget_serial_, std::memory_order_release);
    }
    orders_lock_->unlock();
}

void rezonawinPlayer::on_stream_event(void* user, int event) {
    auto* p = static_cast<rezonawinPlayer*>(user);
    switch (event) {
    case qowXA2strm::EVENT_STOPPED: {
        p->let_go_previews();
        // A song goes on where the device stopped taking it; without one, what the device had
        // not played is only the previews just let go, and must not sound when it is back.
        p->render_lock_->lock();
        const bool song = p->playing_ != 0 && !p->song_held_;
        p->render_lock_->unlock();
        p->xa_->stream_keep_unplayed(song);
        p->post_notice(rezonawinStreamNotice::STOPPED);
        break;
    }
    case qowXA2strm::EVENT_BETWEEN:
        p->let_go_previews();
        break;
    case qowXA2strm::EVENT_BACK:
        p->post_notice(rezonawinStreamNotice::BACK);
        break;
    case qowXA2strm::EVENT_SILENT:
        p->post_notice(rezonawinStreamNotice::SILENT);
        break;
    default:
        break;
    }
}

// ---- preview orders --------------------------------------------------------------------------

int32_t rezonawinPlayer::order_new(const VoiceOrder* request) {
    if (!ready_ || !request || !request->woice) return 0;
    // The tempo is read here, on the thread that changes it.
    const float tempo = service_ && service_->master ? service_->master->get_tempo() : 0.0f;
    orders_lock_->lock();
    int32_t id = 0;
    for (int i = 0; i < order_num_; i++) {
        if (orders_[i].type != VoiceOrder::TYPE_FREE) continue;
        uint32_t next = order_id_ + 1;
        if (next == 0) next = 1; // ids wrap as unsigned and are never 0
        order_id_ = next;
        id = static_cast<int32_t>(next);
        orders_[i] = *request;
        orders_[i].type = VoiceOrder::TYPE_NEW;
        orders_[i].id = id;
        orders_[i].tempo = tempo;
        break;
    }
    orders_lock_->unlock();
    return id;
}

bool rezonawinPlayer::order_frequency(int32_t id, float ratio) {
    if (!ready_) return false;
    orders_lock_->lock();
    bool ok = false;
    for (int i = 0; i < order_num_; i++) {
        if (orders_[i].type != VoiceOrder::TYPE_FREE) continue;
        orders_[i] = VoiceOrder();
        orders_[i].type = VoiceOrder::TYPE_FREQUENCY;
        orders_[i].id = id;
        orders_[i].frequency = ratio;
        ok = true;
        break;
    }
    orders_lock_->unlock();
    return ok;
}

bool rezonawinPlayer::order_stop(int32_t id, bool immediately) {
    if (!ready_ || id == 0) return false;
    orders_lock_->lock();
    bool ok = false;
    for (int i = 0; i < order_num_; i++) {
        if (orders_[i].type != VoiceOrder::TYPE_FREE) continue;
        orders_[i] = VoiceOrder();
        orders_[i].type = VoiceOrder::TYPE_STOP;
        orders_[i].id = id;
        orders_[i].immediately = immediately ? 1 : 0;
        ok = true;
        break;
    }
    if (!ok) ok = stop_without_slot(id, immediately);
    orders_lock_->unlock();
    return ok;
}

void rezonawinPlayer::pack_orders() {
    int kept = 0;
    for (int i = 0; i < order_num_; i++) {
        if (orders_[i].type == VoiceOrder::TYPE_FREE) continue;
        if (kept != i) {
            orders_[kept] = orders_[i];
            orders_[i] = VoiceOrder();
        }
        kept++;
    }
}

bool rezonawinPlayer::stop_without_slot(int32_t id, bool immediately) {
    // A stop already queued for the voice takes this one's haste.
    for (int i = 0; i < order_num_; i++) {
        VoiceOrder& o = orders_[i];
        if (o.type != VoiceOrder::TYPE_STOP || o.id != id) continue;
        if (immediately) o.immediately = 1;
        return true;
    }
    // A voice that has not started yet never will: its new order goes with the orders that
    // follow it, and their slots are free again.
    bool queued = false;
    for (int i = 0; i < order_num_; i++)
        queued = queued || (orders_[i].type == VoiceOrder::TYPE_NEW && orders_[i].id == id);
    if (queued) {
        for (int i = 0; i < order_num_; i++) {
            const int32_t type = orders_[i].type;
            if ((type == VoiceOrder::TYPE_NEW || type == VoiceOrder::TYPE_FREQUENCY) && orders_[i].id == id)
                orders_[i] = VoiceOrder();
        }
        pack_orders();
        return true;
    }
    // A voice's id changes only under this lock: the voice that holds it now is the one to stop
    // (it may have ended since, which the stream thread checks). No voice holds it: nothing
    // plays it, nor will.
    for (int k = 0; k < voice_num_; k++) {
        if (voices_[k].id != id) continue;
        OwedStop& owed = owed_stops_[k];
        owed.immediately = (owed.id == id && owed.immediately) || immediately ? 1 : 0;
        owed.id = id;
        return true;
    }
    return true;
}

bool rezonawinPlayer::order_volume(float volume) {
    if (!ready_ || !std::isfinite(volume)) return false;
    orders_lock_->lock();
    bool ok = false;
    for (int i = 0; i < order_num_; i++) {
        if (orders_[i].type != VoiceOrder::TYPE_FREE) continue;
        orders_[i] = VoiceOrder();
        orders_[i].type = VoiceOrder::TYPE_VOLUME;
        orders_[i].volume = volume;
        ok = true;
        break;
    }
    orders_lock_->unlock();
    return ok;
}

bool rezonawinPlayer::order_stop_all() {
    if (!ready_) return false;
    orders_lock_->lock();
    // A note asked just before must not sound after the stop: every waiting order but the
    // volume orders goes; those keep their order behind the stop.
    if (order_num_ > 0) {
        // Packed to the front first (never onto a slot not yet read), then moved up one place
        // behind the stop; the last volume order must stay the last.
        int kept = 0;
        for (int i = 0; i < order_num_; i++) {
            if (orders_[i].type != VoiceOrder::TYPE_VOLUME) continue;
            if (kept != i) orders_[kept] = orders_[i];
            kept++;
        }
        // With every slot a volume order there is no room for the stop: the earliest goes.
        const int first = kept == order_num_ ? 1 : 0;
        kept -= first;
        for (int i = kept; i >= 1; i--)
            orders_[i] = orders_[first + i - 1];
        for (int i = kept + 1; i < order_num_; i++)
            orders_[i] = VoiceOrder();
        orders_[0] = VoiceOrder();
        orders_[0].type = VoiceOrder::TYPE_STOP_ALL;
        for (int k = 0; k < voice_num_; k++)
            owed_stops_[k] = OwedStop();
    }
    orders_lock_->unlock();
    return order_num_ > 0;
}

int rezonawinPlayer::copy_queued_orders(VoiceOrder* out, int max) const {
    if (!ready_) return 0;
    orders_lock_->lock();
    int n = 0;
    for (int i = 0; i < order_num_; i++) {
        if (orders_[i].type == VoiceOrder::TYPE_FREE) continue;
        if (out && n < max) out[n] = orders_[i];
        n++;
    }
    orders_lock_->unlock();
    return n;
}

bool rezonawinPlayer::forget_woice(const rznaWoice* woice) {
    if (!ready_) return true;
    const bool all = woice == nullptr;
    orders_lock_->lock();
    const bool used = woice_in_use(woice);
    for (int i = 0; i < order_num_; i++) {
        if (orders_[i].type == VoiceOrder::TYPE_NEW && (all || orders_[i].woice == woice))
            orders_[i] = VoiceOrder();
    }
    pack_orders();
    if (!is_streaming()) {
        // No thread reads the voices: let go of them here.
        apply_forget(woice, all);
        orders_lock_->unlock();
        return true;
    }
    // While the lock is held no voice can start on the woice, and a voice that shows none has
    // read its last: with no order naming it either, nothing reads it now or will.
    if (!used) {
        orders_lock_->unlock();
        return true;
    }
    if (forget_pending_ && (all || forget_all_ || forget_woice_ != woice)) {
        forget_all_ = true;
        forget_woice_ = nullptr;
    } else {
        forget_all_ = all;
        forget_woice_ = woice;
    }
    forget_pending_ = true;
    const uint32_t serial = ++forget_serial_;
    orders_lock_->unlock();

    // A sound server on a busy machine can hold the stream thread for more than a second before
    // its next buffer: the forget waits as long as the programs' stops do before it is refused.
    const int bound_ms = std::max(stream_bound_ms(3.0), k_forget_bound_ms);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
    for (;;) {
        if (static_cast<int32_t>(forget_taken_.load(std::memory_order_acquire) - serial) >= 0) return true;
        if (!is_streaming()) {
            // The thread ended without taking it: nothing reads the voices any more.
            orders_lock_->lock();
            if (forget_pending_) {
                apply_forget(forget_woice_, forget_all_);
                forget_pending_ = false;
            }
            orders_lock_->unlock();
            return true;
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool rezonawinPlayer::is_woice_sounding(const rznaWoice* woice) {
    if (!is_streaming()) return false;
    orders_lock_->lock();
    const bool used = woice_in_use(woice);
    orders_lock_->unlock();
    return used;
}

bool rezonawinPlayer::woice_in_use(const rznaWoice* woice) const {
    for (int i = 0; i < order_num_; i++) {
        if (orders_[i].type == VoiceOrder::TYPE_NEW && (!woice || orders_[i].woice == woice)) return true;
    }
    for (int i = 0; i < voice_num_; i++) {
        const rznaWoice* read = reading_[i].load(std::memory_order_acquire);
        if (read && (!woice || read == woice)) return true;
    }
    return false;
}

void rezonawinPlayer::apply_forget(const rznaWoice* woice, bool all) {
    for (int i = 0; i < voice_num_; i++) {
        if (!all && voices_[i].woice != woice) continue;
        voices_[i] = PreviewVoice();
        voices_[i].quiet_frames = PreviewVoice::k_ring_size;
        unpublish(i);
    }
}

rezonawinPlayer::OrdersHold::OrdersHold(qowMutex* lock) : lock_(lock) {
    if (lock_) lock_->lock();
}

rezonawinPlayer::OrdersHold::~OrdersHold() {
    if (lock_) lock_->unlock();
}

rezonawinPlayer::OrdersHold rezonawinPlayer::lock_orders() {
    return OrdersHold(ready_ ? orders_lock_ : nullptr);
}

void rezonawinPlayer::set_order_id_counter(uint32_t value) {
    if (!ready_) return;
    orders_lock_->lock();
    order_id_ = value;
    orders_lock_->unlock();
}

int rezonawinPlayer::count_active_voices() const {
    int n = 0;
    for (int i = 0; i < voice_num_; i++)
        n += voices_[i].active ? 1 : 0;
    return n;
}

// ---- the stream thread's work ----------------------------------------------------------------

bool player_stream_callback(void* player, void* buffer, int* written, const int* bytes) {
    auto* p = static_cast<rezonawinPlayer*>(player);
    return p->fill(buffer, written, bytes);
}

bool rezonawinPlayer::fill(void* buffer, int* written, const int* bytes) {
    if (!buffer || !bytes || *bytes < 0) return false;
    std::memset(buffer, 0, static_cast<size_t>(*bytes));
    render_step(buffer, *bytes);
    mix_orders(buffer, *bytes);
    if (written) *written = *bytes;
    return true;
}

void rezonawinPlayer::voice_order_log(const char* format, int32_t id) {
    if (!voice_order_log_on_.load(std::memory_order_relaxed)) return;
    char line[100];
    std::snprintf(line, sizeof line, format, static_cast<int>(id));
    qoDebug_output(line);
}

void rezonawinPlayer::take_orders() {
    orders_lock_->lock();
    if (forget_pending_) {
        apply_forget(forget_woice_, forget_all_);
        forget_pending_ = false;
        forget_taken_.store(forget_serial_, std::memory_order_release);
    }
    for (int i = 0; i < order_num_; i++) {
        VoiceOrder& o = orders_[i];
        if (o.type == VoiceOrder::TYPE_FREE) continue;
        switch (o.type) {
        case VoiceOrder::TYPE_NEW:
            start_order_voice(o);
            voice_order_log("vc odr new %d proc\n", o.id);
            break;
        case VoiceOrder::TYPE_FREQUENCY: {
            voice_order_log("vc odr freq %d proc\n", o.id);
            for (int k = 0; k < voice_num_; k++) {
                PreviewVoice& v = voices_[k];
                if (!v.active || v.id != o.id) continue;
                // A ratio that would stop the voice moving, or move it backward or nowhere,
                // is ignored: positions must stay inside the frames.
                bool usable = o.frequency > 0.0f && std::isfinite(o.frequency);
                for (int t = 0; usable && t < v.voice_count && t < PreviewVoice::k_tone_num; t++) {
                    const float f = v.tones[t].step * o.frequency;
                    if (v.tones[t].life > 0 && !(f > 0.0f && std::isfinite(f))) usable = false;
                }
                if (usable) v.frequency = o.frequency;
                break;
            }
            break;
        }
        case VoiceOrder::TYPE_STOP:
            voice_order_log("vc odr stop %d proc\n", o.id);
            for (int k = 0; k < voice_num_; k++) {
                if (voices_[k].active && voices_[k].id == o.id) stop_voice(k, o.immediately != 0);
            }
            break;
        case VoiceOrder::TYPE_VOLUME:
            preview_volume_ = o.volume < 0.0f ? 0.0f : (o.volume > 1.0f ? 1.0f : o.volume);
            break;
        case VoiceOrder::TYPE_STOP_ALL:
            for (int k = 0; k < voice_num_; k++) {
                PreviewVoice& v = voices_[k];
                if (!v.active) continue;
                v.key_on = 0;
                for (PreviewTone& t : v.tones)
                    t.life = 0;
            }
            break;
        default:
            break;
        }
        o = VoiceOrder();
    }
    // Asked after every order the queue held.
    for (int k = 0; k < voice_num_; k++) {
        OwedStop& owed = owed_stops_[k];
        if (owed.id == 0) continue;
        if (voices_[k].active && voices_[k].id == owed.id) {
            voice_order_log("vc odr stop %d proc\n", owed.id);
            stop_voice(k, owed.immediately != 0);
        }
        owed = OwedStop();
    }
    orders_lock_->unlock();
}

void rezonawinPlayer::stop_voice(int k, bool immediately) {
    PreviewVoice& v = voices_[k];
    v.key_on = 0;
    for (int t = 0; t < PreviewVoice::k_tone_num; t++) {
        if (immediately) {
            v.tones[t].life = 0;
        } else {
            v.tones[t].envelope_start = v.tones[t].envelope_level;
            v.tones[t].envelope_position = 0;
        }
    }
    if (immediately) {
        v.active = 0;
        unpublish(k);
    }
}

void rezonawinPlayer::start_order_voice(const VoiceOrder& order) {
    PreviewVoice* v = nullptr;
    int slot = -1;
    for (int i = 0; i < voice_num_; i++) {
        if (!voices_[i].active) {
            v = &voices_[i];
            slot = i;
            break;
        }
    }
    if (!v || !order.woice) return;
    const rznaWoice* w = order.woice;
    v->woice = w;
    // Published before the first read of the woice; the orders lock is held.
    reading_[slot].store(w, std::memory_order_release);
    v->id = order.id;
    v->loop = order.loop ? 1 : 0;
    v->key_on = 1;
    v->active = 1;
    v->frequency = order.frequency;
    v->release_frames = static_cast<int32_t>(static_cast<int64_t>(mixer_sps_) * 100 / 1000);
    v->voice_count = w->get_voice_num();
    // Levels far outside 0..128 are held within ±32768, which changes nothing heard and keeps
    // every product of a sample and its levels inside 64 bits.
    for (int i = 0; i < 2; i++)
        v->velocities[i] = clamp_level(order.velocities[i] == -1 ? k_default_velocity : order.velocities[i]);

    v->pan_levels[0] = v->pan_levels[1] = k_pan_unity;
    v->pan_delays[0] = v->pan_delays[1] = 0;
    if (mixer_channels_ == 2) {
        const int64_t p = order.pan == -1 ? k_pan_unity : order.pan;
        if (p < k_pan_unity)
            v->pan_levels[1] = clamp_level(p);
        else
            v->pan_levels[0] = clamp_level(2 * k_pan_unity - p);
        const int64_t t = order.pan_time == -1 ? k_pan_unity : order.pan_time;
        int side;
        int64_t d;
        if (t < k_pan_unity) {
            side = 1;
            d = k_pan_unity - t;
        } else {
            side = 0;
            d = t - k_pan_unity;
        }
        if (d > 63) d = 63;
        // The delay in prepared frames scaled to the output rate; the ring read wraps it, as
        // the engine's units do.
        v->pan_delays[side] =
            rzna_f2i(static_cast<double>(d) * (static_cast<double>(rznaBASE_SPS) / mixer_sps_));
    }

    const int n = v->voice_count < PreviewVoice::k_tone_num ? v->voice_count : PreviewVoice::k_tone_num;
    for (int i = 0; i < PreviewVoice::k_tone_num; i++) {
        PreviewTone& t = v->tones[i];
        t = PreviewTone();
        v->voices[i] = PreviewVoiceData();
        if (i >= n) continue;
        const rznaVoiceUnit* unit = w->get_voice(i);
        const rznaVoiceInstance* inst = w->get_instance(i);
        if (!unit || !inst) continue;
        if (unit->voice_flags & rznaVOICE_FLAG_BEAT_FIT) {
            t.step = order.tempo * inst->body_samples / (unit->tuning * 2646000.0);
        } else {
            const int key = rzna_sat32(int64_t{0x4500} - unit->basic_key);
            t.step = frequency_->get_relative(key) * unit->tuning;
        }
        PreviewVoiceData& d = v->voices[i];
        d.head_frames = inst->head_samples;
        d.body_frames = inst->body_samples;
        d.tail_frames = inst->tail_samples;
        d.frames = inst->samples;
        d.envelope = inst->envelope;
        d.envelope_len = inst->envelope_len;
        d.release_frames = inst->release_samples;
        t.envelope_level = t.envelope_start = has_table(d) ? 0 : k_full_level;
        // A tone that has nothing to read, or would not move forward through it, starts silent.
        const float speed = t.step * v->frequency;
        const bool playable = d.frames && d.body_frames > 0 && speed > 0.0f && std::isfinite(speed);
        t.life = playable ? 1 : 0;
    }
}

// The frame steps (envelopes, mixing, advancing, then the ring index) for every voice in turn
// touch nothing shared between voices, nor between the two tones of a voice until their sum
// goes into the ring. So each tone runs through a block of frames on its own, then each voice
// writes its ring and adds its delayed entries into the block's sums. A tone's state after its
// life has ended is never read again (a new voice starts every tone afresh), so its walk stops
// there; and a voice whose tones have all ended writes zeros, as a voice at rest does.

template <int CH> void rezonawinPlayer::run_tone(const PreviewVoice& v, int k, int frames, int64_t* sums) {
    PreviewTone& t = const_cast<PreviewVoice&>(v).tones[k];
    const PreviewVoiceData& d = v.voices[k];
    const bool table = has_table(d);
    const bool enveloped = has_release(d);
    const bool key_on = v.key_on != 0;
    const bool loop = v.loop != 0;
    // Only released voices count frames since the release: looping ones without a tail or a
    // release of their own, and every voice that plays once.
    const bool counts_release = !key_on && (!loop || (d.tail_frames == 0 && !enveloped));
    const bool may_smooth = loop && !enveloped && smoothing_frames_ > 0;
    // The product in single precision, the rate in double, as the position is.
    const double step = static_cast<double>(t.step * v.frequency) * resample_ratio_;
    const double body = d.body_frames;
    const int64_t last = d.body_frames - 1;
    const int16_t* samples = reinterpret_cast<const int16_t*>(d.frames);
    const uint8_t* table_levels = d.envelope;
    const int32_t table_len = d.envelope_len;
    const int64_t velocity = v.velocities[k];
    const int64_t pan0 = v.pan_levels[0], pan1 = v.pan_levels[1];
    const int32_t release = d.release_frames;
    const int32_t release_frames = v.release_frames;
    const int32_t smoothing = smoothing_frames_;
    const bool shifts = velocity >= 0 && pan0 >= 0 && pan1 >= 0;
    const int64_t start = t.envelope_start;
    // The tone's state in locals for the walk, stored back after it.
    double position = t.position;
    int32_t life = t.life;
    int32_t env_pos = t.envelope_position;
    int64_t envelope = t.envelope_level;
    int32_t since = t.frames_since_release;
    auto level = [&](int64_t s, int64_t pan, bool smooth) -> int64_t {
        if (shifts) {
            // Every factor at or above zero: each division truncating toward zero is a shift
            // of the magnitude, the sign put back after.
            const int64_t m = s < 0 ? -s : s;
            int64_t r = ((m * velocity) >> 7) * pan >> 6;
            if (enveloped)
                r = (r * envelope) >> 7;
            else if (smooth)
                r = r * (release_frames - since) / smoothing;
            return s < 0 ? -r : r;
        }
        int64_t r = s * velocity / k_full_level * pan / k_pan_unity;
        if (enveloped)
            r = r * envelope / k_full_level;
        else if (smooth)
            r = r * (release_frames - since) / smoothing;
        return r;
    };
    for (int f = 0; f < frames && life > 0; f++) {
        if (table) {
            if (key_on) {
                if (env_pos < table_len) {
                    envelope = table_levels[env_pos];
                    env_pos++;
                }
            } else {
                if (env_pos < release) {
                    envelope = rzna_sat32(start - static_cast<int64_t>(env_pos) * start / release);
                } else {
                    life = 0;
                    envelope = 0;
                }
                if (env_pos < INT32_MAX) env_pos++;
            }
        }
        if (life > 0) {
            // A sounding tone stands inside its body: positions wrap or end the tone there.
            const int64_t at = rzna_clamp64(static_cast<int64_t>(position), 0, last);
            const int16_t* frame = samples + at * 2;
            const bool smooth = may_smooth && since > release_frames - smoothing;
            sums[f * CH] +=
                level(CH == 1 ? (static_cast<int32_t>(frame[0]) + frame[1]) / 2 : frame[0], pan0, smooth);
            if (CH == 2) sums[f * CH + 1] += level(frame[1], pan1, smooth);
        }
        position += step;
        if (position >= body) {
            if (loop) {
                position -= body;
                if (position >= body) position = 0.0;
            } else {
                life = 0;
            }
        }
        if (counts_release) since = sat_add(since, 1);
        if (since >= release_frames) life = 0;
    }
    t.position = position;
    t.life = life;
    t.envelope_position = env_pos;
    t.envelope_level = static_cast<int32_t>(envelope);
    t.frames_since_release = since;
}

template <int CH> void rezonawinPlayer::mix_block_of(int frames, int ring0) {
    for (int i = 0; i < frames * CH; i++)
        block_sums_[i] = 0;
    for (int i = 0; i < voice_num_; i++) {
        PreviewVoice& v = voices_[i];
        // A voice at rest whose ring holds only zeros adds nothing and changes nothing.
        if (!v.active && v.quiet_frames >= PreviewVoice::k_ring_size) continue;
        const bool active = v.active != 0;
        if (active) {
            for (int k = 0; k < frames * CH; k++)
                voice_sums_[k] = 0;
            const int tones =
                v.voice_count < PreviewVoice::k_tone_num ? v.voice_count : PreviewVoice::k_tone_num;
            bool alive = false;
            for (int k = 0; k < tones; k++) {
                if (v.tones[k].life > 0) run_tone<CH>(v, k, frames, voice_sums_);
                if (v.tones[k].life > 0) alive = true;
            }
            if (!alive) {
                v.active = 0;
                unpublish(i);
            }
        }
        const int64_t* sum = voice_sums_;
        int64_t* out = block_sums_;
        for (int f = 0; f < frames; f++, sum += CH, out += CH) {
            const int ring = (ring0 + f) & k_ring_mask;
            bool loud = false;
            for (int c = 0; c < CH; c++) {
                const int32_t stored = active ? rzna_sat32(sum[c]) : 0;
                v.rings[c][ring] = stored;
                loud = loud || stored != 0;
                out[c] += v.rings[c][(ring - v.pan_delays[c]) & k_ring_mask];
            }
            if (loud)
                v.quiet_frames = 0;
            else if (v.quiet_frames < PreviewVoice::k_ring_size)
                v.quiet_frames++;
        }
    }
}

void rezonawinPlayer::mix_orders(void* buffer, int bytes) {
    if (!ready_ || !buffer || bytes < 0) return;
    take_orders();
    auto* s = static_cast<int16_t*>(buffer);
    const int samples = bytes / 2;
    const int ch = mixer_channels_;
    // A trailing part of a frame is a frame of its own.
    const int frames = (samples + ch - 1) / ch;
    int done = 0;
    while (done < frames) {
        const int n = frames - done < k_block_frames ? frames - done : k_block_frames;
        if (ch == 1)
            mix_block_of<1>(n, ring_index_);
        else
            mix_block_of<2>(n, ring_index_);
        ring_index_ = (ring_index_ + n) & k_ring_mask;
        const int first = done * ch;
        const int last = (done + n) * ch < samples ? (done + n) * ch : samples;
        for (int k = first; k < last; k++) {
            const int32_t mixed_raw = rzna_f2i(static_cast<float>(block_sums_[k - first]) * preview_volume_);
            const int32_t mixed = mixed_raw < -k_preview_clip
                                      ? -k_preview_clip
                                      : (mixed_raw > k_preview_clip ? k_preview_clip : mixed_raw);
            const int32_t v = static_cast<int32_t>(s[k]) + mixed;
            s[k] = static_cast<int16_t>(v < -k_out_clip ? -k_out_clip : (v > k_out_clip ? k_out_clip : v));
        }
        done += n;
    }
}
