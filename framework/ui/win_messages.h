// The message, key and device numbers the window layer speaks. They are fixed numbers, stored
// in settings files (the MIDI keys, the keyboard tables) and compared by every window
// procedure; the platform layer translates Qt's events into them.
#pragma once

#include <cstdint>

// ---- window messages ------------------------------------------------------------------------
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
// qoWindow_center posts this with both parameters zero once it has moved and shown a window; its
// kind is one of the SIZE_ values below.
constexpr uint32_t WM_SIZE = 0x0005;
// Its low word is one of the WA_ values below, telling whether the window lost activation or was
// activated by a click.
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_SHOWWINDOW = 0x0018;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
constexpr uint32_t WM_NOTIFY = 0x004E;
// Key messages carry a VK_ number from the table below; digits and letters use their ASCII codes
// rather than names of their own.
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
// Sent to a dialog procedure as it is created: dlg_YesNo reads the lparam as the question's text,
// sets it, centres and translates the dialog there.
constexpr uint32_t WM_INITDIALOG = 0x0110;
// The low 16 bits of wparam carry the command or control number, which is why dlg_YesNo masks with
// 0xFFFF before comparing with IDOK and IDCANCEL; the high word carries one of the notification
// codes below.
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_HSCROLL = 0x0114;
constexpr uint32_t WM_VSCROLL = 0x0115;
constexpr uint32_t WM_INITMENU = 0x0116;
constexpr uint32_t WM_INITMENUPOPUP = 0x0117;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
// Wheel turns are counted in units of WHEEL_DELTA; WM_MOUSEHWHEEL below is the sideways wheel in
// the same units.
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_MOUSEHWHEEL = 0x020E;
// Its wparam is one of the DBT_ values at the end of this header.
constexpr uint32_t WM_DEVICECHANGE = 0x0219;
constexpr uint32_t WM_ENTERSIZEMOVE = 0x0231;
constexpr uint32_t WM_EXITSIZEMOVE = 0x0232;
constexpr uint32_t WM_DROPFILES = 0x0233;
constexpr uint32_t WM_IME_SETCONTEXT = 0x0281;
constexpr uint32_t WM_MOUSELEAVE = 0x02A3;
// No message listed above reaches this number, so the numbers from here up are left for messages a
// program defines for itself.
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_APP = 0x8000;

// WM_ACTIVATE's low word.
constexpr uint32_t WA_INACTIVE = 0;
constexpr uint32_t WA_ACTIVE = 1;
constexpr uint32_t WA_CLICKACTIVE = 2;

// WM_SIZE's kinds.
constexpr uint32_t SIZE_RESTORED = 0;
constexpr uint32_t SIZE_MINIMIZED = 1;
constexpr uint32_t SIZE_MAXIMIZED = 2;

// Mouse message key-state bits.
constexpr uint32_t MK_LBUTTON = 0x0001;
// These are bits and may be combined: 0x0005 is the left button held with Shift (MK_LBUTTON |
// MK_SHIFT).
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;
// One notch of the wheel: a turn of three notches arrives as 3 x 120 = 360.
constexpr int WHEEL_DELTA = 120;

// Notification codes carried in WM_COMMAND's high word.
constexpr uint32_t BN_CLICKED = 0;
// A code means something only together with the kind of control that sent it: CBN_SELCHANGE and
// LBN_SELCHANGE are both 1, so a window procedure first checks which control the WM_COMMAND came
// from.
constexpr uint32_t CBN_SELCHANGE = 1;
constexpr uint32_t CBN_DBLCLK = 2;
constexpr uint32_t CBN_SETFOCUS = 3;
constexpr uint32_t CBN_KILLFOCUS = 4;
constexpr uint32_t CBN_EDITCHANGE = 5;
constexpr uint32_t CBN_DROPDOWN = 7;
constexpr uint32_t CBN_CLOSEUP = 8;
// The edit-control codes are multiples of 0x100, so they never collide with the small combo box
// and list box codes.
constexpr uint32_t EN_SETFOCUS = 0x0100;
constexpr uint32_t EN_KILLFOCUS = 0x0200;
constexpr uint32_t EN_CHANGE = 0x0300;
constexpr uint32_t EN_UPDATE = 0x0400;
constexpr uint32_t LBN_SELCHANGE = 1;
constexpr uint32_t LBN_DBLCLK = 2;

// Dialog results and standard command numbers.
constexpr int IDOK = 1;
// dlg_YesNo ends its dialog with 1 on IDOK and 0 on IDCANCEL, and qoYesNo_ask counts only 1 as a
// yes.
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// ---- virtual keys ---------------------------------------------------------------------------
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_CANCEL = 0x03;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
// Side-neutral codes; VK_LSHIFT to VK_RMENU further down tell the left key from the right one.
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_KANA = 0x15;
constexpr int VK_KANJI = 0x19;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_CONVERT = 0x1C;
constexpr int VK_NONCONVERT = 0x1D;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_HELP = 0x2F;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' 0x41..0x5A, as their ASCII codes.
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
// The keypad digits run in order, so digit d's key is VK_NUMPAD0 + d: seven is 0x60 + 7 = 0x67.
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_NUMPAD1 = 0x61;
constexpr int VK_NUMPAD2 = 0x62;
constexpr int VK_NUMPAD3 = 0x63;
constexpr int VK_NUMPAD4 = 0x64;
constexpr int VK_NUMPAD5 = 0x65;
constexpr int VK_NUMPAD6 = 0x66;
constexpr int VK_NUMPAD7 = 0x67;
constexpr int VK_NUMPAD8 = 0x68;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
// F1 to F12 are consecutive as well: VK_F1 + 4 = 0x74 = VK_F5.
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
constexpr int VK_OEM_1 = 0xBA;    // ';:' on a US board, ':*' on a Japanese one
constexpr int VK_OEM_PLUS = 0xBB; // ';+' on a Japanese board
constexpr int VK_OEM_COMMA = 0xBC;
constexpr int VK_OEM_MINUS = 0xBD;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_2 = 0xBF;   // '/?'
constexpr int VK_OEM_3 = 0xC0;   // '`~' on a US board, '@`' on a Japanese one
constexpr int VK_OEM_4 = 0xDB;   // '[{'
constexpr int VK_OEM_5 = 0xDC;   // '\|'
constexpr int VK_OEM_6 = 0xDD;   // ']}'
constexpr int VK_OEM_7 = 0xDE;   // quote on a US board, '^~' on a Japanese one
constexpr int VK_OEM_102 = 0xE2; // '\_' on a Japanese board
constexpr int VK_PROCESSKEY = 0xE5;
// Every key number above fits below this, so a table indexed by key needs 256 entries, 0x00 to
// 0xFF.
constexpr int VK_KEY_COUNT = 256;

// ---- MIDI input -----------------------------------------------------------------------------
constexpr uint32_t MM_MIM_OPEN = 0x3C1;
constexpr uint32_t MM_MIM_CLOSE = 0x3C2;
// The MIDI input notices carry the same fixed numbers as the window messages, so a window
// procedure can compare them just the same way.
constexpr uint32_t MM_MIM_DATA = 0x3C3;
constexpr uint32_t MM_MIM_LONGDATA = 0x3C4;
constexpr uint32_t MM_MIM_ERROR = 0x3C5;
constexpr uint32_t MM_MIM_LONGERROR = 0x3C6;
constexpr uint32_t MM_MIM_MOREDATA = 0x3CC;

// ---- device changes (WM_DEVICECHANGE's wParam) ----------------------------------------------
constexpr uint32_t DBT_DEVNODES_CHANGED = 0x0007;
// Device arrival and removal codes carried in WM_DEVICECHANGE's wparam; DBT_DEVNODES_CHANGED only
// says that something in the device list changed.
constexpr uint32_t DBT_DEVICEARRIVAL = 0x8000;
constexpr uint32_t DBT_DEVICEQUERYREMOVE = 0x8001;
constexpr uint32_t DBT_DEVICEREMOVECOMPLETE = 0x8004;
