// rznoise: the noise designer.
#include "framework/platform/qt/qt_app.h"
#include "noise_designer/noise_designer.h"

int main(int argc, char** argv) {
    const int code = noise_designer_main(argc, argv, nullptr);
    // The run leaves the Qt application for the caller to end; it is ended here before returning.
    rzp_qt_stop();
    return code;
}
