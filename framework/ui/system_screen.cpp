/*
 * Answers the screen size by passing the question straight to the Qt platform layer.
 */
#include "framework/ui/system_screen.h"

#include "framework/platform/qt/app_window.h"

bool qoScreen_get_size(int* width, int* height) {
    return rzp_screen_size(width, height);
}
