// The compiled-in word tables of a program and the Japanese flag: dialog texts by control
// number, menu texts and message-box texts by their English text. Each program sets its rows at
// start-up and releases them at shutdown (Localize_Release). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/platform/qt/menu.h"
#include "framework/platform/qt/window_handle.h"

class qoFile2;
struct qoSaveError;

struct qoLocalDialogRow {
    int32_t id;
    const char16_t* japanese;
    int32_t reserved; // 0
};
struct qoLocalMenuRow {
    const char16_t* english;
    const char16_t* japanese;
};
struct qoLocalMessageRow {
    const char16_t* english;
    const char16_t* japanese;
};

// Also turns Qt's own words (standard buttons, file dialogs) to the same language.
void local_set_japanese(bool japanese);
bool local_is_japanese();
// Each frees the previous copy and keeps a copy of the rows (the texts are not copied: they stay
// the program's constants). False when the copy cannot be made (the table is then empty).
bool local_set_dialog_table(const qoLocalDialogRow* rows, int count);
bool local_set_menu_table(const qoLocalMenuRow* rows, int count);
bool local_set_message_table(const qoLocalMessageRow* rows, int count);
void local_release();

// The rows every program's menus and boxes share word for word (the items of the shell's menus,
// the boxes' common words, the save question), so that they are written once.
extern const qoLocalMenuRow local_k_shared_menu[];
extern const int local_k_shared_menu_count;
extern const qoLocalMessageRow local_k_shared_messages[];
extern const int local_k_shared_message_count;
// A program's own rows extending the shared ones: the copy holds the own rows first, so that a
// program's own word for a shared English text wins, then the shared rows. False as above.
bool local_set_menu_table_shared(const qoLocalMenuRow* own, int count);
bool local_set_message_table_shared(const qoLocalMessageRow* own, int count);

// A program's three word tables: its dialog rows, and its own menu and message rows, which
// extend the shared ones.
struct qoLocalTables {
    const qoLocalDialogRow* dialog;
    int dialog_count;
    const qoLocalMenuRow* menu;
    int menu_count;
    const qoLocalMessageRow* messages;
    int message_count;

    // The rows installed, the shared ones included.
    int menu_rows() const { return menu_count + local_k_shared_menu_count; }
    int message_rows() const { return message_count + local_k_shared_message_count; }
};
template <size_t D, size_t M, size_t S>
constexpr qoLocalTables local_tables(const qoLocalDialogRow (&dialog)[D], const qoLocalMenuRow (&menu)[M],
                                     const qoLocalMessageRow (&messages)[S]) {
    return {dialog, static_cast<int>(D), menu, static_cast<int>(M), messages, static_cast<int>(S)};
}
// Sets the Japanese flag and installs the three tables; false when a copy cannot be made.
bool local_set_tables(const qoLocalTables& tables, bool japanese);
// Frees the three tables at shutdown.
void Localize_Release();

// Japanese with a dialog table: every row whose control is in the dialog sets its text.
void local_apply_dialog(rzpWindow* dialog);
// Japanese with a menu table: every item whose text (read up to 31 units) equals a row's English
// text exactly gets the Japanese text, keeping its id; a translated popup keeps its items and
// is walked too.
void local_apply_menu(rzpMenu* menu);
// Japanese with a message table: the text of the first row whose English text equals the given
// one, ASCII case folded; else the given text itself.
const char16_t* local_word(const char16_t* english);
// Japanese with a message table: text and caption are each replaced by the first row whose
// English text equals them, ASCII case folded; then the box. Answers the box's answer.
int local_message_box(rzpWindow* owner, const char16_t* text, const char16_t* caption, unsigned style);
// The box that says a file did not open: "Can't open PATH.\r\nREASON" in the interface's
// language, caption "error". The reason is the engine's text for its error code; for a file
// that could not be opened (code 1), the system's reason when the file does not open now. A
// path too long for the text leaves the reason alone.
void local_cant_open_box(rzpWindow* owner, const char16_t* path, int code);
// The system's reason for an error number, in the interface's language: its own words where
// there are some, else the system's (English) text. Cut to size.
void local_system_reason(int code, char16_t* out, int size);
// The box without the tables.
int message_box(rzpWindow* owner, const char16_t* text, const char16_t* caption, unsigned style);

// The box of a document save that failed: the text (translated as local_message_box does), the
// file and why, in the interface's language: what a save never replaces (a FIFO, a device, a
// folder, links without an end) as the path leads there now, else the system's reason of the
// failed save (why, or that of the calling thread's last save of path), the folder named when
// no file could be made there. Nothing was saved, and the box says so.
int local_save_failed_box(rzpWindow* owner, const char16_t* text, const char16_t* caption, unsigned style,
                          const char16_t* path, const qoSaveError* why = nullptr);
// The start-up box of an image sheet that did not load: "load img." and the file (the folder's
// "img/<sheet>.png", or the program folder's "<folder_name>/img/<sheet>.png" when the folder is
// missing; no file when sheet is null, as for a surface that could not be made), with the
// caption "error" in the interface's language.
int local_load_img_box(const qoFile2* folder, const char16_t* folder_name, const char16_t* sheet);

// The confirmation dialog "DLG_YESNO": the parameter is the message (UTF-16); the message goes to
// control 1002 when the template has it, else to 1000. Ok ends with 1, Cancel (and Esc and the
// close box) with 0.
intptr_t dlg_YesNo(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
// Runs "DLG_YESNO" through the presenter; true for Ok.
bool qoYesNo_ask(rzpWindow* owner, const char16_t* text);
