// The song half of the player: requests from the main thread left as pending flags under the
// render lock, taken by the stream thread before it renders the next buffer; they are applied,
// and the song renders, outside the lock.
#include <chrono>
#include <new>
#include <thread>

#include "engine/render_preparation.h"
#include "engine/service.h"
#include "framework/sound/player.h"
#include "framework/sound/xaudio2.h"

namespace {
// The pending flags.
constexpr uint32_t k_pending_play = 0x01;
constexpr uint32_t k_pending_volume = 0x02;
constexpr uint32_t k_pending_fade_out = 0x04;
constexpr uint32_t k_pending_loop = 0x10;
constexpr uint32_t k_pending_unit_mute = 0x20;
} // namespace

bool rezonawinPlayer::alloc_song_state() {
    pending_preparation_ = new (std::nothrow) rznaRenderPreparation();
    return pending_preparation_ != nullptr;
}

void rezonawinPlayer::free_song_state() {
    delete pending_preparation_;
    pending_preparation_ = nullptr;
}

bool rezonawinPlayer::play(const rznaRenderPreparation* preparation) {
    if (!ready_ || !preparation) return false;
    // Without a stream thread nobody would ever clear the playing flag, and every later song
    // edit would wait for a song that never ends.
    if (!is_streaming()) return false;
    render_lock_->lock();
    *pending_preparation_ = *preparation;
    pending_master_volume_ = preparation->master_volume;
    pending_loop_ = (preparation->flags & rznaRENDER_FLAG_LOOP) ? 1 : 0;
    pending_unit_mute_ = (preparation->flags & rznaRENDER_FLAG_UNIT_MUTE) ? 1 : 0;
    pending_ |= k_pending_play | k_pending_volume | k_pending_loop | k_pending_unit_mute;
    pending_ &= ~k_pending_fade_out;
    playing_ = 1;
    render_lock_->unlock();
    return true;
}

bool rezonawinPlayer::fade_out(float seconds) {
    if (!ready_) return false;
    render_lock_->lock();
    pending_fade_seconds_ = seconds;
    pending_ |= k_pending_fade_out;
    render_lock_->unlock();
    return true;
}

bool rezonawinPlayer::set_loop(bool loop) {
    if (!ready_) return false;
    render_lock_->lock();
    pending_loop_ = loop ? 1 : 0;
    pending_ |= k_pending_loop;
    render_lock_->unlock();
    return true;
}

bool rezonawinPlayer::set_unit_mute(bool mute) {
    if (!ready_) return false;
    render_lock_->lock();
    pending_unit_mute_ = mute ? 1 : 0;
    pending_ |= k_pending_unit_mute;
    render_lock_->unlock();
    return true;
}

bool rezonawinPlayer::set_volume(float volume) {
    if (!ready_) return false;
    render_lock_->lock();
    pending_master_volume_ = volume;
    pending_ |= k_pending_volume;
    render_lock_->unlock();
    return true;
}

bool rezonawinPlayer::is_playing() {
    if (!ready_ || !is_streaming()) return false;
    // Busy: the stream thread is taking requests; count that as playing.
    if (!render_lock_->try_lock()) return true;
    const bool p = playing_ != 0;
    render_lock_->unlock();
    return p;
}

int rezonawinPlayer::get_position() {
    if (!ready_) return 0;
    render_lock_->lock();
    const int p = position_;
    render_lock_->unlock();
    return p;
}

bool rezonawinPlayer::hold_song() {
    if (!ready_) return true;
    render_lock_->lock();
    song_held_ = true;
    bool busy = in_service_;
    render_lock_->unlock();
    // The stream thread may be applying requests or rendering outside the lock: the service is
    // the holder's only once it has come back for the lock.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(stream_bound_ms(3.0));
    while (busy) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        render_lock_->lock();
        busy = in_service_;
        render_lock_->unlock();
    }
    return true;
}

void rezonawinPlayer::release_song() {
    if (!ready_) return;
    render_lock_->lock();
    song_held_ = false;
    render_lock_->unlock();
}

void rezonawinPlayer::render_step(void* buffer, int bytes) {
    if (!ready_ || !service_) return;
    // The requests are taken under the lock and applied outside it, as the song renders: a
    // play's preparation resets every unit, and the main thread may ask meanwhile.
    rznaRenderPreparation preparation;
    render_lock_->lock();
    if (song_held_) {
        // The requests wait for the hold's end; the buffer stays silent for the previews.
        render_lock_->unlock();
        return;
    }
    in_service_ = true;
    const uint32_t taken = pending_;
    pending_ = 0;
    if (taken & k_pending_play) preparation = *pending_preparation_;
    const float master_volume = pending_master_volume_;
    const float fade_seconds = pending_fade_seconds_;
    const bool loop = pending_loop_ != 0;
    const bool unit_mute = pending_unit_mute_ != 0;
    // A fade-out of no length stops the song before this buffer.
    const bool stop = (taken & k_pending_fade_out) && fade_seconds == 0.0f;
    bool render = !stop && playing_;
    render_lock_->unlock();

    if (taken & k_pending_play) {
        service_->set_quality(mixer_channels_, mixer_sps_);
        if (!service_->prepare_render(&preparation)) render = false;
    }
    if (taken & k_pending_volume) service_->set_master_volume(master_volume);
    if ((taken & k_pending_fade_out) && !stop) service_->start_fade(-1, fade_seconds);
    if (taken & k_pending_loop) service_->set_loop(loop);
    if (taken & k_pending_unit_mute) service_->set_unit_mute(unit_mute);

    const bool rendered = render ? service_->render(buffer, bytes) : false;

    render_lock_->lock();
    // The playing flag stays up until here, so that the main thread leaves the song alone
    // while the requests are applied. A play asked meanwhile starts with the next buffer: the
    // end of the song before it must not cancel it.
    // The song is read only when it was rendered: while nothing plays the main thread may be
    // loading or clearing it.
    if (!(pending_ & k_pending_play)) {
        if (!rendered) playing_ = 0;
        if (rendered && service_->is_render_end()) playing_ = 0;
    }
    if (rendered) position_ = service_->get_now_sample();
    in_service_ = false;
    render_lock_->unlock();
}
