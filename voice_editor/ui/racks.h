// The overview's unit racks (volume, pan and tuning of a unit, its mute switch and its page
// buttons; unit B shrinks to a bar that brings it in while its volume is 0), the short rack of
// the wave and envelope pages, the top bar, and the six work slots that keep copies of the
// whole voice in memory.
#pragma once

#include <cstdint>

#include "voice_editor/ui/map.h"

class WoiceEdit;

// Tuning as the racks show and edit it: (tuning - 1) × 10000 in single precision, rounded half
// away from zero; and back.
int rzuiTuning_to_t(float tuning);
float rzuiTuning_from_t(int t);

class rzuiRackFull : public rzui {
  public:
    enum : int { k_volume = 0, k_pan = 1, k_tuning = 2 };
    enum : int { k_part_mute = 3, k_part_wave_page = 4, k_part_envelope_page = 5, k_part_bring_in = 6 };

    ~rzuiRackFull() override;
    bool create(WoiceEdit* document, int unit);
    bool is_enabled() const;
    void sync_mute();
    int get_value(int slider) const;
    bool set_value(int slider, int value);
    bool reset_value(int slider);
    // The first slider whose knob is under the cursor, -1 for none.
    int knob_hit(const rzuiCursor& cursor) const;
    int unit_index() const { return unit_; }
    const rzuiSlider& slider(int i) const { return sliders_[i]; }
    const rzuiButton& button(int part) const { return buttons_[part - k_part_mute]; }

    bool act_free(rzuiCursor* cursor) override;
    bool act1(rzuiCursor* cursor) override;
    bool act2(rzuiCursor* cursor) override;
    void draw(rzuiCursor* cursor) override;

  private:
    bool press_part(rzuiCursor* cursor, int part);

    bool created_ = false;
    WoiceEdit* document_ = nullptr;
    int32_t pressed_value_ = 0;
    int32_t unit_ = 0;
    rzuiSlider sliders_[3];
    rzuiButton buttons_[4]; // mute, wave page, envelope page, bring in
};

class rzuiRackHalf : public rzui {
  public:
    ~rzuiRackHalf() override;
    bool create(WoiceEdit* document);
    int get_value(int slider) const;
    bool set_value(int slider, int value);
    bool reset_value(int slider);
    int knob_hit(const rzuiCursor& cursor) const;

    bool act_free(rzuiCursor* cursor) override;
    bool act1(rzuiCursor* cursor) override;
    void draw(rzuiCursor* cursor) override;

  private:
    bool created_ = false;
    WoiceEdit* document_ = nullptr;
    int32_t pressed_value_ = 0;
    rzuiSlider slider_;
};

class rzuiHeader : public rzui {
  public:
    ~rzuiHeader() override;
    bool create(WoiceEdit* document);
    void draw(rzuiCursor* cursor) override;

  private:
    bool created_ = false;
    WoiceEdit* document_ = nullptr;
};

class rzuiWorkTemp : public rzui {
  public:
    static constexpr int k_slots = 6;

    ~rzuiWorkTemp() override;
    bool create(WoiceEdit* main_document);
    void destroy();
    // i for slot i's recall button, 6 + i for its store button, -1 for none.
    int hit_button(const rzuiCursor& cursor) const;
    void clear_states();
    bool set_state(int button, int state);
    void clear_marker() { marked_ = -1; }
    int marked() const { return marked_; }
    bool has_data(int slot) const { return slot >= 0 && slot < k_slots && slots_ && slots_[slot].has_data; }
    WoiceEdit* slot_document(int slot) const;
    int recall_state(int slot) const;
    int store_state(int slot) const;

    bool act_free(rzuiCursor* cursor) override;
    bool act2(rzuiCursor* cursor) override;
    void draw(rzuiCursor* cursor) override;

  private:
    struct Slot {
        int32_t recall_state = 0;
        int32_t store_state = 0;
        uint8_t has_data = 0;
        WoiceEdit* document = nullptr;
    };
    bool act_on(int button);

    bool created_ = false;
    WoiceEdit* main_ = nullptr;
    int32_t slot_count_ = 0;
    Slot* slots_ = nullptr;
    int32_t marked_ = -1;
};
