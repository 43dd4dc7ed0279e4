// noise_designer_main: every long-lived object of the noise designer made in a fixed order, the
// message loop, and the objects taken down again with nothing the stream thread reads going
// before the stream has stopped.
#include "noise_designer/app.h"

#include <new>

#include "engine/pulse_noise_builder.h"
#include "engine/service.h"
#include "framework/base/debug_log.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/message_presenter.h"
#include "framework/base/path.h"
#include "framework/base/text.h"
#include "framework/base/tool_io.h"
#include "framework/platform/audio/audio_device.h"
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
#include "framework/ui/path_dialog.h"
#include "framework/ui/program_start.h"
#include "framework/ui/single_instance.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/sound_notice.h"
#include "framework/ui/window_helpers.h"
#include "framework/ui/words.h"
#include "noise_designer/design.h"
#include "noise_designer/noise_designer.h"
#include "noise_designer/sound.h"
#include "noise_designer/wave_view.h"

extern const qoMenuTable rzmenus_noise_designer;
extern const rzpDialogTable rzdialogs_noise_designer;

// The one set of long-lived objects: reset replaces it with a default NoiseApp, and shutdown does
// the same after releasing what it may, so a later start begins with null pointers.
NoiseApp g_noise;

namespace {

// The program's data folder beside it.
constexpr const char16_t* k_data_folder = u"data_rzn";

// The minimum client size; set_size_limits also uses the height as the maximum, so only the width
// can grow.
constexpr int k_client_width = 441;
constexpr int k_client_height = 296;
constexpr int k_preview_voices = 16;
constexpr int k_preview_orders = 16;
// The surface slot that start loads the "parts" image into and that digits_bind draws from; both
// must use the same slot.
constexpr int k_parts_surface = 2;

const char16_t* const k_caption = u"rezona Noise";
const char16_t* const k_caption_japanese = u"レゾナ・ノイズ";

// The message loop runs MainWndProc; noise_designer_set_loop_hook stores its hook here.
qoMainLoop g_loop{MainWndProc};

// Objects a stream that would not stop may still read: kept reachable until the process ends.
struct Abandoned {
    rezonawinPlayer* player = nullptr;
    rezonawinWoice* listen = nullptr;
    rznaService* service = nullptr;
    rznaPulse_NoiseBuilder* builder = nullptr;
};
// Holds at most four such sets; once all four slots are used, a later unstopped shutdown records
// nothing and still drops none of these objects.
Abandoned g_abandoned[4];
int g_abandoned_count = 0;

// The shutdown sequence; every object only when it exists.
void shutdown() {
    NoiseApp& a = g_noise;
    // The player is stopped first, because its result decides below whether the objects the stream
    // reads may be freed.
    const bool stopped = qoProgram_stop_player(a.player);
    // These objects are dropped whether or not the stream stopped.
    NoiseDesign_Destroy();
    History_Destroy();
    WaveView_Release();
    qoProgram_drop(a.design_dialog);
    qoProgram_drop(a.wav_dialog);
    qoProgram_drop(a.config);
    qoProgram_close_window(&a);
    qoProgram_drop(a.draw);
    // listen, service and builder, and the sound's resources, are released only once the stream
    // has stopped.
    if (stopped) {
        qoProgram_drop(a.listen);
        qoProgram_drop(a.service);
        qoProgram_drop(a.builder);
        Sound_Release();
    } else {
        // What a stream that would not stop still reads stays for the end of the process,
        // the current sound's woices with it.
        if (g_abandoned_count < 4)
            g_abandoned[g_abandoned_count++] = {a.player, a.listen, a.service, a.builder};
        Sound_Abandon();
    }
    // Whichever branch ran, the folders are cleared last and g_noise is reset; any abandoned
    // pointers were copied out beforehand.
    Localize_Release();
    qoDebugLog_release();
    qoProgram_drop_folders(&a);
    Loop_SetFolder(nullptr);
    NoiseDesign_SetFolder(nullptr);
    a = NoiseApp{};
}

// Only the width may grow, up to the work area's right edge.
void set_size_limits(rzpWindow* window) {
    rzpAppWindow_set_min_client_size(window, k_client_width, k_client_height);
    rzpRect work{};
    // With the work area known and its right edge past 441, for example at 1920, the client can
    // grow to 1920 × 296; otherwise 0 is passed as the widest.
    const int widest = rzp_screen_work_area(&work) && work.right > k_client_width ? work.right : 0;
    rzpAppWindow_set_max_client_size(window, widest, k_client_height);
}

// The start-up after the log has started; false ends in the shutdown with 1.
bool start(rzpAudioDevice* device, qoSingleInstance* instance) {
    NoiseApp& a = g_noise;
    a.caption = a.japanese ? k_caption_japanese : k_caption;
    Main_SetCaption(a.caption);

    a.window = qoMainLoop_create_window(&g_loop, k_client_width, k_client_height);
    if (!a.window) return false;
    a.menu = qoMenu_load(a.window, &rzmenus_noise_designer, "MENU_MAIN");
    if (!a.menu) return false;
    local_apply_menu(a.menu);
    // The check mark on menu item 40026 follows the value Loop_Get returns.
    rzp_menu_check(a.menu, 40026, Loop_Get());
    a.min_client_width = k_client_width;
    a.min_client_height = k_client_height;
    set_size_limits(a.window);
    rzp_window_move(a.window, 16, 16);
    qoMainWindow_set_icon(a.window, a.data);

    // These names must match entry.mutex_name and entry.mapping_name in noise_designer_main.
    if (!instance->create("rozuvozezuz", "map_rozuvozezuz", a.window)) return false;
    qoWindowRect_load(a.window, u"main.rect", true, true);

    // A failed nothrow allocation and a failed init are both reported by the same error box.
    a.draw = new (std::nothrow) qowDxDraw(a.data);
    if (!a.draw || !a.draw->init(rzpAppWindow_draw_target(a.window))) {
        error_box_a(nullptr, "err:dx-init");
        return false;
    }
    rzpAppWindow_show(a.window);
    if (!splash_put_logo(a.window, a.draw, 1, 2.0f)) {
        error_box_a(nullptr, "error: splash.");
        return false;
    }

    // The builder and the service are both made with the io_ stream callbacks and must be ready
    // before the player is made.
    a.builder = new (std::nothrow) rznaPulse_NoiseBuilder(io_read, io_write, io_seek, io_pos);
    if (!a.builder || !a.builder->init()) {
        local_message_box(nullptr, u"qoPulse Noise Init", u"error", qoMB_ICONWARNING);
        return false;
    }
    a.service = new (std::nothrow) rznaService(io_read, io_write, io_seek, io_pos);
    if (!a.service || a.service->init() != 0) {
        local_message_box(nullptr, u"rzna Init", u"error", qoMB_ICONWARNING);
        return false;
    }

    // The config is read only for its stream settings; those are copied into stream before the
    // config is deleted.
    rzDeviceConfig* config = new (std::nothrow) rzDeviceConfig(a.temp, 44100, 2, 0.03f);
    if (!config) return false;
    config->load_all();
    const rzConfig_Stream stream = config->stream;
    delete config;

    // The player is built on the service and starts its stream with the saved channel count, rate
    // and buffer length.
    if (!qoProgram_make_player(&a.player, a.service, k_preview_voices, k_preview_orders, device) ||
        !a.player->start_stream(stream.ch_num, stream.sps, stream.buffer_sec)) {
        local_message_box(nullptr, u"Streaming Init", u"error", qoMB_ICONWARNING);
        return false;
    }
    // The sound notice starts only once a player exists to report on.
    rzSoundNotice_start(qoMainWindow_message_target(a.window), a.player, nullptr);
    // The listen woice is initialised with the player, so the player must already be running.
    a.listen = new (std::nothrow) rezonawinWoice();
    if (!a.listen || !a.listen->init(a.player)) {
        local_message_box(nullptr, u"rezona tool lib", u"error", qoMB_ICONWARNING);
        return false;
    }

    // Both dialogs are allocated before either is initialised; if either allocation fails, start
    // fails.
    a.design_dialog = new (std::nothrow) qoPathDialog();
    a.wav_dialog = new (std::nothrow) qoPathDialog();
    if (!a.design_dialog || !a.wav_dialog) return false;
    if (!a.design_dialog->init(qoPATHDLG_SAVE, a.temp, u"rznoise {*.rznoise}\0*.rznoise\0", u"rznoise",
                               u"rzn-rzn.path", a.japanese ? u"rznoise を保存する" : u"Save rznoise",
                               nullptr) ||
        !a.wav_dialog->init(qoPATHDLG_SAVE, a.temp, u"wav {*.wav}\0*.wav\0", u"wav", u"rzn-wav.path",
                            a.japanese ? u"WAV形式で保存する" : u"Save wav", nullptr))
        return false;
    a.design_dialog->load_last(false);
    a.wav_dialog->load_last(false);

    // On failure the image box names the data folder and the missing "parts" image.
    if (!a.draw->load_surface(u"img", u"parts", k_parts_surface)) {
        local_load_img_box(a.data, k_data_folder, u"parts");
        return false;
    }
    digits_bind(a.draw, k_parts_surface);

    if (!Sound_Create()) return false;
    WaveView_Init(a.window, a.temp);

    splash_wait(500);
    rzpAppWindow_invalidate(a.window);

    // The design is created from the command path that the entry recorded in g_noise.command_path.
    NoiseDesign_Create(a.window, a.command_path);
    qoProgram_show_refused_argument(a.window);
    History_Create(a.window);
    qoDebugLog_printf("main loop.");
    return true;
}

void reset() {
    // All objects go back to defaults and the input state is cleared before each start.
    g_noise = NoiseApp{};
    input_reset();
}

// The steps between the single-instance start and the language; false ends in the shutdown.
bool settle() {
    NoiseApp& a = g_noise;
    // Window rectangles, settings, loop and design all use the temp folder; shutdown clears the
    // loop and design folders again.
    qoWindowRect_set_file2(a.temp);
    SetSettingsFolder(a.temp);
    Loop_SetFolder(a.temp);
    NoiseDesign_SetFolder(a.temp);
    // Without its temp folder (which has said so) the noise designer runs without a log.
    qoDebugLog_init(u"temp_rzn", u"debuglog");
    qoDebugLog_printf("version %d.", Version_Get(nullptr, nullptr, nullptr, nullptr));
    // Always succeeds; a missing log does not stop the program.
    return true;
}

} // namespace

// The hook and its user pointer are stored in the loop that noise_designer_main runs.
void noise_designer_set_loop_hook(NoiseLoopHook hook, void* user) {
    g_loop.hook = hook;
    g_loop.hook_user = user;
}

// Fills the program entry with the objects, folders, names and the reset, settle, language, start
// and shutdown steps; qoProgram_main runs them and returns its exit code.
int noise_designer_main(int argc, char** argv, rzpAudioDevice* device) {
    qoProgramEntry entry;
    entry.objects = &g_noise;
    entry.dialogs = &rzdialogs_noise_designer;
    entry.caption = k_caption;
    entry.data_folder = k_data_folder;
    entry.temp_folder = u"temp_rzn";
    entry.mutex_name = "rozuvozezuz";
    entry.mapping_name = "map_rozuvozezuz";
    entry.command_path = g_noise.command_path;
    entry.device = device;
    entry.reset = reset;
    entry.settle = settle;
    entry.set_language = Localize_SetLanguage;
    entry.start = start;
    entry.shutdown = shutdown;
    return qoProgram_main(argc, argv, entry);
}
