/*
 * Runs a program from its entry to its end and supplies the helpers it uses on the way.
 * qoProgram_main fixes the order: toolkit, presenter and dialog tables, the kept audio library,
 * the four folders that also set the start-up language, prepare, the single-instance start with
 * the first argument, settle, language, start and the message loop. From the folders on, every
 * exit calls the entry's shutdown. A first argument that cannot be opened waits in two globals
 * until the language is known and is then shown once.
 */
#include "framework/ui/program_start.h"

#include <cstring>
#include <new>
#include <vector>

#include "framework/base/debug_log.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/message_presenter.h"
#include "framework/base/path.h"
#include "framework/base/text.h"
#include "framework/base/tool_io.h"
#include "framework/platform/os/path_bytes.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/qt_app.h"
#include "framework/platform/qt/window_sink.h"
#include "framework/sound/player.h"
#include "framework/sound/xaudio2.h"
#include "framework/ui/dxdraw.h"
#include "framework/ui/main_window.h"
#include "framework/ui/presenter_qt.h"
#include "framework/ui/sound_notice.h"
#include "framework/ui/window_helpers.h"
#include "framework/ui/words.h"

namespace {

constexpr uint32_t k_loop_started = WM_APP + 0x24;

// The window procedure given at creation: the start message posted by qoMainLoop_run runs the
// program's hook, so the hook runs once the loop is dispatching; every other message goes to the
// program's procedure with no user pointer.
intptr_t loop_proc(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam, void* user) {
    auto* loop = static_cast<qoMainLoop*>(user);
    if (message == k_loop_started) {
        if (loop->hook) loop->hook(loop->hook_user);
        return 0;
    }
    return loop->proc(window, message, wparam, lparam, nullptr);
}

// Messages arriving through the window's sink go straight to the program's procedure.
intptr_t loop_sink(void* user, rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return static_cast<qoMainLoop*>(user)->proc(window, message, wparam, lparam, nullptr);
}

// The argument as shown: its units, the middle cut out (an ellipsis in its place) when it is
// longer than a path may be, so that the start of the path and the file's name both show.
std::vector<char16_t> shown_argument(const char* argument) {
    const int64_t n = static_cast<int64_t>(std::strlen(argument));
    // The buffer holds one unit per byte plus one and is then cut to the count rzp_path_decode
    // reports.
    std::vector<char16_t> units(static_cast<size_t>(n) + 1);
    units.resize(static_cast<size_t>(rzp_path_decode(argument, n, units.data())));
    // With qoPath_max at 259: head = 129 and tail = 129, so a longer argument shows its first 129
    // units, an ellipsis and its last 129, 259 units in all.
    const size_t most = qoPath_max, head = (most - 1) / 2, tail = most - 1 - head;
    if (units.size() <= most) return units;
    size_t head_end = head, tail_start = units.size() - tail;
    // A character beyond U+FFFF is kept or cut whole.
    auto high = [](char16_t u) { return u >= 0xD800 && u <= 0xDBFF; };
    auto low = [](char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
    // Moving a cut by one unit keeps a surrogate pair from being split, shortening the head or
    // tail by that unit.
    if (high(units[head_end - 1]) && low(units[head_end])) --head_end;
    if (low(units[tail_start]) && high(units[tail_start - 1])) ++tail_start;
    std::vector<char16_t> out(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(head_end));
    out.push_back(u'\u2026');
    out.insert(out.end(), units.begin() + static_cast<std::ptrdiff_t>(tail_start), units.end());
    return out;
}

void append(std::vector<char16_t>& out, const char16_t* text) {
    for (; text && *text; ++text)
        out.push_back(*text);
}

// "Can't open PATH." and why, in the interface's language (known by the time it is shown);
// empty when it could not be made.
std::vector<char16_t> refusal_text(const char* argument, int error) {
    std::vector<char16_t> text;
    // Any allocation failure in the vectors gives an empty text, which the caller treats as
    // nothing to show.
    try {
        std::vector<char16_t> path = shown_argument(argument);
        path.push_back(0);
        char16_t reason[300] = {};
        const bool japanese = local_is_japanese();
        if (error == qoPath_k_too_long) {
            qoWide_copy(reason, japanese ? u"パスが長すぎます。開けるのは 259 文字までのパスです。"
                                         : u"The path is too long: the programs open paths of up to 259 "
                                           u"characters.");
        } else {
            local_system_reason(error, reason, 300);
        }
        if (japanese) {
            append(text, path.data());
            append(text, u" は開けません。\r\n");
        } else {
            append(text, u"Can't open ");
            append(text, path.data());
            append(text, u".\r\n");
        }
        append(text, reason);
        text.push_back(0);
    } catch (...) {
        text.clear();
    }
    return text;
}

// The text is made only once the language is known: the argument and its error wait till then.
std::vector<char> g_refused_argument;
int g_refused_error = 0;

} // namespace

bool qoProgram_show_refused_argument(rzpWindow* owner) {
    // true means a refusal was waiting, even when no text could be made and no box appears; the
    // argument is cleared, so a second call returns false.
    if (g_refused_argument.empty()) return false;
    const std::vector<char16_t> text = refusal_text(g_refused_argument.data(), g_refused_error);
    g_refused_argument.clear();
    qoDebugLog_printf("the first argument was not opened: %d", g_refused_error);
    if (!text.empty()) local_message_box(owner, text.data(), u"error", qoMB_ICONWARNING);
    return true;
}

int qoProgram_main(int argc, char** argv, const qoProgramEntry& entry) {
    // The application object first: it also sets the "C" numeric locale.
    if (!rzp_qt_start(&argc, argv)) return 1;
    qoPresenterScope presenter;
    qoDialogTableScope dialogs(entry.dialogs);
    qoProgramObjects& a = *entry.objects;
    // Runs once the presenter and dialog tables are in place, before any of the program's objects
    // are made.
    entry.reset();

    a.keep = qoProgram_keep_audio(entry.caption);
    // A failed audio library has shown its own box; nothing else exists yet, so shutdown is not
    // called.
    if (!a.keep) return 1;
    qoSingleInstance instance;

    if (!qoProgram_open_folders(&a.common, &a.data, &a.temp, &a.base, entry.data_folder, entry.temp_folder)) {
        entry.shutdown();
        return 1;
    }
    qoText_set_mode(4);
    if (entry.prepare && !entry.prepare()) {
        entry.shutdown();
        return 1;
    }

    // From here on every exit calls shutdown and then releases the instance.
    const qoInstanceStart started = qoProgram_start_instance(
        &instance, a.temp, argc, argv, entry.command_path, entry.mutex_name, entry.mapping_name);
    if (started == qoINSTANCE_HANDED_OVER && !g_refused_argument.empty()) {
        // The running program was only raised: this start says why its file did not go to it.
        local_set_japanese(qoProgram_japanese(a.base));
        qoProgram_show_refused_argument(nullptr);
        entry.shutdown();
        instance.release();
        return 1;
    }
    if (started != qoINSTANCE_RUN) {
        entry.shutdown();
        instance.release();
        // Handing the start over to a running program ends with 0, any other result that is not a
        // run with 1.
        return started == qoINSTANCE_HANDED_OVER ? 0 : 1;
    }
    if (entry.settle && !entry.settle()) {
        entry.shutdown();
        instance.release();
        return 1;
    }
    if (instance.alone_reason())
        qoDebugLog_printf("single instance: runs alone: %s", instance.alone_reason());
    // a.japanese is set only for a program that takes a language setter.
    if (entry.set_language) {
        a.japanese = qoProgram_japanese(a.base);
        entry.set_language(a.japanese);
    }

    int code = 1;
    // The loop runs only after start succeeds, and 0 is returned only after the loop has returned.
    if (entry.start(entry.device, &instance)) {
        qoMainLoop_run(a.window);
        code = 0;
    }
    entry.shutdown();
    instance.release();
    return code;
}

bool qoProgram_make_player(rezonawinPlayer** player, rznaService* service, int voices, int orders,
                           rzpAudioDevice* device) {
    *player = new (std::nothrow) rezonawinPlayer();
    if (!*player) return false;
    // device selects the init overload; a failed init still leaves the player in *player for the
    // caller to drop.
    return device ? (*player)->init(service, voices, orders, device)
                  : (*player)->init(service, voices, orders);
}

bool qoProgram_stop_player(rezonawinPlayer*& player) {
    // The sound notice is stopped even without a player. The player is dropped only when
    // stop_and_wait reports it stopped; otherwise it stays in player and false is returned.
    rzSoundNotice_stop();
    if (!player) return true;
    const bool stopped = player->stop_and_wait(0.1f, 30, 3.0f);
    if (stopped) qoProgram_drop(player);
    return stopped;
}

void qoProgram_close_window(qoProgramObjects* objects) {
    if (!objects->window) return;
    // The sink is detached before the window is destroyed so no message reaches the loop's
    // procedure through it during teardown; the menu pointer is cleared with the window.
    rzp_window_set_sink(objects->window, nullptr, nullptr);
    qoMainWindow_destroy(objects->window);
    objects->window = nullptr;
    objects->menu = nullptr;
}

void qoProgram_drop_folders(qoProgramObjects* objects) {
    qoProgram_drop(objects->common);
    qoProgram_drop(objects->data);
    qoProgram_drop(objects->temp);
    qoProgram_drop(objects->base);
    qoProgram_drop(objects->keep);
    // After the four folders and the audio library are dropped, the window-rect and settings
    // folders are set to null.
    qoWindowRect_set_file2(nullptr);
    SetSettingsFolder(nullptr);
}

qowXAudio2Keep_loadlib* qoProgram_keep_audio(const char16_t* caption) {
    qowXAudio2Keep_loadlib* keep = new (std::nothrow) qowXAudio2Keep_loadlib();
    if (keep && keep->load(false)) return keep;
    // The box speaks with the program's caption, and any partly made object is deleted before null
    // is returned.
    qoMessage_box(nullptr, u"keep XAudio2 Error", caption, qoMB_ICONERROR);
    delete keep;
    return nullptr;
}

bool qoProgram_open_folders(qoFile2** common, qoFile2** data, qoFile2** temp, qoFile2** base,
                            const char16_t* data_name, const char16_t* temp_name) {
    *common = new (std::nothrow) qoFile2();
    *data = new (std::nothrow) qoFile2();
    *temp = new (std::nothrow) qoFile2();
    *base = new (std::nothrow) qoFile2();
    // All four are allocated before any is initialised; on a failed allocation the others stay in
    // their pointers.
    if (!*common || !*data || !*temp || !*base) return false;
    (*common)->init(u"data_common", false);
    (*data)->init(data_name, false);
    (*base)->init(nullptr, false);
    // The start-up boxes speak the interface's language from the first one on.
    local_set_japanese(qoProgram_japanese(*base));
    // A temp folder that cannot be used has said so: the program runs without keeping settings.
    qoTempFolder_init(*temp, temp_name);
    return true;
}

bool qoProgram_japanese(const qoFile2* base) {
    // Japanese exactly when the marker named "japanese" with extension "ico" opens in the base
    // folder; the descriptor is only closed, never read.
    qoDesc* marker = nullptr;
    const bool japanese = base->open_r(&marker, nullptr, u"japanese", u"ico");
    if (marker) marker->close_and_delete();
    return japanese;
}

qoInstanceStart qoProgram_start_instance(qoSingleInstance* instance, const qoFile2* temp, int argc,
                                         char** argv, char16_t* path, const char* mutex_name,
                                         const char* mapping_name) {
    // path and the refusal globals are reset first so a start never reports an earlier argument.
    path[0] = 0;
    g_refused_argument.clear();
    g_refused_error = 0;
    if (argc > 1 && argv[1] && argv[1][0]) {
        const int error = qoPath_from_os_argument_or_resolved(argv[1], path);
        if (error != 0) {
            // Nothing is opened in its place: the start goes on without a file and says why.
            path[0] = 0;
            try {
                // The argument is kept with its terminator so refusal_text can measure it with
                // strlen later.
                g_refused_argument.assign(argv[1], argv[1] + std::strlen(argv[1]) + 1);
            } catch (...) {
                g_refused_argument.clear();
            }
            g_refused_error = error;
            qoDebugLog_printf("the first argument cannot be opened: %d", error);
        }
    }
    return qoSingleInstance_start(instance, temp, path, mutex_name, mapping_name, WM_USER);
}

rzpWindow* qoMainLoop_create_window(qoMainLoop* loop, int client_width, int client_height) {
    rzpWindow* window = qoMainWindow_create(loop_proc, loop, client_width, client_height);
    // The procedure and the sink both carry the loop as user data; the sink is set only when the
    // window was made.
    if (window) rzp_window_set_sink(window, loop_sink, loop);
    return window;
}

void qoMainLoop_run(rzpWindow* window) {
    // Posted before the loop runs, so loop_proc handles it once the loop dispatches.
    rzpAppWindow_post_message(window, k_loop_started, 0, 0);
    rzp_run_message_loop();
}

void qoMainWindowPlace::save_later(rzpWindow* window) {
    // At most one save message is pending; the flag is set only when the post succeeded, so a
    // failed post lets the next move or size try again.
    if (save_pending_) return;
    save_pending_ = rzpAppWindow_post_message(window, k_save_message, 0, 0);
}

void qoMainWindowPlace::handle(rzpWindow* window, qowDxDraw* draw, uint32_t message, uintptr_t wparam,
                               intptr_t lparam) {
    if (message == WM_MOVE) {
        save_later(window);
    } else if (message == WM_SIZE) {
        // Minimised and other size kinds neither resize the drawing nor save the place.
        if (wparam != SIZE_RESTORED && wparam != SIZE_MAXIMIZED) return;
        if (draw)
            draw->set_windowed(0, static_cast<int>(lparam & 0xFFFF),
                               static_cast<int>((lparam >> 16) & 0xFFFF));
        save_later(window);
        rzpAppWindow_invalidate(window);
    } else if (message == k_save_message) {
        // The flag is cleared before saving so the next move posts again.
        save_pending_ = false;
        qoWindowRect_save(window, u"main.rect");
    }
}
