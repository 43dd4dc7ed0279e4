/*
 * Holds the interface's language flag and three translation tables (dialog items by control
 * number, menu texts, message texts) that a program installs; the menu and message tables get the
 * framework's shared rows added after the program's own. local_apply_dialog, local_apply_menu and
 * local_word change English into Japanese only when the flag is set and the table has rows, and
 * leave the text unchanged otherwise. The same flag chooses the wording of the boxes built here,
 * for a file that cannot be opened, a failed save with the system's reason, an image sheet that
 * cannot be loaded, and the yes/no question dialog. local_release frees the heap copies of the
 * tables.
 */
#include "framework/ui/words.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/data.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/message_presenter.h"
#include "framework/base/path.h"
#include "framework/base/text.h"
#include "framework/base/tool_io.h"
#include "framework/platform/os/files.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/qt_app.h"
#include "framework/ui/ask_save.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/window_helpers.h"

namespace {

// A heap copy of a row array; rows is null exactly when count is 0.
template <typename Row> struct Table {
    Row* rows = nullptr;
    int count = 0;

    void release() {
        std::free(rows);
        rows = nullptr;
        count = 0;
    }
    bool set(const Row* from, int n) { return set(from, n, nullptr, 0); }
    // first's rows, then second's.
    bool set(const Row* first, int first_count, const Row* second, int second_count) {
        // The old rows are released first, so a set that fails leaves the table empty rather than
        // as it was.
        release();
        if (first_count < 0 || second_count < 0 || (first_count > 0 && !first) ||
            (second_count > 0 && !second))
            return false;
        const int n = first_count + second_count;
        if (n == 0) return true;
        // memcpy copies only the row structs: the strings they point to are not duplicated, so
        // they must stay alive as long as the table does.
        rows = static_cast<Row*>(std::malloc(sizeof(Row) * static_cast<size_t>(n)));
        if (!rows) return false;
        // The first rows come before the second, so in the searches below a program's own row wins
        // over a shared row with the same English.
        if (first_count) std::memcpy(rows, first, sizeof(Row) * static_cast<size_t>(first_count));
        if (second_count)
            std::memcpy(rows + first_count, second, sizeof(Row) * static_cast<size_t>(second_count));
        count = n;
        return true;
    }
};

bool g_japanese = false;
Table<qoLocalDialogRow> g_dialog;
Table<qoLocalMenuRow> g_menu;
Table<qoLocalMessageRow> g_message;

constexpr int kMenuTextUnits = 31;
constexpr int kMessageControl = 1002;
constexpr int kMessageControlVoice = 1000;

// A null on either side never matches.
bool same(const char16_t* a, const char16_t* b) {
    return a && b && !qoWide_differs(a, b);
}

void apply_menu(rzpMenu* menu, int depth) {
    // Nesting deeper than this is no menu a template makes.
    if (!menu || depth > 16) return;
    const int n = rzp_menu_count(menu);
    for (int pos = 0; pos < n; ++pos) {
        char16_t text[kMenuTextUnits + 1];
        // Items whose text comes back empty are skipped.
        if (rzp_menu_get_text(menu, pos, text, kMenuTextUnits + 1) <= 0) continue;
        for (int r = 0; r < g_menu.count; ++r) {
            // Menus match through qoWide_differs, while local_word matches ignoring ASCII case.
            if (!same(text, g_menu.rows[r].english)) continue;
            rzp_menu_set_text(menu, pos, g_menu.rows[r].japanese);
            // Only a submenu whose own title was translated is walked, so a popup whose title has
            // no row stays in English all the way down.
            if (rzp_menu_is_popup(menu, pos)) apply_menu(rzp_menu_get_sub(menu, pos), depth + 1);
            break;
        }
    }
}

} // namespace

// clang-format off
const qoLocalMenuRow local_k_shared_menu[] = {
    {u"About", u"情報"},
    {u"Quit", u"終了"},
    {u"etc", u"その他"},
    {u"Config", u"環境設定"},
    {u"Setting", u"設定"},
    {u"File", u"ファイル"},
    {u"Edit", u"編集"},
};
// clang-format on
const int local_k_shared_menu_count = static_cast<int>(std::size(local_k_shared_menu));

// clang-format off
const qoLocalMessageRow local_k_shared_messages[] = {
    {u"open file", u"ファイルが開けませんでした"},
    {u"read file", u"ファイルが読めませんでした"},
    {u"unknown format", u"無効なフォーマットです"},
    {u"error", u"エラー"},
    {qoAskSave_k_question, u"%s への変更を保存しますか？"},
};
// clang-format on
const int local_k_shared_message_count = static_cast<int>(std::size(local_k_shared_messages));

void local_set_japanese(bool japanese) {
    g_japanese = japanese;
    // Qt's own buttons and dialogs speak the interface's language, not the locale's.
    rzp_qt_set_japanese(japanese);
}

bool local_is_japanese() {
    return g_japanese;
}

bool local_set_dialog_table(const qoLocalDialogRow* rows, int count) {
    return g_dialog.set(rows, count);
}

bool local_set_menu_table(const qoLocalMenuRow* rows, int count) {
    return g_menu.set(rows, count);
}

bool local_set_message_table(const qoLocalMessageRow* rows, int count) {
    return g_message.set(rows, count);
}

bool local_set_menu_table_shared(const qoLocalMenuRow* own, int count) {
    return g_menu.set(own, count, local_k_shared_menu, local_k_shared_menu_count);
}

bool local_set_message_table_shared(const qoLocalMessageRow* own, int count) {
    return g_message.set(own, count, local_k_shared_messages, local_k_shared_message_count);
}

// The language is set first; all three tables are then set even when one fails, and the result is
// true only when all three succeeded.
bool local_set_tables(const qoLocalTables& tables, bool japanese) {
    local_set_japanese(japanese);
    const bool dialog = local_set_dialog_table(tables.dialog, tables.dialog_count);
    const bool menu = local_set_menu_table_shared(tables.menu, tables.menu_count);
    return local_set_message_table_shared(tables.messages, tables.message_count) && dialog && menu;
}

void local_release() {
    g_dialog.release();
    g_menu.release();
    g_message.release();
}

void Localize_Release() {
    local_release();
}

void local_apply_dialog(rzpWindow* dialog) {
    // Rows are looked up by control number in this dialog; a row whose number the dialog lacks, or
    // that has no Japanese text, is skipped.
    if (!g_japanese || !g_dialog.rows || !dialog) return;
    for (int r = 0; r < g_dialog.count; ++r) {
        rzpWindow* item = rzp_dlg_item(dialog, g_dialog.rows[r].id);
        if (item && g_dialog.rows[r].japanese) rzp_window_set_text(item, g_dialog.rows[r].japanese);
    }
}

void local_apply_menu(rzpMenu* menu) {
    if (!g_japanese || !g_menu.rows) return;
    apply_menu(menu, 0);
}

const char16_t* local_word(const char16_t* english) {
    // A text with no matching row comes back unchanged, so the English keys double as the English
    // texts.
    if (!g_japanese || !g_message.rows || !english) return english;
    for (int r = 0; r < g_message.count; ++r) {
        const qoLocalMessageRow& row = g_message.rows[r];
        if (row.english && qoWide_same_ascii_nocase(english, row.english)) return row.japanese;
    }
    return english;
}

int local_message_box(rzpWindow* owner, const char16_t* text, const char16_t* caption, unsigned style) {
    return qoMessage_box(owner, local_word(text), local_word(caption), style);
}

namespace {

// The interface's own words for the system's reasons a file is not read or written.
struct ReasonRow {
    int code;
    const char16_t* japanese;
};
// clang-format off
const ReasonRow k_reasons[] = {
    {EACCES, u"アクセスが許可されていません"},
    {EPERM, u"操作が許可されていません"},
    {ENOENT, u"ファイルやフォルダがありません"},
    {ENOTDIR, u"フォルダではありません"},
    {EISDIR, u"フォルダです"},
    {ELOOP, u"シンボリックリンクの階層が多すぎます"},
    {ENAMETOOLONG, u"名前が長すぎます"},
    {ENOSPC, u"ディスクに空きがありません"},
    {EDQUOT, u"ディスクの使用量の上限を超えました"},
    {EROFS, u"読み出し専用のファイルシステムです"},
    {EIO, u"入出力エラーです"},
    {EFBIG, u"ファイルが大きすぎます"},
    {ETXTBSY, u"使用中のファイルです"},
    {EBUSY, u"使用中です"},
    {EMFILE, u"開いているファイルが多すぎます"},
    {ENFILE, u"開いているファイルが多すぎます"},
    {ENOMEM, u"メモリが足りません"},
};
// clang-format on

} // namespace

void local_system_reason(int code, char16_t* out, int size) {
    if (!out || size <= 0) return;
    // Starts out empty, so the result is an empty string when no reason text is found.
    out[0] = 0;
    if (g_japanese) {
        // In Japanese, a code that has a row is copied and cut to size - 1 units; every other code
        // falls through to the system's text.
        for (const ReasonRow& r : k_reasons) {
            if (r.code != code) continue;
            int n = 0;
            for (; r.japanese[n] && n < size - 1; n++)
                out[n] = r.japanese[n];
            out[n] = 0;
            return;
        }
    }
    // The "C" locale's texts are ASCII.
    char text[128];
    rzp_error_text(code, text, sizeof text);
    int n = 0;
    for (; text[n] && n < size - 1; n++)
        out[n] = static_cast<char16_t>(static_cast<unsigned char>(text[n]));
    out[n] = 0;
}

void local_cant_open_box(rzpWindow* owner, const char16_t* path, int code) {
    // The engine's texts are ASCII.
    const char* reason = error_text_safe(code);
    char16_t what[128] = {};
    // Only the first 31 characters of the engine's text are taken; the zeroed 128-unit buffer
    // keeps the string terminated.
    for (int i = 0; reason[i] && i < 31; i++)
        what[i] = static_cast<char16_t>(static_cast<unsigned char>(reason[i]));
    // A file that could not be opened: the system says why, where it still does.
    const int refusal = code == rznaERR_VOID && path ? qoDesc_read_refusal(path) : 0;
    if (refusal == -1)
        qoWide_copy(what, g_japanese ? u"通常のファイルではありません（FIFO やデバイス）"
                                     : u"This is not a regular file (a FIFO or a device)");
    else if (refusal == EISDIR)
        qoWide_copy(what, g_japanese ? u"フォルダです" : u"This is a folder");
    else if (refusal > 0)
        local_system_reason(refusal, what, 128);
    char16_t text[qoPath_buffer];
    // When formatting with the path fails, the box falls back to the reason alone.
    if (!qoWide_format_path(text, g_japanese ? u"%s は開けません。\r\n%s" : u"Can't open %s.\r\n%s",
                            path ? path : u"", what))
        qoWide_format_path(text, u"%s", what);
    // local_message_box also translates the caption "error" through the shared message rows.
    local_message_box(owner, text, u"error", qoMB_ICONWARNING);
}

// The counterpart of local_message_box that translates nothing.
int message_box(rzpWindow* owner, const char16_t* text, const char16_t* caption, unsigned style) {
    return qoMessage_box(owner, text, caption, style);
}

namespace {

// a, a line break and b, then another break and c when given; cut to the buffer.
void join_lines(char16_t* out, int size, const char16_t* a, const char16_t* b, const char16_t* c) {
    int n = 0;
    auto put = [&](const char16_t* t) {
        // Each piece stops at size - 1 units, so a very long a leaves no room for b or c.
        for (; t && *t && n < size - 1; ++t)
            out[n++] = *t;
    };
    put(a);
    put(u"\n");
    put(b);
    if (c) {
        put(u"\n");
        put(c);
    }
    out[n] = 0;
}

constexpr int kLongBox = 1024;

} // namespace

namespace {

void copy_cut(char16_t* out, int size, const char16_t* text) {
    int n = 0;
    for (; text[n] && n < size - 1; n++)
        out[n] = text[n];
    out[n] = 0;
}

// The reason line's text: the file's, or its folder's when no file could be made there.
std::u16string save_error_text(const qoSaveError& error, const char16_t* reason, const char16_t* path) {
    std::u16string line;
    if (error.folder) {
        // The folder of the file the save replaces; else that of the path the box names.
        std::u16string folder = error.folder_path;
        if (folder.empty() && path) {
            const std::u16string p = path;
            // Example: "/music/a.mml" gives the folder "/music" and "/a.mml" gives "/"; a path
            // with no slash leaves the folder empty, and the line then says only "Its folder".
            const size_t slash = p.rfind(u'/');
            if (slash != std::u16string::npos) folder = slash == 0 ? u"/" : p.substr(0, slash);
        }
        if (g_japanese)
            line = (folder.empty() ? u"フォルダ" : u"フォルダ " + folder + u" ") + u"に書き込めません（" +
                   reason + u"）。保存しませんでした。";
        else
            line = (folder.empty() ? u"Its folder" : u"The folder " + folder) + u" can't be written (" +
                   reason + u"): nothing was saved.";
    } else {
        line = g_japanese
                   ? u"ファイルに書き込めません（" + std::u16string(reason) + u"）。保存しませんでした。"
                   : u"The file can't be written (" + std::u16string(reason) + u"): nothing was saved.";
    }
    return line;
}

// The line of a failed save's box that says why, for a failure the system named (or none).
void save_error_line(char16_t* out, int size, const qoSaveError& error, const char16_t* path) {
    // A code of 0 means the system named no reason, so only the plain line is shown.
    if (!error.code) {
        copy_cut(out, size, g_japanese ? u"保存しませんでした。" : u"Nothing was saved.");
        return;
    }
    char16_t reason[128];
    local_system_reason(error.code, reason, 128);
    // Building the std::u16string can throw; the catch falls back to the plain line instead of
    // letting the exception escape from the box.
    try {
        copy_cut(out, size, save_error_text(error, reason, path).c_str());
    } catch (...) {
        copy_cut(out, size, g_japanese ? u"保存しませんでした。" : u"Nothing was saved.");
    }
}

} // namespace

int local_save_failed_box(rzpWindow* owner, const char16_t* text, const char16_t* caption, unsigned style,
                          const char16_t* path, const qoSaveError* error) {
    // Without a path no refusal is checked; none means the path's kind did not stop the save, and
    // the box reports the save's error instead.
    const qoSaveRefusal why = path ? qoDesc_save_refusal(path) : qoSaveRefusal::none;
    if (why == qoSaveRefusal::none) {
        char16_t line[kLongBox];
        // The caller's error is used when given; otherwise the last save error recorded for the
        // path is asked for.
        save_error_line(line, kLongBox, error ? *error : qoDesc_last_save_error(path), path);
        char16_t box[kLongBox];
        join_lines(box, kLongBox, local_word(text), path ? path : u"", line);
        return qoMessage_box(owner, box, local_word(caption), style);
    }
    const char16_t* reason = nullptr;
    switch (why) {
    case qoSaveRefusal::not_regular:
        reason =
            g_japanese
                ? u"通常のファイルではありません（FIFO やデバイス）。そのままにして、保存しませんでした。"
                : u"This is not a regular file (a FIFO or a device): it was left as it is, and "
                  u"nothing was saved.";
        break;
    case qoSaveRefusal::folder:
        reason = g_japanese ? u"フォルダです。そのままにして、保存しませんでした。"
                            : u"This is a folder: it was left as it is, and nothing was saved.";
        break;
    // Every other refusal is reported as links that lead to no file.
    default:
        reason = g_japanese ? u"リンクの先がファイルにたどり着きません。保存しませんでした。"
                            : u"Its links lead to no file: nothing was saved.";
        break;
    }
    char16_t box[kLongBox];
    join_lines(box, kLongBox, local_word(text), path, reason);
    return qoMessage_box(owner, box, local_word(caption), style);
}

int local_load_img_box(const qoFile2* folder, const char16_t* folder_name, const char16_t* sheet) {
    const char16_t* what = g_japanese ? u"画像を読み込めません (load img.)" : u"load img.";
    char16_t* path = nullptr;
    char16_t built[qoPath_buffer] = {};
    char16_t dir[qoPath_buffer] = {};
    // A data folder that is missing has no root: the file is named where it was looked for.
    const bool named = sheet && ((folder && folder->make_path(&path, u"img", sheet, u"png")) ||
                                 (folder_name && qoPath_get_module_dir(dir) &&
                                  qoWide_format_path(built, u"%s/%s/img/%s.png", dir, folder_name, sheet)));
    char16_t box[kLongBox];
    if (named)
        join_lines(box, kLongBox, what, path ? path : built, nullptr);
    else
        qoWide_copy(box, what);
    // make_path's string is heap memory and is freed here; when it was never made, free(nullptr)
    // does nothing.
    std::free(path);
    return qoMessage_box(nullptr, box, local_word(u"error"), qoMB_ICONWARNING);
}

intptr_t dlg_YesNo(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        const char16_t* text = reinterpret_cast<const char16_t*>(lparam);
        // kMessageControl is tried first, then kMessageControlVoice, so either template's question
        // control receives the text.
        rzpWindow* target = rzp_dlg_item(dialog, kMessageControl);
        if (!target) target = rzp_dlg_item(dialog, kMessageControlVoice);
        if (target && text) rzp_window_set_text(target, text);
        // The template's title is the program's English name: a Japanese question bears the
        // Japanese caption instead.
        if (g_japanese && Main_GetCaption()) rzp_window_set_text(dialog, Main_GetCaption());
        // Centring shows the dialog, and its items are translated only after that.
        qoWindow_center(dialog);
        local_apply_dialog(dialog);
        return 1;
    }
    case WM_COMMAND:
        switch (wparam & 0xFFFF) {
        case IDOK:
            // IDOK ends the dialog with 1 and IDCANCEL with 0; any other way the dialog ends is
            // not counted as a yes by qoYesNo_ask.
            rzp_dlg_end(dialog, 1);
            return 1;
        case IDCANCEL:
            rzp_dlg_end(dialog, 0);
            return 1;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return 0;
}

bool qoYesNo_ask(rzpWindow* owner, const char16_t* text) {
    // The text pointer travels as the lparam of WM_INITDIALOG, so it only has to stay valid until
    // the dialog has set it.
    return qoDialog_box(owner, "DLG_YESNO", dlg_YesNo, reinterpret_cast<intptr_t>(text)) == 1;
}
