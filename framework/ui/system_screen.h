// The screen the main window lives on.
#pragma once

// The primary screen's size in dots; each output optional. False without a screen.
bool qoScreen_get_size(int* width, int* height);
