/*
 * Turns Qt key, mouse and wheel events into rzpInputEvent records that carry virtual-key numbers
 * and rzp bit sets. The functions that take plain numbers do all the work, and the
 * rzp_qt_translate_* wrappers only read the fields of a Qt event and forward them. Keys map
 * through fixed ranges first, then two lookup tables. An event whose kind stays none is dropped,
 * though its modifiers and position may already be filled in.
 */
#include "framework/platform/qt/input_translate.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <Qt>

namespace {

// One Qt key code and its virtual key; no row has a virtual key of 0, so find can use 0 for a
// miss.
struct KeyRow {
    int qt_key;
    int vk;
};

// Keys that keep their place whatever the modifiers; letters and digits are their ASCII codes.
const KeyRow k_keys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},    {Qt::Key_Backtab, 0x09}, {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},     {Qt::Key_Shift, 0x10},  {Qt::Key_Control, 0x11}, {Qt::Key_Alt, 0x12},
    {Qt::Key_AltGr, 0x12},     {Qt::Key_Escape, 0x1B}, {Qt::Key_Space, 0x20},   {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},  {Qt::Key_End, 0x23},    {Qt::Key_Home, 0x24},    {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},        {Qt::Key_Right, 0x27},  {Qt::Key_Down, 0x28},    {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},    {Qt::Key_F1, 0x70},     {Qt::Key_F2, 0x71},      {Qt::Key_F3, 0x72},
    {Qt::Key_F4, 0x73},        {Qt::Key_F5, 0x74},     {Qt::Key_F6, 0x75},      {Qt::Key_F7, 0x76},
    {Qt::Key_F8, 0x77},        {Qt::Key_F9, 0x78},     {Qt::Key_F10, 0x79},     {Qt::Key_F11, 0x7A},
    {Qt::Key_F12, 0x7B},
};

// The punctuation of a US layout, unshifted and shifted, on its OEM key.
const KeyRow k_us_symbols[] = {
    {Qt::Key_Exclam, '1'},        {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},       {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},     {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},     {Qt::Key_ParenRight, '0'},
    {Qt::Key_Semicolon, 0xBA},    {Qt::Key_Colon, 0xBA},
    {Qt::Key_Equal, 0xBB},        {Qt::Key_Plus, 0xBB},
    {Qt::Key_Comma, 0xBC},        {Qt::Key_Less, 0xBC},
    {Qt::Key_Minus, 0xBD},        {Qt::Key_Underscore, 0xBD},
    {Qt::Key_Period, 0xBE},       {Qt::Key_Greater, 0xBE},
    {Qt::Key_Slash, 0xBF},        {Qt::Key_Question, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0},    {Qt::Key_AsciiTilde, 0xC0},
    {Qt::Key_BracketLeft, 0xDB},  {Qt::Key_BraceLeft, 0xDB},
    {Qt::Key_Backslash, 0xDC},    {Qt::Key_Bar, 0xDC},
    {Qt::Key_BracketRight, 0xDD}, {Qt::Key_BraceRight, 0xDD},
    {Qt::Key_Apostrophe, 0xDE},   {Qt::Key_QuoteDbl, 0xDE},
};

// A linear scan where the first matching row wins; 0 when the key is in no row.
int find(const KeyRow* rows, int n, int qt_key) {
    for (int i = 0; i < n; i++)
        if (rows[i].qt_key == qt_key) return rows[i].vk;
    return 0;
}

// Only Shift, Control and Alt are carried; the keypad flag and any other Qt modifier are dropped,
// so Shift together with Keypad gives rzpMOD_SHIFT alone.
unsigned modifiers_of(unsigned qt_modifiers) {
    unsigned m = 0;
    if (qt_modifiers & Qt::ShiftModifier) m |= rzpMOD_SHIFT;
    if (qt_modifiers & Qt::ControlModifier) m |= rzpMOD_CONTROL;
    if (qt_modifiers & Qt::AltModifier) m |= rzpMOD_ALT;
    return m;
}

// Serves both the held set and the single changed button; any button besides left, right and
// middle is dropped.
unsigned buttons_of(unsigned qt_buttons) {
    unsigned b = 0;
    if (qt_buttons & Qt::LeftButton) b |= rzpMOUSE_LEFT;
    if (qt_buttons & Qt::RightButton) b |= rzpMOUSE_RIGHT;
    if (qt_buttons & Qt::MiddleButton) b |= rzpMOUSE_MIDDLE;
    return b;
}

} // namespace

int rzp_qt_virtual_key(int qt_key, unsigned qt_modifiers) {
    const bool keypad = qt_modifiers & Qt::KeypadModifier;
    // Qt's digit and letter codes equal their ASCII codes. A keypad digit moves into the 0x60
    // range, so keypad 7 gives 0x67.
    if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return keypad ? 0x60 + (qt_key - Qt::Key_0) : qt_key;
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return qt_key;
    const int vk = find(k_keys, sizeof k_keys / sizeof k_keys[0], qt_key);
    if (vk) return vk;
    // The keypad's operators are no punctuation keys: they would read as '-' or '.' otherwise.
    if (keypad) return 0;
    return find(k_us_symbols, sizeof k_us_symbols / sizeof k_us_symbols[0], qt_key);
}

rzpInputEvent rzp_qt_key_input(int qt_key, unsigned qt_modifiers, bool press, bool auto_repeat) {
    rzpInputEvent e;
    e.key = rzp_qt_virtual_key(qt_key, qt_modifiers);
    e.modifiers = modifiers_of(qt_modifiers);
    // Key 0 gives kind none with its modifiers still set.
    if (!e.key) return e;
    // A held key repeats as presses and never as releases: the key stays down, no new edge.
    if (auto_repeat && !press) return e;
    // These are the values k_keys gives Alt or AltGr and F10. Pressing them, or pressing any key
    // while Alt is held, reads as a system press, so Alt+X gives system_key_down.
    const bool alt_key = e.key == 0x12 || e.key == 0x79;
    if (press)
        e.kind =
            alt_key || (e.modifiers & rzpMOD_ALT) ? rzpInputKind::system_key_down : rzpInputKind::key_down;
    else
        // A key let go while Alt is down still leaves the held table: it may have gone down
        // before Alt did.
        e.kind = alt_key ? rzpInputKind::system_key_up : rzpInputKind::key_up;
    return e;
}

rzpInputEvent rzp_qt_mouse_input(rzpMouseAction action, unsigned qt_button, unsigned qt_buttons,
                                 unsigned qt_modifiers, int x, int y) {
    rzpInputEvent e;
    e.buttons = buttons_of(qt_buttons);
    e.modifiers = modifiers_of(qt_modifiers);
    e.x = x;
    e.y = y;
    if (action == rzpMouseAction::move) {
        e.kind = rzpInputKind::mouse_move;
        return e;
    }
    const unsigned b = buttons_of(qt_button);
    // A middle-button press or release gives kind none, with the held buttons and position still
    // filled in.
    if (b != rzpMOUSE_LEFT && b != rzpMOUSE_RIGHT) return e;
    e.button = b;
    // A double-click counts as a press. Releasing left while right is still held gives button 1,
    // buttons 2 and button_up.
    e.kind = action == rzpMouseAction::release ? rzpInputKind::button_up : rzpInputKind::button_down;
    return e;
}

rzpInputEvent rzp_qt_wheel_input(int angle_delta_y, unsigned qt_buttons, unsigned qt_modifiers, int x,
                                 int y) {
    rzpInputEvent e;
    e.buttons = buttons_of(qt_buttons);
    e.modifiers = modifiers_of(qt_modifiers);
    e.x = x;
    e.y = y;
    // Only the sign of the delta matters: 240 and 15 both give +120, and -15 gives -120.
    if (angle_delta_y == 0) return e;
    e.kind = rzpInputKind::wheel;
    e.wheel = angle_delta_y > 0 ? 120 : -120;
    return e;
}

rzpInputEvent rzp_qt_translate_key(const QKeyEvent* event) {
    if (!event) return rzpInputEvent();
    // Any event type other than KeyPress is read as a release.
    return rzp_qt_key_input(event->key(), static_cast<unsigned>(event->modifiers().toInt()),
                            event->type() == QEvent::KeyPress, event->isAutoRepeat());
}

rzpInputEvent rzp_qt_translate_mouse(const QMouseEvent* event) {
    if (!event) return rzpInputEvent();
    rzpMouseAction action;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        action = rzpMouseAction::press;
        break;
    case QEvent::MouseButtonDblClick:
        action = rzpMouseAction::double_click;
        break;
    case QEvent::MouseButtonRelease:
        action = rzpMouseAction::release;
        break;
    case QEvent::MouseMove:
        action = rzpMouseAction::move;
        break;
    default:
        // Other mouse event types give an empty event.
        return rzpInputEvent();
    }
    // The position is rounded to whole dots.
    const QPoint p = event->position().toPoint();
    return rzp_qt_mouse_input(action, static_cast<unsigned>(event->button()),
                              static_cast<unsigned>(event->buttons().toInt()),
                              static_cast<unsigned>(event->modifiers().toInt()), p.x(), p.y());
}

rzpInputEvent rzp_qt_translate_wheel(const QWheelEvent* event) {
    if (!event) return rzpInputEvent();
    const QPoint p = event->position().toPoint();
    return rzp_qt_wheel_input(event->angleDelta().y(), static_cast<unsigned>(event->buttons().toInt()),
                              static_cast<unsigned>(event->modifiers().toInt()), p.x(), p.y());
}
