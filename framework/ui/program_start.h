// What the programs' start-ups and main windows share: the entry that takes every program
// through the same steps in one order, with the program's own steps between them; the steps
// themselves (the folders beside the program, the language marker, the single-instance start
// with the first argument, the message loop with the hook that runs once it has started); the
// player made and stopped and the objects dropped at shutdown; and the main window's place kept
// in "main.rect".
#pragma once

#include <cstdint>

#include "framework/platform/qt/app_window.h"
#include "framework/ui/program_objects.h"
#include "framework/ui/single_instance.h"
#include "framework/ui/win_messages.h"

class qoFile2;
class qowDxDraw;
class qowXAudio2Keep_loadlib;
class rezonawinPlayer;
class rznaService;
class rzpAudioDevice;
struct rzpDialogTable;

// Deletes what p points to and forgets it (the shutdown's step for every object it may hold).
template <typename T> void qoProgram_drop(T*& p) {
    delete p;
    p = nullptr;
}

// A program's entry: the steps every program takes, in this order, with its own between them.
// The application object, the presenter and the program's dialog templates; reset (the
// program's objects emptied); the audio library held; the folders and the text mode; prepare;
// the single-instance start with the first argument in command_path, which ends the entry when
// another instance took the start over (0) or it failed (1); settle; a log line when the
// program runs without the lock; the language (set_language, with the marker's answer in
// objects->japanese); start, the message loop and the shutdown. A false from prepare, settle or
// start goes to the shutdown and answers 1; the loop answers 0.
struct qoProgramEntry {
    qoProgramObjects* objects = nullptr;
    const rzpDialogTable* dialogs = nullptr;
    // English: the caption of the box that says the audio library cannot be held.
    const char16_t* caption = nullptr;
    const char16_t* data_folder = nullptr;
    const char16_t* temp_folder = nullptr;
    const char* mutex_name = nullptr;
    const char* mapping_name = nullptr;
    // qoPath_buffer units.
    char16_t* command_path = nullptr;
    rzpAudioDevice* device = nullptr;
    void (*reset)() = nullptr;
    // Each may be null: prepare and settle then do nothing; without set_language the program
    // chose its language itself.
    bool (*prepare)() = nullptr;
    bool (*settle)() = nullptr;
    void (*set_language)(bool japanese) = nullptr;
    bool (*start)(rzpAudioDevice* device, qoSingleInstance* instance) = nullptr;
    // Every object only when it exists: it also follows a start that stopped half-way.
    void (*shutdown)() = nullptr;
};
int qoProgram_main(int argc, char** argv, const qoProgramEntry& entry);

// The player on the service with its preview voices and orders, on the given device or, without
// one, on the system's. False when it cannot be made or set up; one that was made stays in
// *player for the shutdown.
bool qoProgram_make_player(rezonawinPlayer** player, rznaService* service, int voices, int orders,
                           rzpAudioDevice* device);
// The shutdown's first step: the sound notice ends and the stream stops; the player is dropped
// only when its stream stopped, since a stream that would not stop still reads what the player
// holds. True when it stopped (or there was no player).
bool qoProgram_stop_player(rezonawinPlayer*& player);
// The main window goes, its sink first, so that no message reaches a program half shut down.
void qoProgram_close_window(qoProgramObjects* objects);
// The shutdown's last steps: the folders and the audio library are dropped, and the settings
// and the window rectangles forget the temp folder.
void qoProgram_drop_folders(qoProgramObjects* objects);

// The first step after the application object: the audio library held for the program's life.
// Null when it cannot be held, after a box with the program's caption says so.
qowXAudio2Keep_loadlib* qoProgram_keep_audio(const char16_t* caption);
// The program's four folders: data_common, its data folder, its temp folder (the user's own,
// made when missing: qoTempFolder_init) and its own folder; the start-up boxes' language from
// the marker beside the program. False only when one cannot be allocated: a temp folder that
// cannot be used has said so in a box and is left without a base. What was made is the
// caller's to delete.
bool qoProgram_open_folders(qoFile2** common, qoFile2** data, qoFile2** temp, qoFile2** base,
                            const char16_t* data_name, const char16_t* temp_name);
// The Japanese interface is chosen by a "japanese.ico" beside the program.
bool qoProgram_japanese(const qoFile2* base);
// The first argument as a path into path (a buffer of qoPath_buffer units; empty when there is
// none), then the single-instance step with it. An argument longer than a path may be is opened
// by the file's own name when that fits (qoPath_from_os_argument_or_resolved); one that cannot
// be opened leaves path empty and is kept for qoProgram_show_refused_argument. A second start
// with such an argument only raises the running program, says why in a box and ends with 1.
qoInstanceStart qoProgram_start_instance(qoSingleInstance* instance, const qoFile2* temp, int argc,
                                         char** argv, char16_t* path, const char* mutex_name,
                                         const char* mapping_name);
// A first argument that could not be opened: the box "Can't open PATH." with the reason (the
// path's middle cut out when it is longer than a path may be), once; true when it was shown, so
// that the program opens nothing in its place. The programs call it where they open the argument.
bool qoProgram_show_refused_argument(rzpWindow* owner);

// The main window's message loop: the program's procedure gets every message, whether it comes
// to the window or through its sink (menus, drops, hand-overs); the hook (a test's) runs once
// the loop has started.
typedef void (*qoLoopHook)(void* user);
struct qoMainLoop {
    rzpWindowProc proc = nullptr;
    qoLoopHook hook = nullptr;
    void* hook_user = nullptr;
};
// A hidden main window of the client size, its sink installed; null when it cannot be made.
rzpWindow* qoMainLoop_create_window(qoMainLoop* loop, int client_width, int client_height);
// Runs the loop of the window qoMainLoop_create_window made until the program quits.
void qoMainLoop_run(rzpWindow* window);

// The main window's place: a move or resize comes as a burst of messages, so the rectangle is
// saved once, after it; a restored or maximised window's client size reaches the drawer first.
class qoMainWindowPlace {
  public:
    static constexpr uint32_t k_save_message = WM_APP + 0x25;

    // As the window is created: no save is waiting.
    void reset() { save_pending_ = false; }
    // WM_MOVE, WM_SIZE and the save message; a minimising WM_SIZE does nothing here.
    void handle(rzpWindow* window, qowDxDraw* draw, uint32_t message, uintptr_t wparam, intptr_t lparam);

  private:
    void save_later(rzpWindow* window);

    bool save_pending_ = false;
};
