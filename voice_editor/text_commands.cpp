// The text form's two commands: File > Output text and a dropped ".txt" file.
#include "framework/base/debug_log.h"
#include "framework/base/message_presenter.h"
#include "framework/base/path.h"
#include "framework/base/text.h"
#include "framework/platform/qt/app_window.h"
#include "framework/ui/path_dialog.h"
#include "framework/ui/words.h"
#include "voice_editor/app.h"
#include "voice_editor/document/woice_edit.h"
#include "voice_editor/ui/panel_set.h"

namespace {

// The voice file's path with the text dialog's extension in place of its own, when the text
// dialog remembers no file of its own yet.
void suggest_text_path(char16_t* path) {
    const VoiceApp& a = g_voice;
    char16_t voice[qoPath_buffer] = {};
    if (a.text_dialog->get_path(path, qoPath_buffer) || !a.voice_dialog ||
        !a.voice_dialog->get_path(voice, qoPath_buffer)) {
        path[0] = 0;
        return;
    }
    char16_t extension[qoPath_buffer] = {};
    if (!a.text_dialog->get_ext(extension) || !extension[0]) qoWide_copy(extension, u"txta");
    const char16_t* old = qoPath_find_extension(voice);
    if (old && old > voice) voice[old - voice - 1] = 0;
    if (!qoWide_format_path(path, u"%s.%s", voice, extension)) path[0] = 0;
}

} // namespace

bool Voice_OutputText(rzpWindow* window) {
    VoiceApp& a = g_voice;
    if (!a.document || !a.text_dialog) return false;
    char16_t path[qoPath_buffer] = {};
    suggest_text_path(path);
    if (!a.text_dialog->dialog_save(window, path, u"no name")) return false;
    if (qoOutput_refuse_document_file(window, path, Voice_GetFile())) return false;
    if (!a.document->WoiceText_Write(path)) {
        qoDebugLog_put_wide("output text failed: ", path);
        local_save_failed_box(
            window, local_is_japanese() ? u"テキストファイルの出力に失敗しました" : u"Error output text-file",
            u"error", qoMB_ICONWARNING, path);
        return false;
    }
    return true;
}

bool Voice_LoadText(rzpWindow* window, const char16_t* path) {
    VoiceApp& a = g_voice;
    if (!a.document || !path) return false;
    if (a.panels) a.panels->stop_keys();
    if (!a.document->WoiceText_Read(path)) {
        qoDebugLog_put_wide("read text failed: ", path);
        local_message_box(window, u"read csv.", u"error", qoMB_ICONWARNING);
        return false;
    }
    qoDebugLog_put_wide("read text: ", path);
    // The voice changed under the maps and the point focus, which may name a point it no
    // longer has; the title keeps the voice file's name.
    Voice_AfterChange();
    rzpAppWindow_invalidate(window);
    return true;
}
