/*
 * Records button bits and the cursor from window messages; frame turns the held mask into edges
 * that last one frame.
 */
#include "voice_editor/ui/mouse_state.h"

#include "framework/ui/input_message.h"

void MouseState::set_button(uint8_t bit, bool down) {
    if (down) {
        held_ |= bit;
        captured_ = true;
        return;
    }
    held_ &= static_cast<uint8_t>(~bit);
    captured_ = false;
}

void MouseState::update_cursor() {
    input_cursor_client(&x_, &y_);
}

void MouseState::frame() {
    // Example: previous 0x01 and held 0x03 give pressed 0x02 and released 0, because only the
    // right button changed.
    pressed_ = held_ & static_cast<uint8_t>(~previous_);
    released_ = static_cast<uint8_t>(~held_) & previous_;
    previous_ = held_;
}
