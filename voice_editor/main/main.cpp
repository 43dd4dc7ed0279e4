// rzvoice: the voice editor.
#include "framework/platform/qt/qt_app.h"
#include "voice_editor/voice_editor.h"

// Runs the voice editor, then stops Qt and returns its exit code.
int main(int argc, char** argv) {
    const int code = voice_editor_main(argc, argv, nullptr);
    rzp_qt_stop();
    return code;
}
