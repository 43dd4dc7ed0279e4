// The mouse record of the main window: the buttons and the cursor as the window's messages
// left them, turned into edges once per frame. The point focus: the wave or envelope point the
// arrow and Tab keys act on. Main thread only.
#pragma once

#include <cstdint>

struct rzpWindow;
class rzui;

class MouseState {
  public:
    static constexpr uint8_t k_left = 0x01;
    static constexpr uint8_t k_right = 0x02;

    explicit MouseState(rzpWindow* window) : window_(window) {}

    // A press sets the button and takes the capture unless held; a release clears it and lets
    // the capture go, also while the other button is still held. The platform holds the mouse
    // for a pressed button by itself, so the capture is only the flag.
    void set_left(bool down) { set_button(k_left, down); }
    void set_right(bool down) { set_button(k_right, down); }
    // The cursor's client position, as the last mouse message recorded it.
    void update_cursor();
    // pressed = held & ~previous, released = ~held & previous, previous = held.
    void frame();

    int x() const { return x_; }
    int y() const { return y_; }
    uint8_t held() const { return held_; }
    uint8_t pressed() const { return pressed_; }
    uint8_t released() const { return released_; }
    bool is_captured() const { return captured_; }
    rzpWindow* window() const { return window_; }

  private:
    void set_button(uint8_t bit, bool down);

    rzpWindow* window_;
    bool captured_ = false;
    int x_ = 0, y_ = 0;
    uint8_t held_ = 0, previous_ = 0, pressed_ = 0, released_ = 0;
};

class rzuiPointFocus {
  public:
    static constexpr int k_none = 0;
    static constexpr int k_wave = 1;
    static constexpr int k_envelope = 2;

    void clear() { set(k_none, 0, nullptr); }
    void set(int kind, int index, rzui* panel) {
        kind_ = kind;
        index_ = index;
        panel_ = panel;
    }
    // The kind; the index into *index when given.
    int get(int* index) const {
        if (index) *index = index_;
        return kind_;
    }
    rzui* get_panel() const { return panel_; }

  private:
    int kind_ = k_none;
    int index_ = 0;
    rzui* panel_ = nullptr;
};
