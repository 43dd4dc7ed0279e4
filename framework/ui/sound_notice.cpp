#include "framework/ui/sound_notice.h"

#include <cstdint>

#include "framework/base/debug_log.h"
#include "framework/base/tool_io.h"
#include "framework/sound/player.h"
#include "framework/ui/message_target.h"
#include "framework/ui/window_helpers.h"
#include "framework/ui/words.h"

namespace {

// "Came back" stays this many looks, ten seconds.
constexpr int k_back_looks = 10000 / k_sound_notice_ms;

// The notices in the interface's language. The framework's own words: every program shows
// them, so no program's table holds them. The menu path is the menus' Japanese words.
struct Words {
    const char16_t* english;
    const char16_t* japanese;
};
const Words k_none = {u"", u""};
const Words k_stopped = {u"(sound device stopped: trying it again)",
                         u"(サウンドデバイスが止まりました: 開き直しています)"};
const Words k_back = {u"(sound device stopped and came back)", u"(サウンドデバイスが止まり、元に戻りました)"};
const Words k_gone = {u"(no sound: the device is gone; Setting > Config > OK tries it again)",
                      u"(音が出ません: デバイスがありません。設定 > 環境設定 > OK でもう一度試します)"};

const char16_t* text_of(const Words* words) {
    return local_is_japanese() ? words->japanese : words->english;
}

struct SoundNotice {
    rezonawinPlayer* player = nullptr;
    qoTitleMark* mark = nullptr;
    const Words* shown = &k_none;
    int back_looks = 0;
};
SoundNotice g_notice;
// Each start's timer carries its number: the timer of an earlier start ticks on, doing nothing,
// until its window goes (a window that is gone cannot be asked to stop it).
uintptr_t g_start = 0;

void show(const Words* words) {
    if (words == g_notice.shown) return;
    g_notice.shown = words;
    Main_SetTitleNotice(text_of(words));
    // The title was written afresh: the unsaved-changes mark goes back at its end.
    if (g_notice.mark && g_notice.mark->is_set()) g_notice.mark->set();
}

void tick(void* start) {
    if (reinterpret_cast<uintptr_t>(start) == g_start) rzSoundNotice_poll();
}

} // namespace

bool rzSoundNotice_start(rzMessageTarget* target, rezonawinPlayer* player, qoTitleMark* mark) {
    rzSoundNotice_stop();
    if (!target || !player) return false;
    g_notice.player = player;
    g_notice.mark = mark;
    g_start++;
    if (target->start_timer(k_sound_notice_ms, tick, reinterpret_cast<void*>(g_start)) > 0) return true;
    g_notice = SoundNotice();
    return false;
}

void rzSoundNotice_stop() {
    g_start++;
    const bool showing = g_notice.shown != &k_none;
    g_notice = SoundNotice();
    if (showing) Main_SetTitleNotice(nullptr);
}

void rzSoundNotice_poll() {
    rezonawinPlayer* player = g_notice.player;
    if (!player) return;
    rezonawinStreamNotice n;
    while (player->take_stream_notice(&n)) {
        switch (n.kind) {
        case rezonawinStreamNotice::STOPPED:
            qoDebugLog_printf("sound device stopped (%s): opening it again", n.reason);
            show(&k_stopped);
            break;
        case rezonawinStreamNotice::BACK:
            qoDebugLog_printf("sound device back");
            show(&k_back);
            g_notice.back_looks = k_back_looks;
            break;
        case rezonawinStreamNotice::SILENT:
            qoDebugLog_printf("sound device gone (%s): no sound until the stream is started again", n.reason);
            show(&k_gone);
            break;
        default:
            break;
        }
    }
    if (g_notice.shown == &k_back && --g_notice.back_looks <= 0) show(&k_none);
    // A new start of the stream (the settings' OK) ends the silence.
    if (g_notice.shown == &k_gone && !player->is_stream_silent()) show(&k_none);
}

const char16_t* rzSoundNotice_shown() {
    return text_of(g_notice.shown);
}
