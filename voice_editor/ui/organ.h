// The organ keyboard at the window's right edge: 88 keys that sound the edited voice while the
// mouse holds one (sliding bends the same note), Space replays the last key clicked, and 32 PC
// keys play a range whose octave the strip or Ctrl+Up/Down chooses. The velocity slider below
// it sets the velocity of every note the editor starts.
#pragma once

#include <cstdint>

#include "voice_editor/ui/map.h"

class WoiceEdit;
class qoScroll;

// The virtual keys of the PC key slots: slot i plays key base + i.
extern const int OrganKeyTable[32];

// The frequency ratio of organ key k (key 48 plays the unit's basic key).
float rzuiOrganKey_ratio(int key);

class rzuiOrganKey : public rzui {
  public:
    static constexpr int k_keys = 88;
    static constexpr int k_pc_keys = 32;
    static constexpr int k_key_height = 8;
    static constexpr int k_content = k_keys * k_key_height;

    ~rzuiOrganKey() override;
    bool create(WoiceEdit* document);
    void destroy();

    // Mouse y to a position in the keyboard's 704 dots.
    int key_position(int mouse_y) const;
    bool update_pc_keys(WoiceEdit* document);
    bool stop_all(WoiceEdit* document);
    bool step_octave(bool down);
    void set_octave(int octave);
    void light_key(int key, bool on);
    void clear_lights();

    bool is_lit(int key) const;
    const uint8_t* lit_bits() const { return lit_; }
    int octave_base() const { return base_; }
    int mouse_key() const { return mouse_key_; }
    int32_t mouse_note() const { return mouse_id_; }
    int hovered_octave() const { return hover_octave_; }
    bool pc_held(int slot) const { return slot >= 0 && slot < k_pc_keys && slots_ && slots_[slot].held; }
    int32_t pc_note(int slot) const { return slot >= 0 && slot < k_pc_keys && slots_ ? slots_[slot].id : 0; }
    qoScroll* scroll() const { return scroll_; }

    bool on_layout() override;
    bool act_free(rzuiCursor* cursor) override;
    bool act2(rzuiCursor* cursor) override;
    bool act4(rzuiCursor* cursor) override;
    bool act5(rzuiCursor* cursor) override;
    bool act6(rzuiCursor* cursor) override;
    void draw(rzuiCursor* cursor) override;

  private:
    struct PcKey {
        uint8_t held = 0;
        int32_t vk = 0;
        int32_t id = 0;
    };
    int clamped_position(int mouse_y) const;
    void play_mouse_key(int key);

    bool created_ = false;
    WoiceEdit* document_ = nullptr;
    uint8_t lit_[11] = {};
    int32_t hover_octave_ = -1;
    qoScroll* scroll_ = nullptr;
    PcKey* slots_ = nullptr;
    int32_t base_ = 48;
    int32_t mouse_key_ = 48;
    int32_t mouse_id_ = 0;
};

class rzuiVelocity : public rzui {
  public:
    ~rzuiVelocity() override;
    bool create();
    int get_value() const;
    void set_value(int value);
    void reset_value();
    bool knob_hit(const rzuiCursor& cursor) const;
    const rzuiSlider& slider() const { return slider_; }

    bool act_free(rzuiCursor* cursor) override;
    bool act1(rzuiCursor* cursor) override;
    bool act2(rzuiCursor* cursor) override;
    void draw(rzuiCursor* cursor) override;

  private:
    bool created_ = false;
    int32_t pressed_value_ = 0;
    rzuiSlider slider_;
};
