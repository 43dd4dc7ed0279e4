// A PNG file as a bottom-up device-independent bitmap: rows stored last row first, each padded
// to 4 bytes, blue-green-red(-alpha) dots of 24 bits, or 32 bits when any dot is not opaque.
#pragma once

#include <cstdint>

#include "framework/platform/qt/window_handle.h"

struct PngDib {
    int32_t width;
    int32_t height;
    int32_t bit_count; // 24 or 32
    int32_t stride;    // bytes of a row, a multiple of 4
    uint8_t* bits;     // height rows, the image's last row first
};

// The file read through the framework's PNG reader (RGB, RGBA and palette files; it refuses
// grey ones), colours taken back out of premultiplied alpha and gamma-corrected for a screen
// gamma of 2.2 with the file gamma of 0.45455. Null on any failure; freed by Png_FreeDib.
PngDib* Png_LoadDib(rzpWindow* window, const char16_t* path);
void Png_FreeDib(PngDib* dib);
