// composer_main: every long-lived object of the composer made in a fixed order, the message
// loop, and the objects taken down again with nothing the stream thread reads going before the
// stream has stopped.
#include "composer/app.h"

#include <cstdlib>
#include <new>
#include <string_view>

#include "composer/composer.h"
#include "composer/current.h"
#include "composer/edit.h"
#include "composer/history.h"
#include "composer/preview.h"
#include "composer/project.h"
#include "composer/ui/interface.h"
#include "composer/ui/name_glyphs.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/projector.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/woice_list.h"
#include "composer/undo.h"
#include "engine/pulse_frequency.h"
#include "engine/pulse_noise_builder.h"
#include "engine/service.h"
#include "framework/base/debug_log.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/message_presenter.h"
#include "framework/base/path.h"
#include "framework/base/text.h"
#include "framework/base/tool_io.h"
#include "framework/media/image.h"
#include "framework/media/localize.h"
#include "framework/platform/midi/midi_in.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/window_handle.h"
#include "framework/sound/listen_preview.h"
#include "framework/sound/player.h"
#include "framework/sound/xaudio2.h"
#include "framework/ui/device_config.h"
#include "framework/ui/digits.h"
#include "framework/ui/dxdraw.h"
#include "framework/ui/glyph.h"
#include "framework/ui/localize_walk.h"
#include "framework/ui/main_window.h"
#include "framework/ui/menu_template.h"
#include "framework/ui/midi_in.h"
#include "framework/ui/path_dialog.h"
#include "framework/ui/program_start.h"
#include "framework/ui/sheet_cells.h"
#include "framework/ui/single_instance.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/sound_notice.h"
#include "framework/ui/window_helpers.h"
#include "framework/ui/words.h"

// The menu table from which start loads MENU_MAIN, and the dialog table that composer_main hands
// to qoProgram_main through the entry.
extern const qoMenuTable rzmenus_composer;
extern const rzpDialogTable rzdialogs_rzkalidor;

// The one set of long-lived objects; reset and the end of shutdown overwrite it with a fresh
// ComposerApp, so every pointer in it goes back to its default.
ComposerApp g_composer;

namespace {

// The program's data folder beside it.
constexpr const char16_t* k_data_folder = u"data_rzk";

// The main window is created at 640 × 480. The 472 × 296 minimum is applied only once drawing has
// started.
constexpr int k_client_width = 640;
constexpr int k_client_height = 480;
constexpr int k_min_client_width = 472;
constexpr int k_min_client_height = 296;
// The voice and order counts given to qoProgram_make_player for the preview player.
constexpr int k_preview_voices = 32;
constexpr int k_preview_orders = 32;
// The count must equal the number of ids in k_history_ids, since set_menu receives both together.
// The placeholder id is passed to set_menu beside them.
constexpr int k_history_entries = 20;
constexpr int k_history_placeholder = 40046;

// The caption is chosen in start by a.japanese. The entry in composer_main always carries the
// English one, because the language is set only in prepare.
const char16_t* const k_caption_english = u"rezona Kalidor";
const char16_t* const k_caption_japanese = u"レゾナ・カリドール";

// The localiser is deleted through its own (final) type: its base has no virtual destructor.
class ComposerLocalize final : public qoLocalize {};

// The loop's hook and hook_user are set by composer_set_loop_hook.
qoMainLoop g_loop{MainWndProc};
// Null means the system backend. It decides which MidiInDevice constructor start uses and what
// composer_midi_backend returns.
rzpMidiInBackend* g_midi_backend = nullptr;
// Tells the main window when MIDI ports come and go, as the system's device notice would.
MidiPortWatch* g_midi_watch = nullptr;
// The first argument of the command line, the project opened at start (empty without one).
char16_t g_command_path[qoPath_buffer] = {};

// One row for each path dialog, indexed by the same DLG_ position as a.dialogs. forget_name goes
// to load_last.
struct DialogRow {
    int mode;
    const char16_t* filter; // pairs ended by an extra zero
    const char16_t* extension;
    const char16_t* key;
    const char16_t* title_english;
    const char16_t* title_japanese;
    bool forget_name;
};

// Each filter literal carries its own terminator after the last pair's, which ends the list.
const DialogRow k_dialogs[DLG_COUNT] = {
    {qoPATHDLG_OPEN, u"rzkop {*.rzkop}\0*.rzkop\0", u"rzkop", u"rzk-proj.path", u"Load Project..",
     u"プロジェクトの読み込み", false},
    {qoPATHDLG_SAVE, u"rzkop {*.rzkop}\0*.rzkop\0", u"rzkop", u"rzk-proj.path", u"Save Project..",
     u"プロジェクトの保存", false},
    {qoPATHDLG_SAVE, u"rztune {*.rztune}\0*.rztune\0", u"rztune", u"rzk-tune.path", u"Save rztune..",
     u"曲ファイルの保存", true},
    {qoPATHDLG_SAVE, u"wav {*.wav}\0*.wav\0", u"wav", u"rzk-build.path", u"output *.wav", u"WAV形式で出力",
     true},
    {qoPATHDLG_SAVE, u"wav {*.wav}\0*.wav\0", u"wav", u"rzk-wav.path", u"Export wav",
     u"WAV音源をエクスポート", true},
    {qoPATHDLG_SAVE, u"ogg {*.ogg}\0*.ogg\0", u"ogg", u"rzk-ogg.path", u"Export ogg",
     u"OGG音源をエクスポート", true},
    {qoPATHDLG_SAVE, u"rzvoice {*.rzvoice}\0*.rzvoice\0", u"rzvoice", u"rzk-rzv.path", u"Export rzvoice",
     u"rzvoice音源をエクスポート", true},
    {qoPATHDLG_SAVE, u"rznoise {*.rznoise}\0*.rznoise\0", u"rznoise", u"rzk-rzn.path", u"Export rznoise",
     u"rznoise音源をエクスポート", true},
};

// Menu ids for the recent-file entries. They are not contiguous: 40057 to 40059 are skipped.
const int k_history_ids[k_history_entries] = {40047, 40048, 40049, 40050, 40051, 40052, 40053,
                                              40054, 40055, 40056, 40060, 40061, 40062, 40063,
                                              40064, 40065, 40066, 40067, 40068, 40069};

// Palette words are bytes red, green, blue, alpha in memory.
uint32_t palette_colour(int index) {
    // Opaque white is returned unchanged unless a palette exists and get_color writes the entry,
    // as when colors.png did not open in start.
    uint32_t colour = 0xFFFFFFFFu;
    if (g_composer.colors && g_composer.colors->get_palette())
        g_composer.colors->get_palette()->get_color(index, &colour);
    return colour;
}

// A sheet of the program's data folder on its surface. Sheets the cell table does not list
// yet are left to the views that will bring them.
// *failed_sheet: the first sheet that did not load.
void load_sheet(const char* file, const char16_t* name, int surface, bool* image_failed,
                const char16_t** failed_sheet) {
    // The whole cell table is scanned, matching only rows whose folder is data_rzk and whose file
    // equals the given name.
    bool listed = false;
    for (int i = 0; i < qoSheetId_count; ++i) {
        const qoSheet& s = qoSheets[i];
        if (s.folder && s.file && std::string_view(s.folder) == "data_rzk" &&
            std::string_view(s.file) == file)
            listed = true;
    }
    // An unlisted sheet returns without touching either flag, so it can never abort the start.
    if (!listed) return;
    // A load that succeeds leaves the flags alone.
    if (g_composer.draw->load_surface(u"img", name, surface)) return;
    *image_failed = true;
    // Only the first failing sheet's name is kept, so the box shown later names that one.
    if (!*failed_sheet) *failed_sheet = name;
}

void localize_menu_words() {
    qoDesc* desc = nullptr;
    // When the localised word file does not open, the menu keeps the words that local_apply_menu
    // gave it.
    if (!g_composer.data->open_localized_r(&desc, u"words-menu-main", u"txt")) return;
    qoLocalizeWindow words;
    localize_menu(&words, g_composer.menu, desc, true);
    // A missing key is logged by name. A localiser with no table is logged without one.
    if (words.get_missing_key())
        qoDebugLog_put_wide("inv-menu-local:", words.get_missing_key());
    else if (!words.get_table())
        qoDebugLog_printf("inv-menu-local:");
    desc->close_and_delete();
}

// Objects a stream that would not stop may still read: kept reachable until the process ends.
struct Abandoned {
    rezonawinPlayer* player = nullptr;
    rezonawinWoice* listen = nullptr;
    rznaService* service = nullptr;
};
Abandoned g_abandoned[4];
int g_abandoned_count = 0;

// The shutdown sequence; every object only when it exists.
void shutdown() {
    ComposerApp& a = g_composer;
    // The stop result gates dropping listen and the service, both of which the stream thread may
    // still read. When the stop fails they are kept in g_abandoned instead.
    const bool stopped = qoProgram_stop_player(a.player);
    // The interface goes first, before the dialogs, clipboard and the objects it was built on.
    if_Interface_Release();
    qoDebugLog_printf("released interface");
    Clipboard_Release();
    for (int i = 0; i < DLG_COUNT; ++i)
        qoProgram_drop(a.dialogs[i]);
    if (stopped) qoProgram_drop(a.listen);
    qoProgram_drop(a.frequency);
    qoProgram_drop(a.title_mark);
    if (stopped) {
        // The sampled callback is unhooked before the service is freed.
        if (a.service) a.service->set_sampled_callback(nullptr, nullptr);
        qoProgram_drop(a.service);
    }
    qoProgram_drop(a.noise_builder);
    qoProgram_drop(a.config);
    qoProgram_drop(g_midi_watch);
    qoProgram_drop(a.midi);
    Undo_Release();
    qoDebugLog_printf("released undo event");
    // The window is closed after undo and MIDI but before the drawer, whose target start took from
    // this window.
    qoProgram_close_window(&a);
    qoProgram_drop(a.draw);
    qoProgram_drop(a.history);
    qoProgram_drop(a.colors);
    Localize_Release();
    qoDebugLog_printf("released japanese table");
    qoDebugLog_printf("*OK*");
    qoDebugLog_release();
    // The delete goes through the derived type because it was made as a ComposerLocalize in
    // prepare and the base has no virtual destructor.
    delete static_cast<ComposerLocalize*>(a.localizer);
    a.localizer = nullptr;
    qoProgram_drop_folders(&a);
    Woice_SetSettingsFolder(nullptr);
    // What a stream that would not stop still reads stays for the end of the process.
    if (!stopped && g_abandoned_count < 4) g_abandoned[g_abandoned_count++] = {a.player, a.listen, a.service};
    // After this every pointer in g_composer is cleared. Kept objects stay reachable only through
    // g_abandoned.
    a = ComposerApp{};
}

// The start-up after the single-instance check; false ends in the shutdown with 1.
bool start(rzpAudioDevice* device, qoSingleInstance* instance) {
    ComposerApp& a = g_composer;
    // a.japanese was set in prepare, which runs before this.
    a.caption = a.japanese ? k_caption_japanese : k_caption_english;
    Main_SetCaption(a.caption);

    a.window = qoMainLoop_create_window(&g_loop, k_client_width, k_client_height);
    if (!a.window) return false;
    // The menu must exist before the single-instance object is created and before the history,
    // which uses its first submenu.
    a.menu = qoMenu_load(a.window, &rzmenus_composer, "MENU_MAIN");
    if (!a.menu) return false;
    local_apply_menu(a.menu);
    // These names match the mutex and mapping names in composer_main's entry.
    if (!instance->create("rzkalidor", "map_rzkalidor", a.window)) return false;

    a.history = new (std::nothrow) qohis();
    // The recent-file list lives in the second submenu of the first (File) menu, up to
    // k_history_entries items.
    rzpMenu* file_menu = rzp_menu_get_sub(a.menu, 0);
    if (!a.history || !a.history->set_menu(rzp_menu_get_sub(file_menu, 1), "his-rzk", k_history_entries,
                                           k_history_ids, k_history_placeholder, a.temp))
        return false;
    a.history->load();

    localize_menu_words();
    qoWindowRect_load(a.window, u"main.rect", true, true);

    // The drawer renders into the window's own draw target, so the window must exist first.
    a.draw = new (std::nothrow) qowDxDraw(a.data);
    if (!a.draw || !a.draw->init(rzpAppWindow_draw_target(a.window))) {
        error_box_a(nullptr, "dxdraw.");
        return false;
    }
    a.min_client_width = k_min_client_width;
    a.min_client_height = k_min_client_height;
    rzpAppWindow_set_min_client_size(a.window, k_min_client_width, k_min_client_height);
    rzpAppWindow_show(a.window);
    if (!splash_put_logo(a.window, a.draw, 1, 2.0f)) {
        error_box_a(nullptr, "error: splash.");
        return false;
    }

    // When a test backend is set, it feeds the MIDI input. Otherwise the default constructor is
    // used.
    a.midi =
        g_midi_backend ? new (std::nothrow) MidiInDevice(g_midi_backend) : new (std::nothrow) MidiInDevice();
    a.colors = new (std::nothrow) qoImage();
    if (!a.midi || !a.colors) return false;
    {
        qoDesc* desc = nullptr;
        // colors.png is optional. If it does not open, the drawer keeps its default palette and
        // palette_colour returns white. If it opens but does not read, the start fails.
        if (a.common->open_r(&desc, u"img", u"colors", u"png")) {
            const bool read = a.colors->read_png(desc, 0, 0, nullptr) && a.colors->get_palette();
            desc->close_and_delete();
            if (!read) {
                error_box_a(nullptr, "color:default");
                return false;
            }
            a.draw->set_palette(a.colors->get_palette());
        }
    }

    // Every sheet is tried before any failure is reported, so failed_sheet names the first that
    // failed.
    bool image_failed = false;
    const char16_t* failed_sheet = nullptr;
    load_sheet("fields.png", u"fields", 3, &image_failed, &failed_sheet);
    load_sheet("dialogs.png", u"dialogs", 22, &image_failed, &failed_sheet);
    load_sheet("menus.png", u"menus", 4, &image_failed, &failed_sheet);
    load_sheet("tables.png", u"tables", 52, &image_failed, &failed_sheet);

    bool names_image_failed = false;
    // An image failure in the name glyphs joins the sheet failures. Any other failure is reported
    // as a missing font and ends the start.
    const bool names =
        if_Names_CreateSurfaces(a.draw, if_names_default_face, palette_colour(107), &names_image_failed);
    if (names_image_failed) image_failed = true;
    if (!names && !names_image_failed) {
        error_box_a(nullptr, "glyph:ms gothic");
        return false;
    }
    bool label_image_failed = false;
    const bool label =
        if_NameLabel_CreateSurface(a.draw, if_names_default_face, palette_colour(11), &label_image_failed);
    if (label_image_failed) image_failed = true;
    if (!label && !label_image_failed) {
        error_box_a(nullptr, "glyph:ms gothic");
        return false;
    }
    // One box names the data folder and the first failed sheet, then the start ends.
    if (image_failed) {
        local_load_img_box(a.data, k_data_folder, failed_sheet);
        return false;
    }
    // The digit sprites come from surface 22, where the dialogs sheet was loaded.
    digits_bind(a.draw, 22);

    // The service, frequency table and noise builder share the io_ callbacks. Each must both
    // allocate and init, or the start ends.
    a.service = new (std::nothrow) rznaService(io_read, io_write, io_seek, io_pos);
    if (!a.service || a.service->init_for_edit(k_composer_event_pool) != 0) return false;
    a.frequency = new (std::nothrow) rznaPulse_Frequency(io_read, io_write, io_seek, io_pos);
    if (!a.frequency || !a.frequency->init()) return false;
    a.noise_builder = new (std::nothrow) rznaPulse_NoiseBuilder(io_read, io_write, io_seek, io_pos);
    if (!a.noise_builder || !a.noise_builder->init()) return false;
    a.service->clear();

    a.title_mark = new (std::nothrow) qoTitleMark();
    if (!a.title_mark) return false;
    a.title_mark->set_window(a.window);

    // Stream, font and MIDI settings are read from the temp folder. The constructor supplies the
    // defaults: 44100, 2 and 0.1.
    rzDeviceConfig config(a.temp, 44100, 2, 0.1f);
    config.load_all();
    // The callback is set before the player exists and the stream starts, so sampled notices reach
    // the window from the first buffer.
    a.service->set_sampled_callback(if_Player_OnSampled, a.window);

    // The listen voice needs the player, and the stream starts only after both exist. Each failure
    // shows a warning box and ends the start.
    if (!qoProgram_make_player(&a.player, a.service, k_preview_voices, k_preview_orders, device)) {
        local_message_box(nullptr, u"Streaming Init", u"error", qoMB_ICONWARNING);
        return false;
    }
    a.listen = new (std::nothrow) rezonawinWoice();
    if (!a.listen || !a.listen->init(a.player)) {
        local_message_box(nullptr, u"rezona tool lib", u"error", qoMB_ICONWARNING);
        return false;
    }
    if (!a.player->start_stream(config.stream.ch_num, config.stream.sps, config.stream.buffer_sec)) {
        local_message_box(nullptr, u"Streaming Init", u"error", qoMB_ICONWARNING);
        return false;
    }
    // Sound notices start once the stream is running.
    rzSoundNotice_start(qoMainWindow_message_target(a.window), a.player, a.title_mark);

    for (int i = 0; i < DLG_COUNT; ++i) {
        const DialogRow& r = k_dialogs[i];
        a.dialogs[i] = new (std::nothrow) qoPathDialog();
        // Each dialog takes its title by language and then restores its last path. Rows with
        // forget_name set pass true to load_last.
        if (!a.dialogs[i] || !a.dialogs[i]->init(r.mode, a.temp, r.filter, r.extension, r.key,
                                                 a.japanese ? r.title_japanese : r.title_english, nullptr))
            return false;
        a.dialogs[i]->load_last(r.forget_name);
    }

    // Listen previews are rendered at the stream's rate, which the loaded config gives.
    a.listen->set_output_sps(config.stream.sps);
    const char16_t* face = if_Names_Face(config.font.name);
    if_NameLabel_Redraw(face);
    if_UnitName_RenderAll(face);
    if_WoiceName_RenderAll(face);
    KeyHear_Init();
    KeyHear_SetOption(config.midi.use_velocity != 0, config.midi.key_tuning);
    // A MIDI port that does not open is not fatal. Input simply does not start.
    if (a.midi->open(config.midi.device_name, qoMainWindow_message_target(a.window), nullptr))
        a.midi->start();
    // The port watch is optional. If allocation fails the program runs without it.
    g_midi_watch =
        new (std::nothrow) MidiPortWatch(composer_midi_backend(), qoMainWindow_message_target(a.window));
    if (g_midi_watch) g_midi_watch->start();

    // Undo, the interface and the clipboard come after the player, MIDI and dialogs. A failure
    // here still ends in the shutdown.
    if (!Undo_Init(rznaService::k_unit_max)) return false;
    if (!if_Interface_Initialize(a.window, a.colors->get_palette(), a.temp)) return false;
    if (!Clipboard_Init(k_composer_event_pool)) return false;

    // A file that does not open leaves the song as it was, here the empty one, whose views
    // still start as after a load; so does a command-line path that cannot be opened, never
    // the song the composer held last in its place. The empty song has no file: a save asks
    // for one rather than writing the song held last.
    if (qoProgram_show_refused_argument(a.window) ||
        !LoadProject(a.window, g_command_path, nullptr, nullptr)) {
        // The save dialog's name is cleared, so a later save asks for a file.
        if (a.dialogs[DLG_PROJECT_SAVE]) a.dialogs[DLG_PROJECT_SAVE]->clear_name();
        Project_ResetViews();
    }

    // The splash stays up briefly before the first full redraw.
    splash_wait(500);
    rzpAppWindow_invalidate(a.window);
    return true;
}

void reset() {
    // A fresh ComposerApp puts every member back to its default before a run.
    g_composer = ComposerApp{};
}

// The log, the settings folders and the language come before the single-instance start here;
// false ends in the shutdown.
bool prepare() {
    ComposerApp& a = g_composer;
    // The log opens first, so the messages that follow land in it.
    qoDebugLog_init(u"temp_rzk", u"debuglog");
    // The same temp folder serves voices, window rectangles and settings.
    Woice_SetSettingsFolder(a.temp);
    qoWindowRect_set_file2(a.temp);
    SetSettingsFolder(a.temp);
    qoDebugLog_printf("version %d.", Version_Get(nullptr, nullptr, nullptr, nullptr));

    // The localiser is allocated as the final derived type. shutdown deletes it through that same
    // type.
    a.localizer = new (std::nothrow) ComposerLocalize();
    if (!a.localizer || !a.localizer->init(u"localize")) return false;
    // The language comes from the base folder. It sets the global localisation, the localiser and
    // the data folder's lookups alike.
    a.japanese = qoProgram_japanese(a.base);
    Localize_SetLanguage(a.japanese);
    a.localizer->set_language(a.japanese ? 1 : 0);
    a.data->set_localize(a.localizer);
    return true;
}

} // namespace

rzpMidiInBackend* composer_midi_backend() {
    // Returns the backend set by composer_set_midi_backend, or the system one when none is set.
    return g_midi_backend ? g_midi_backend : rzp_midi_system_backend();
}

void composer_set_midi_backend(rzpMidiInBackend* backend) {
    g_midi_backend = backend;
}

void composer_set_loop_hook(ComposerLoopHook hook, void* user) {
    // The hook and its user pointer are stored in the loop together.
    g_loop.hook = hook;
    g_loop.hook_user = user;
}

int composer_main(int argc, char** argv, rzpAudioDevice* device) {
    // The entry holds the callbacks qoProgram_main runs: reset, then prepare before the
    // single-instance check, then start, and shutdown at the end. It also holds the names and
    // folders shared with them.
    qoProgramEntry entry;
    entry.objects = &g_composer;
    entry.dialogs = &rzdialogs_rzkalidor;
    entry.caption = k_caption_english;
    entry.data_folder = k_data_folder;
    entry.temp_folder = u"temp_rzk";
    entry.mutex_name = "rzkalidor";
    entry.mapping_name = "map_rzkalidor";
    entry.command_path = g_command_path;
    entry.device = device;
    entry.reset = reset;
    entry.prepare = prepare;
    entry.start = start;
    entry.shutdown = shutdown;
    return qoProgram_main(argc, argv, entry);
}
