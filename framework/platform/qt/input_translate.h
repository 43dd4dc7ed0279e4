// Qt's key and mouse events as the window layer's input: keys become Windows virtual-key
// numbers, buttons, the wheel and moves keep only what the window procedures read. The table
// functions take Qt's key codes and flags as plain numbers, so the layers above and tests call
// them without Qt; rzp_qt_translate_* read the events themselves.
#pragma once

#include <cstdint>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

enum class rzpInputKind {
    none,     // dropped
    key_down, // a key press, or an auto-repeated one (no new edge)
    key_up,
    system_key_down, // Alt, F10 and keys pressed with Alt: never recorded
    system_key_up,
    button_down, // a press or a double-click of the left or right button
    button_up,
    mouse_move,
    wheel,
};

constexpr unsigned rzpMOUSE_LEFT = 1;
constexpr unsigned rzpMOUSE_RIGHT = 2;
constexpr unsigned rzpMOUSE_MIDDLE = 4;
constexpr unsigned rzpMOD_SHIFT = 1;
constexpr unsigned rzpMOD_CONTROL = 2;
constexpr unsigned rzpMOD_ALT = 4;

struct rzpInputEvent {
    rzpInputKind kind = rzpInputKind::none;
    int key = 0;            // the virtual key of key kinds
    unsigned button = 0;    // rzpMOUSE_LEFT or rzpMOUSE_RIGHT of button kinds
    int wheel = 0;          // +120 or -120
    unsigned buttons = 0;   // the rzpMOUSE_ buttons held after the event
    unsigned modifiers = 0; // rzpMOD_ bits
    int x = 0;              // client position of mouse kinds
    int y = 0;
};

// Qt's mouse event types, as the table functions take them.
enum class rzpMouseAction { press, double_click, release, move };

// The virtual key of a Qt key code and Qt keyboard modifiers (the keypad flag tells keypad
// digits apart); 0 for a key that is dropped. A shifted symbol gives the key it lies on in a
// US layout: '!' is '1'.
int rzp_qt_virtual_key(int qt_key, unsigned qt_modifiers);
rzpInputEvent rzp_qt_key_input(int qt_key, unsigned qt_modifiers, bool press, bool auto_repeat);
// qt_button: the button that changed (Qt::MouseButton); qt_buttons: those held after it.
rzpInputEvent rzp_qt_mouse_input(rzpMouseAction action, unsigned qt_button, unsigned qt_buttons,
                                 unsigned qt_modifiers, int x, int y);
// The vertical angle delta; 0 (a horizontal turn) is dropped.
rzpInputEvent rzp_qt_wheel_input(int angle_delta_y, unsigned qt_buttons, unsigned qt_modifiers, int x, int y);

rzpInputEvent rzp_qt_translate_key(const QKeyEvent* event);
rzpInputEvent rzp_qt_translate_mouse(const QMouseEvent* event);
rzpInputEvent rzp_qt_translate_wheel(const QWheelEvent* event);
