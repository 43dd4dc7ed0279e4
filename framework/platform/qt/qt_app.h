// The process's Qt application object, made once by the main thread before any window.
#pragma once

// Makes the application object when there is none: argc and argv must outlive it. With no
// display to open (no DISPLAY or WAYLAND_DISPLAY and no QT_QPA_PLATFORM) the offscreen
// platform stands in. Numbers are then written in the "C" locale whatever the user's locale
// says, and closing the last window does not end the program. False when Qt cannot start.
bool rzp_qt_start(int* argc, char** argv);

// Deletes the application object made by rzp_qt_start; nothing when there is none.
void rzp_qt_stop();

// Qt's own words (the standard buttons of boxes, the file dialogs, the menus of text fields)
// follow the interface: Japanese loads Qt's Japanese translation from where the system keeps
// Qt's translations, English takes it away, whatever the user's locale says. False when there
// is no application object or, for Japanese, no translation installed (Qt's words stay English).
bool rzp_qt_set_japanese(bool japanese);

// The name of the platform plug-in in use ("xcb", "offscreen", ...); "" before rzp_qt_start.
const char* rzp_qt_platform_name();
