// The song half of the player: requests from the main thread, applied by the stream thread
// before each buffer. Songs are not rendered yet: a buffer carries the preview voices alone.
#include <new>

#include "framework/player.h"
#include "framework/xaudio2.h"

bool rezonawinPlayer::alloc_song_state() { return true; }

void rezonawinPlayer::free_song_state() {}

bool rezonawinPlayer::play(const rznaRenderPreparation* preparation) {
    (void)preparation;
    return false;
}

bool rezonawinPlayer::fade_out(float seconds) {
    if (!ready_) return false;
    render_lock_->lock();
    pending_fade_seconds_ = seconds;
    pending_ |= 0x04;
    render_lock_->unlock();
    return true;
}

bool rezonawinPlayer::set_loop(bool loop) {
    if (!ready_) return false;
    render_lock_->lock();
    pending_loop_ = loop ? 1 : 0;
    pending_ |= 0x10;
    render_lock_->unlock();
    return true;
}

bool rezonawinPlayer::set_unit_mute(bool mute) {
    if (!ready_) return false;
    render_lock_->lock();
    pending_unit_mute_ = mute ? 1 : 0;
    pending_ |= 0x20;
    render_lock_->unlock();
    return true;
}

bool rezonawinPlayer::set_volume(float volume) {
    if (!ready_) return false;
    render_lock_->lock();
    pending_master_volume_ = volume;
    pending_ |= 0x02;
    render_lock_->unlock();
    return true;
}

bool rezonawinPlayer::is_playing() {
    if (!ready_ || !is_streaming()) return false;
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
    (void)buffer;
    (void)bytes;
    if (!ready_) return;
    render_lock_->lock();
    pending_ = 0;
    playing_ = 0;
    render_lock_->unlock();
}
