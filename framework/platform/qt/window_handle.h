// A window as the layers above the platform hold it: an opaque handle. Inside platform/qt it is
// a QWidget (a main window, a dialog or a kit window); nothing above the platform sees what it
// points to.
#pragma once

struct rzpWindow;
