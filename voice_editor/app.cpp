// voice_editor_main: every long-lived object of the voice editor made in a fixed order, the
// message loop, and the objects taken down again with nothing the stream thread reads going
// before the stream has stopped.
#include "voice_editor/app.h"

#include <new>

#include "engine/pulse_frequency.h"
#include "engine/service.h"
#include "framework/base/debug_log.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/message_presenter.h"
#include "framework/base/text.h"
#include "framework/base/tool_io.h"
#include "framework/platform/audio/audio_device.h"
#include "framework/platform/midi/midi_in.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/window_ops.h"
#include "framework/sound/listen_preview.h"
#include "framework/sound/player.h"
#include "framework/sound/xaudio2.h"
#include "framework/ui/device_config.h"
#include "framework/ui/digits.h"
#include "framework/ui/dxdraw.h"
#include "framework/ui/input_state.h"
#include "framework/ui/main_window.h"
#include "framework/ui/menu_template.h"
#include "framework/ui/midi_in.h"
#include "framework/ui/path_dialog.h"
#include "framework/ui/program_start.h"
#include "framework/ui/single_instance.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/sound_notice.h"
#include "framework/ui/window_helpers.h"
#include "framework/ui/words.h"
#include "voice_editor/document/velocity.h"
#include "voice_editor/document/woice_edit.h"
#include "voice_editor/ui/key_hear.h"
#include "voice_editor/ui/mouse_state.h"
#include "voice_editor/ui/panel_set.h"
#include "voice_editor/voice_editor.h"

// The menu table start loads as "MENU_MAIN", and the dialog table voice_editor_main hands to
// qoProgram_main through the entry.
extern const qoMenuTable rzmenus_voice_editor;
extern const rzpDialogTable rzdialogs_rzvoice;

// Every long-lived object of the editor, reached by all modules through app.h; both reset and
// shutdown assign a fresh VoiceApp, so each pointer is null again before another start.
VoiceApp g_voice;

namespace {

// The program's data folder beside it.
constexpr const char16_t* k_data_folder = u"data_rzv";

// The voice and order counts the player is made with in start.
constexpr int k_preview_voices = 16;
constexpr int k_preview_orders = 16;
// The parts sheet is loaded into surface 2 and digits_bind draws from it; the blank surfaces take
// 3 to 8, so none of them overwrites it.
constexpr int k_parts_surface = 2;

// The English caption goes into the entry before the language is known; start picks one of the two
// by a.japanese.
const char16_t* const k_caption = u"rezona Voice";
const char16_t* const k_caption_japanese = u"レゾナ・ボイス";

// The main loop runs MainWndProc; voice_editor_set_loop_hook fills in its hook and hook_user.
qoMainLoop g_loop{MainWndProc};
// Null means the system's MIDI back end; see voice_editor_midi_backend.
rzpMidiInBackend* g_midi_backend = nullptr;

// Objects a stream that would not stop may still read: kept reachable until the process ends.
struct Abandoned {
    // Copied from g_voice before it is reset; nothing deletes them afterwards.
    rezonawinPlayer* player = nullptr;
    rezonawinWoice* listen = nullptr;
    rznaService* service = nullptr;
    WoiceEdit* document = nullptr;
};
// Each shutdown whose stream did not stop fills one row; once all four are used, a further one
// records nothing, though g_voice is still reset.
Abandoned g_abandoned[4];
int g_abandoned_count = 0;

// The shutdown sequence; every object only when it exists.
void shutdown() {
    VoiceApp& a = g_voice;
    // Saved first, while Velocity still has its folder; it is cleared near the end.
    Velocity_Save();
    // The result decides whether the objects the stream thread reads may be dropped.
    const bool stopped = qoProgram_stop_player(a.player);
    // The panels go first because start gave them the draw, document, focus, title mark and
    // frequency objects, all dropped later.
    qoProgram_drop(a.panels);
    qoProgram_drop(a.config);
    qoProgram_drop(a.mouse);
    qoProgram_drop(a.title_mark);
    qoProgram_drop(a.text_dialog);
    qoProgram_drop(a.voice_dialog);
    qoProgram_drop(a.frequency);
    // The port watch goes before the device it was started after.
    qoProgram_drop(a.midi_watch);
    qoProgram_drop(a.midi);
    if (stopped) {
        qoProgram_drop(a.listen);
        qoProgram_drop(a.service);
        qoProgram_drop(a.document);
    } else if (g_abandoned_count < 4) {
        // The player, the listen preview, the service and the document's woice stay for the
        // stream thread that may still read them.
        g_abandoned[g_abandoned_count++] = {a.player, a.listen, a.service, a.document};
    }
    // The focus outlives the panels that were given it.
    qoProgram_drop(a.focus);
    // The window closes before the drawing object, whose init took the window's draw target.
    qoProgram_close_window(&a);
    qoProgram_drop(a.draw);
    // The end line is written before the words and the log are released.
    qoDebugLog_printf("rezona Voice End ------");
    Localize_Release();
    qoDebugLog_release();
    // The folders go last: settle pointed the settings, the velocity file and the window rect at
    // a.temp.
    qoProgram_drop_folders(&a);
    // Forgets the pointer into the dropped temp folder.
    Velocity_SetFolder(nullptr);
    // This also nulls any abandoned pointers, which then live on only in g_abandoned.
    a = VoiceApp{};
}

// The width stays; the height may grow down to the work area's bottom.
void set_size_limits(rzpWindow* window) {
    // The minimum is the starting client size, 656 × 464.
    rzpAppWindow_set_min_client_size(window, Voice_k_client_width, Voice_k_client_height);
    rzpRect work{};
    // Example: a work area whose bottom is 1040 gives a maximum height of 1040; an unreadable one,
    // or one no taller than 464, passes 0 instead.
    const int tallest = rzp_screen_work_area(&work) && work.bottom > Voice_k_client_height ? work.bottom : 0;
    rzpAppWindow_set_max_client_size(window, Voice_k_client_width, tallest);
}

// The seven surfaces: the sheet and the maps' blank surfaces, every one attempted.
// *sheet_failed: the sheet itself did not load (else a blank surface could not be made).
bool load_surfaces(qowDxDraw* draw, bool* sheet_failed) {
    // Surface index and size of each blank surface.
    struct Blank {
        int index, width, height;
    };
    static const Blank blanks[] = {{5, 64, 64},  {6, 64, 64},  {3, 512, 256},
                                   {7, 148, 64}, {8, 148, 64}, {4, 512, 256}};
    // The sheet's failure is noted, but the blanks are still attempted, so one call reports every
    // failure.
    bool ok = draw->load_surface(u"img", u"parts", k_parts_surface) != 0;
    *sheet_failed = !ok;
    for (const Blank& b : blanks)
        if (!draw->create_blank_surface(b.width, b.height, 0, b.index)) ok = false;
    return ok;
}

// The device starts only when it opened; a failed open is silent and does not stop start-up.
void open_midi(rzpWindow* window, const rzDeviceConfig& config) {
    if (g_voice.midi &&
        g_voice.midi->open(config.midi.device_name, qoMainWindow_message_target(window), nullptr))
        g_voice.midi->start();
}

// The start-up after the log has started; false ends in the shutdown with 1.
bool start(rzpAudioDevice* device, qoSingleInstance* instance) {
    VoiceApp& a = g_voice;
    // a.japanese is set by the language step, which comes before start.
    a.caption = a.japanese ? k_caption_japanese : k_caption;
    Main_SetCaption(a.caption);

    a.window = qoMainLoop_create_window(&g_loop, Voice_k_client_width, Voice_k_client_height);
    if (!a.window) return false;
    a.menu = qoMenu_load(a.window, &rzmenus_voice_editor, "MENU_MAIN");
    if (!a.menu) return false;
    local_apply_menu(a.menu);
    set_size_limits(a.window);
    qoMainWindow_set_icon(a.window, a.data);

    // The same mutex and mapping names as the entry's, so the single-instance check and this
    // instance agree.
    if (!instance->create("rzvoice", "map_rzvoice", a.window)) return false;
    // The stored rect is applied before the window is shown at the splash.
    qoWindowRect_load(a.window, u"main.rect", true, true);

    // nothrow: a failed allocation gives null, which gets the same box as a failed init.
    a.draw = new (std::nothrow) qowDxDraw(a.data);
    if (!a.draw || !a.draw->init(rzpAppWindow_draw_target(a.window))) {
        error_box_a(nullptr, "dxdraw.");
        return false;
    }
    a.focus = new (std::nothrow) rzuiPointFocus();
    a.document = new (std::nothrow) WoiceEdit();
    // A failure here returns without a box.
    if (!a.focus || !a.document) return false;
    rzpAppWindow_show(a.window);
    // The splash draws through the drawing object into a shown window, so it comes after both.
    if (!splash_put_logo(a.window, a.draw, 1, 2.0f)) {
        error_box_a(nullptr, "error: splash.");
        return false;
    }
    // The tests' back end when one was set; otherwise the device's default constructor.
    a.midi =
        g_midi_backend ? new (std::nothrow) MidiInDevice(g_midi_backend) : new (std::nothrow) MidiInDevice();
    if (!a.midi) return false;

    // The service counts as ready only when init returns 0.
    a.service = new (std::nothrow) rznaService(io_read, io_write, io_seek, io_pos);
    if (!a.service || a.service->init() != 0) {
        error_box_a(nullptr, "rezona.");
        return false;
    }
    a.frequency = new (std::nothrow) rznaPulse_Frequency(io_read, io_write, io_seek, io_pos);
    if (!a.frequency || !a.frequency->init()) {
        message_box(nullptr, u"init frequency.", u"error", qoMB_OK);
        return false;
    }

    // Defaults of 44100 Hz, 2 channels and a 0.03 s buffer, then whatever load_all finds stored in
    // the temp folder.
    rzDeviceConfig config(a.temp, 44100, 2, 0.03f);
    config.load_all();
    // The player needs the service and must exist before the document's init, which takes it.
    if (!qoProgram_make_player(&a.player, a.service, k_preview_voices, k_preview_orders, device)) {
        local_message_box(nullptr, u"Streaming Init", u"error", qoMB_ICONWARNING);
        return false;
    }
    if (!a.document->init(a.player)) {
        message_box(nullptr, u"initialize voice", u"error", qoMB_OK);
        return false;
    }
    // Reads rzv-velo.bin from the folder settle set.
    Velocity_Load();
    // Prepared at the rate the stream is about to start with, not the player's default.
    if (!a.document->ready_tone(config.stream.sps)) {
        local_message_box(nullptr, u"ready voice streaming", u"error", qoMB_ICONWARNING);
        return false;
    }
    // The stream starts with the loaded channels, rate and buffer, the same rate ready_tone just
    // used.
    if (!a.player->start_stream(config.stream.ch_num, config.stream.sps, config.stream.buffer_sec)) {
        message_box(nullptr, u"stream start", u"error", qoMB_ICONWARNING);
        return false;
    }
    qoDebugLog_printf("stream %s %d Hz.", a.player->get_device_name(), config.stream.sps);
    // The listen preview is made only once the stream runs.
    a.listen = new (std::nothrow) rezonawinWoice();
    if (!a.listen || !a.listen->init(a.player)) {
        local_message_box(nullptr, u"rezona tool lib", u"error", qoMB_ICONWARNING);
        return false;
    }

    a.voice_dialog = new (std::nothrow) qoPathDialog();
    a.text_dialog = new (std::nothrow) qoPathDialog();
    if (!a.voice_dialog || !a.text_dialog) return false;
    // The filter is label and pattern pairs separated by \0; the literal's own terminator ends the
    // list.
    if (!a.voice_dialog->init(qoPATHDLG_SAVE, a.temp, u"rzvoice {*.rzvoice}\0*.rzvoice\0", u"rzvoice",
                              u"rzv-rzv.path", a.japanese ? u"rzvoice を保存する" : u"Save rzvoice", nullptr))
        return false;
    // Restores the last path from the file named in init.
    a.voice_dialog->load_last(true);
    if (!a.text_dialog->init(qoPATHDLG_SAVE, a.temp, u"text[*.txt}\0*.txt\0", u"txt", u"rzv-txt.path",
                             a.japanese ? u"テキスト形式で出力する" : u"Output txt", nullptr))
        return false;
    a.text_dialog->load_last(true);

    a.title_mark = new (std::nothrow) qoTitleMark();
    a.mouse = new (std::nothrow) MouseState(a.window);
    a.panels = new (std::nothrow) rzuiPanelSet();
    if (!a.title_mark || !a.mouse || !a.panels) return false;
    a.title_mark->set_window(a.window);
    // Sound notices report to the main window through the player and the title mark.
    rzSoundNotice_start(qoMainWindow_message_target(a.window), a.player, a.title_mark);
    // The panel set is given these five objects; shutdown drops it before any of them.
    rzuiPanelEnv env;
    env.draw = a.draw;
    env.document = a.document;
    env.focus = a.focus;
    env.title = a.title_mark;
    env.frequency = a.frequency;
    // A failed create only shows a box; start goes on.
    if (!a.panels->create(env)) message_box(a.window, u"interface error", a.caption, qoMB_OK);

    bool sheet_failed = false;
    if (!load_surfaces(a.draw, &sheet_failed)) {
        // The box names "parts" only when the sheet itself failed, and nothing when only a blank
        // surface failed.
        local_load_img_box(a.data, k_data_folder, sheet_failed ? u"parts" : nullptr);
        return false;
    }
    digits_bind(a.draw, k_parts_surface);

    KeyHear_Init();
    // Velocity switch and key tuning from the loaded MIDI settings.
    KeyHear_SetOption(config.midi.use_velocity != 0, config.midi.key_tuning);
    open_midi(a.window, config);
    // Unlike the device, the watch always gets a back end, the tests' or the system's; failing to
    // make it is tolerated.
    a.midi_watch =
        new (std::nothrow) MidiPortWatch(voice_editor_midi_backend(), qoMainWindow_message_target(a.window));
    if (a.midi_watch) a.midi_watch->start();

    splash_wait(500);
    rzpAppWindow_invalidate(a.window);
    // The command-line file opens only when no argument was refused; the path is then cleared, so
    // it is used once.
    if (!qoProgram_show_refused_argument(a.window) && a.command_path[0])
        Main_OpenArgument(a.window, a.command_path);
    a.command_path[0] = 0;
    qoDebugLog_printf("main loop.");
    return true;
}

void reset() {
    // Run before each start; the input record is cleared with the objects.
    g_voice = VoiceApp{};
    input_reset();
}

// The steps between the single-instance start and the language.
bool settle() {
    VoiceApp& a = g_voice;
    // Everything that keeps a file points at the temp folder from here on.
    SetSettingsFolder(a.temp);
    Velocity_SetFolder(a.temp);
    qoWindowRect_set_file2(a.temp);
    qoDebugLog_init(u"temp_rzv", u"debuglog");
    int year = 0, month = 0, day = 0;
    // The build date goes into the start line as v year/month/day.
    BuildDate_Get(&year, &month, &day);
    qoDebugLog_printf("rezona Voice Start ------[v%04d/%02d/%02d-2]", year, month, day);
    return true;
}

} // namespace

void voice_editor_set_loop_hook(VoiceLoopHook hook, void* user) {
    // Stored with its user pointer in the loop.
    g_loop.hook = hook;
    g_loop.hook_user = user;
}

void voice_editor_set_midi_backend(rzpMidiInBackend* backend) {
    g_midi_backend = backend;
}

rzpMidiInBackend* voice_editor_midi_backend() {
    // A null test back end falls back to the system's.
    return g_midi_backend ? g_midi_backend : rzp_midi_system_backend();
}

// Hands the objects, the names and the steps to qoProgram_main, which runs reset, settle,
// set_language, start, the loop and shutdown and returns the exit status.
int voice_editor_main(int argc, char** argv, rzpAudioDevice* device) {
    qoProgramEntry entry;
    entry.objects = &g_voice;
    entry.dialogs = &rzdialogs_rzvoice;
    entry.caption = k_caption;
    entry.data_folder = k_data_folder;
    // The same name as the debug log's folder in settle.
    entry.temp_folder = u"temp_rzv";
    // These two must match the names start passes to instance->create.
    entry.mutex_name = "rzvoice";
    entry.mapping_name = "map_rzvoice";
    entry.command_path = g_voice.command_path;
    entry.device = device;
    entry.reset = reset;
    entry.settle = settle;
    entry.set_language = Localize_SetLanguage;
    entry.start = start;
    entry.shutdown = shutdown;
    return qoProgram_main(argc, argv, entry);
}
