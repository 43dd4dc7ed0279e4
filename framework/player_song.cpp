// The song half of the player: requests from the main thread left as pending flags under the
// render lock, applied by the stream thread before it renders the next buffer; the song itself
// renders outside the lock.
#include <new>

#include "engine/render_preparation.h"
#include "engine/service.h"
#include "framework/player.h"
#include "framework/xaudio2.h"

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
    // Busy: the stream thread is applying requests; count that as playing.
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

void rezonawinPlayer::render_step(void* buffer, int bytes) {
    if (!ready_ || !service_) return;
    render_lock_->lock();
    bool skip = false;
    if (pending_ & k_pending_play) {
        pending_ &= ~k_pending_play;
        service_->set_quality(mixer_channels_, mixer_sps_);
        if (!service_->prepare_render(pending_preparation_)) {
            playing_ = 0;
            skip = true;
        }
    }
    if (pending_ & k_pending_volume) {
        pending_ &= ~k_pending_volume;
        service_->set_master_volume(pending_master_volume_);
    }
    if (pending_ & k_pending_fade_out) {
        pending_ &= ~k_pending_fade_out;
        if (pending_fade_seconds_ == 0.0f) {
            playing_ = 0;
            skip = true;
        } else {
            service_->start_fade(-1, pending_fade_seconds_);
        }
    }
    if (pending_ & k_pending_loop) {
        pending_ &= ~k_pending_loop;
        service_->set_loop(pending_loop_ != 0);
    }
    if (pending_ & k_pending_unit_mute) {
        pending_ &= ~k_pending_unit_mute;
        service_->set_unit_mute(pending_unit_mute_ != 0);
    }
    const bool render = !skip && playing_;
    render_lock_->unlock();

    // The song renders with no lock held: the main thread may ask meanwhile.
    const bool rendered = render ? service_->render(buffer, bytes) : true;

    render_lock_->lock();
    // A play asked while this buffer rendered starts with the next one: the end of the song
    // before it must not cancel it.
    if (!(pending_ & k_pending_play)) {
        if (!rendered) playing_ = 0;
        if (service_->is_render_end()) playing_ = 0;
    }
    position_ = service_->get_now_sample();
    render_lock_->unlock();
}
