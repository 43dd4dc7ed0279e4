// The objects every program holds from its entry to its end (program_start.h makes and drops
// them), kept apart so that a program's header of objects needs nothing else.
#pragma once

#include "framework/platform/qt/menu.h"
#include "framework/platform/qt/window_handle.h"

class qoFile2;
class qowXAudio2Keep_loadlib;

// What every program holds from its entry to its end: the audio library, the four folders, and
// the main window with its menu, caption and language. A program's own objects extend it.
struct qoProgramObjects {
    qowXAudio2Keep_loadlib* keep = nullptr;
    qoFile2* common = nullptr;
    qoFile2* data = nullptr;
    qoFile2* temp = nullptr;
    // The executable's folder (the root of the three above), for the language marker.
    qoFile2* base = nullptr;
    rzpWindow* window = nullptr;
    rzpMenu* menu = nullptr;
    const char16_t* caption = nullptr;
    bool japanese = false;
};
