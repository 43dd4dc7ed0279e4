// rzkalidor: the composer.
#include "composer/composer.h"
#include "framework/platform/qt/qt_app.h"

// Stops the Qt layer after the composer returns, keeping its exit code.
int main(int argc, char** argv) {
    const int code = composer_main(argc, argv, nullptr);
    rzp_qt_stop();
    return code;
}
