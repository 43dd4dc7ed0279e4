// The noise design window and its two small dialogs (copy a layer, build quality).
//
// The window's design always has four layers, each with room for three envelope points: the
// controls edit three points whatever count a layer has, and only the layer's own count of them
// is built, saved and compared. The controls are read into the design by Build, Save, Copy
// Layer and a change of tab only.
#include "noise_designer/design_window.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/numeric.h"
#include "engine/pulse_noise.h"
#include "framework/base/debug_log.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/message_presenter.h"
#include "framework/base/path.h"
#include "framework/base/text.h"
#include "framework/base/tool_io.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/drops.h"
#include "framework/platform/qt/kit_lists.h"
#include "framework/platform/qt/menu.h"
#include "framework/platform/qt/window_sink.h"
#include "framework/sound/listen_preview.h"
#include "framework/sound/player.h"
#include "framework/ui/ask_save.h"
#include "framework/ui/device_config.h"
#include "framework/ui/hear_select.h"
#include "framework/ui/menu_template.h"
#include "framework/ui/path_dialog.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/window_helpers.h"
#include "framework/ui/words.h"
#include "noise_designer/app.h"
#include "noise_designer/design.h"
#include "noise_designer/history_window.h"
#include "noise_designer/sound.h"

extern const qoMenuTable rzmenus_noise_designer;
extern const rzpDialogTable rzdialogs_noise_designer;

namespace {

constexpr int k_layers = rznaPulse_Noise::k_max_units;
constexpr int k_points = rznaPulse_Noise::k_max_envelope_points;
constexpr int k_image_disable = 0;
constexpr int k_image_enable = 1;
constexpr uintptr_t k_idok = 1;
constexpr uintptr_t k_idcancel = 2;
constexpr uint32_t k_clicked = 0;
constexpr int32_t k_min_sample_num = 1;
const char16_t* const k_caption_en = u"Design Noise [%s]";
const char16_t* const k_caption_ja = u"ノイズデザイン [%s]";

const char16_t* const k_wave_names[rznaNOISE_TYPE_NUM] = {
    u"None",   u"Sine",   u"Saw",    u"Rect",    u"Random", u"Saw2",  u"Rect2", u"Triangle", u"random2",
    u"Rect-3", u"Rect-4", u"Rect-8", u"Rect-16", u"Saw-3",  u"Saw-4", u"Saw-6", u"Saw-8",
};

// One oscillator's five controls.
struct OscIds {
    int type, reverse, freq, volume, offset;
};
const OscIds k_osc_ids[3] = {
    {IDC_NOISE_MAIN_TYPE, IDC_NOISE_MAIN_REVERSE, IDC_NOISE_MAIN_FREQ, IDC_NOISE_MAIN_VOLUME,
     IDC_NOISE_MAIN_OFFSET},
    {IDC_NOISE_FREQ_TYPE, IDC_NOISE_FREQ_REVERSE, IDC_NOISE_FREQ_FREQ, IDC_NOISE_FREQ_VOLUME,
     IDC_NOISE_FREQ_OFFSET},
    {IDC_NOISE_VOLUME_TYPE, IDC_NOISE_VOLUME_REVERSE, IDC_NOISE_VOLUME_FREQ, IDC_NOISE_VOLUME_VOLUME,
     IDC_NOISE_VOLUME_OFFSET},
};
const int k_time_ids[k_points] = {IDC_NOISE_TIME1, IDC_NOISE_TIME2, IDC_NOISE_TIME3};
const int k_level_ids[k_points] = {IDC_NOISE_LEVEL1, IDC_NOISE_LEVEL2, IDC_NOISE_LEVEL3};

struct DesignState {
    rzpWindow* window = nullptr;
    bool initialised = false;
    rznaPulse_Noise* design = nullptr;
    int layer = 0;
    BuildQuality quality{2, 44100, 16};
    qoFile2* folder = nullptr;
    char16_t command[qoPath_buffer] = {};
    // The "*" of a design changed since it was loaded, saved or made: the user's edits of its
    // controls, a copied layer, a design taken back from the history.
    qoTitleMark mark;
    // The design's own file, empty while it has none: the one the title and the save question
    // name, and the one a Yes writes to (the design path dialog may remember the last
    // session's file, which is not this design's).
    char16_t file[qoPath_buffer] = {};
    // Set while the window shows a design in its controls: those changes are not the user's.
    bool showing = false;
};
DesignState g;

rznaNoiseOscillator* oscillator(rznaNoiseUnit* u, int which) {
    return which == 0 ? &u->main : which == 1 ? &u->freq : &u->volume;
}

// A formatted number into a control (the formats hold only ASCII).
template <typename... A> void set_number(rzpWindow* dialog, int id, const char* format, A... args) {
    char narrow[64];
    std::snprintf(narrow, sizeof narrow, format, args...);
    char16_t wide[64];
    qoWide_from_ascii(wide, 64, narrow);
    rzp_window_set_text(rzp_dlg_item(dialog, id), wide);
}

void get_text(rzpWindow* dialog, int id, char16_t* out, int size) {
    if (rzp_window_get_text(rzp_dlg_item(dialog, id), out, size) < 0) out[0] = 0;
}

double read_double(rzpWindow* dialog, int id) {
    char16_t text[128];
    get_text(dialog, id, text, 128);
    return NoiseText_ToDouble(text);
}

int read_int(rzpWindow* dialog, int id) {
    char16_t text[128];
    get_text(dialog, id, text, 128);
    return NoiseText_ToInt(text);
}

float to_float(double v) {
    // A double beyond the float range becomes the float's infinity, which the clamps take in.
    return static_cast<float>(v);
}

// Four zeroed layers of three points.
rznaPulse_Noise* new_design() {
    auto* d = new (std::nothrow) rznaPulse_Noise(io_read, io_write, io_seek, io_pos);
    if (d && !d->allocate(k_layers, k_points)) {
        delete d;
        return nullptr;
    }
    return d;
}

void replace_design(rznaPulse_Noise* fresh) {
    delete g.design;
    g.design = fresh;
}

void select_layer(int layer) {
    g.layer = layer;
    if (g.window) rzp_tabs_select(g.window, IDC_NOISE_TABS, layer);
}

void show_quality(rzpWindow* dialog) {
    set_number(dialog, IDC_NOISE_QUALITY, "%dch / %dHz / %dbit", g.quality.ch, g.quality.sps, g.quality.bits);
}

bool has_extension(const char16_t* path, const char16_t* ext) {
    const char16_t* e = qoPath_find_extension(path);
    return e && qoWide_same_ascii_nocase(e, ext);
}

// A save to the design's own file stores it again from g.file itself.
void set_file(const char16_t* path) {
    qoPath_store(g.file, path);
}

// The notifications that are the user's edit of the design: a typed number, a chosen wave, a
// ticked box. The seconds and the build quality only show something; a tab switch edits nothing.
bool is_design_edit(int id, uint32_t code) {
    if (code == EN_CHANGE) {
        for (int i = 0; i < k_points; ++i)
            if (id == k_time_ids[i] || id == k_level_ids[i]) return true;
        for (const OscIds& ids : k_osc_ids)
            if (id == ids.freq || id == ids.volume || id == ids.offset) return true;
        return id == IDC_NOISE_PAN || id == IDC_NOISE_SAMPLE_NUM;
    }
    if (code == CBN_SELCHANGE) {
        for (const OscIds& ids : k_osc_ids)
            if (id == ids.type) return true;
        return false;
    }
    if (code == k_clicked) {
        for (const OscIds& ids : k_osc_ids)
            if (id == ids.reverse) return true;
        return id == IDC_NOISE_ENABLE;
    }
    return false;
}

// The title names the file, the mark gone: the design is as it was loaded, saved or made.
void show_unchanged(rzpWindow* dialog, const char16_t* path) {
    g.mark.clear();
    set_file(path);
    NoiseDesign_SetTitle(dialog, path);
}

// Writes the window's design (clamped) to path; the design path dialog remembers it and the
// title names it, unmarked. A failure says so and changes nothing.
bool write_design(rzpWindow* dialog, const char16_t* path) {
    g.design->fix_limits();
    // Written beside the target and renamed over it only when every step succeeded: a failed
    // save leaves the old file as it was.
    qoDesc desc;
    bool ok = desc.open_file_w(path);
    if (ok && !g.design->write_rznoise(desc.get_file(), nullptr)) {
        desc.abandon();
        ok = false;
    }
    if (ok && !desc.close()) ok = false;
    if (!ok) {
        local_save_failed_box(dialog, u"save rznoise error", u"error", qoMB_OK, path);
        return false;
    }
    g_noise.design_dialog->set_path(path);
    show_unchanged(dialog, path);
    return true;
}

// The save question's Yes: to the design's own file, or through Save As for a design that has
// none. A cancelled Save As writes nothing, and the mark stays to tell.
bool save_for_question(rzpWindow* dialog, void*) {
    if (!g.file[0]) return NoiseDesign_Save(dialog, true) && !g.mark.is_set();
    Sound_Stop(true);
    return NoiseDesign_FromControls(dialog) && g_noise.design_dialog && write_design(dialog, g.file);
}

intptr_t design_sink(void*, rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return dlg_NoiseDesign(window, message, wparam, lparam);
}

void on_build(rzpWindow* dialog) {
    if (!NoiseDesign_FromControls(dialog)) return;
    // The clamped values are shown before the sound is built (the build clamps them again,
    // which changes nothing).
    g.design->fix_limits();
    NoiseDesign_ToControls(dialog, g.layer);
    if (!NoiseDesign_BuildDesign(g.design, &g.quality))
        local_message_box(dialog, u"build", u"error", qoMB_ICONWARNING);
}

// The window's sample count: the file format holds any 32-bit count and the engine clamps only
// the upper end, but a sound of no samples (or fewer) builds nothing to hear or save.
int32_t bound_sample_num(int32_t n) {
    return n < k_min_sample_num                    ? k_min_sample_num
           : n > rznaPulse_Noise::k_max_sample_num ? rznaPulse_Noise::k_max_sample_num
                                                   : n;
}

void on_command(rzpWindow* dialog, int id, uint32_t code) {
    switch (id) {
    case IDC_NOISE_BUILD:
        on_build(dialog);
        break;
    case IDC_NOISE_ENABLE:
        if (code == k_clicked)
            rzp_tabs_set_image(dialog, IDC_NOISE_TABS, g.layer,
                               rzp_control_get_check(rzp_dlg_item(dialog, IDC_NOISE_ENABLE))
                                   ? k_image_enable
                                   : k_image_disable);
        break;
    case IDC_NOISE_SAMPLE_NUM:
        if (code == EN_CHANGE && g.initialised) NoiseDesign_ShowSeconds(dialog);
        break;
    case IDC_NOISE_TABS:
        if (code == rzpTABS_SELCHANGE && g.initialised) {
            const int next = rzp_tabs_selection(dialog, IDC_NOISE_TABS);
            if (next < 0 || next >= k_layers) break;
            NoiseDesign_FromControls(dialog);
            g.layer = next;
            NoiseDesign_ToControls(dialog, g.layer);
        }
        break;
    case static_cast<int>(k_idcancel):
        // Esc sends it too, and nothing would show the window again: only a window whose
        // start failed ends.
        if (!g.initialised && code == k_clicked) {
            g.window = nullptr;
            rzp_dlg_end(dialog, 0);
        }
        break;
    case IDM_DESIGN_LOAD:
        NoiseDesign_LoadBySelect(dialog);
        break;
    case IDM_DESIGN_SAVE:
        NoiseDesign_Save(dialog, false);
        break;
    case IDM_DESIGN_SAVE_AS:
        NoiseDesign_Save(dialog, true);
        break;
    case IDM_DESIGN_INITIALIZE:
        NoiseDesign_Initialize(dialog);
        break;
    case IDM_DESIGN_COPY_LAYER:
        Dialog_CopyLayer(dialog);
        break;
    case IDM_DESIGN_BUILD_QUALITY:
        Dialog_BuildQuality(dialog);
        break;
    default:
        break;
    }
    if (g.initialised && !g.showing && is_design_edit(id, code)) g.mark.set();
}

} // namespace

// ---- numbers in texts -------------------------------------------------------------------

double NoiseText_ToDouble(const char16_t* text) {
    double v = 0.0;
    qoWide_read_double(text, &v);
    return v;
}

int NoiseText_ToInt(const char16_t* text) {
    if (!text) return 0;
    const char16_t* p = text;
    while (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r' || *p == u'\v' || *p == u'\f')
        ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
    int64_t v = 0;
    while (*p >= u'0' && *p <= u'9') {
        if (v <= int64_t{INT32_MAX} + 1) v = v * 10 + (*p - u'0');
        ++p;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int>(v);
}

int NoiseText_SecondsToMs(const char16_t* text) {
    const double ms = NoiseText_ToDouble(text) * 1000.0;
    return rzna_f2i(ms < 0 ? ms - 0.5 : ms + 0.5);
}

// ---- build quality ----------------------------------------------------------------------

void BuildQuality_SetDefault(BuildQuality* quality) {
    if (!quality) return;
    quality->ch = 2;
    quality->sps = 44100;
    quality->bits = 16;
}

void BuildQuality_Get(BuildQuality* out) {
    if (out) *out = g.quality;
}

void BuildQuality_Set(const BuildQuality* quality) {
    if (!quality) return;
    g.quality = *quality;
    g.quality.bits = 16;
}

// ---- the design -------------------------------------------------------------------------

void NoiseDesign_SetDefaults(rznaPulse_Noise* design) {
    if (!design) return;
    design->set_sample_num(44100);
    for (int i = 0; i < design->get_unit_num(); ++i) {
        rznaNoiseUnit* u = design->get_unit(i);
        u->enabled = i == 0 ? 1 : 0;
        if (u->envelope_num > 0) u->envelope_points[0] = {0, 100};
        if (u->envelope_num > 1) u->envelope_points[1] = {1000, 0};
        u->main = {rznaNOISE_SINE, 440.0f, 50.0f, 0.0f, 0};
        u->freq = {rznaNOISE_NONE, 1.0f, 0.0f, 0.0f, 0};
        u->volume = {rznaNOISE_NONE, 1.0f, 100.0f, 0.0f, 0};
    }
}

bool NoiseUnit_Copy(rznaNoiseUnit* destination, const rznaNoiseUnit* source) {
    if (!destination || !source) return false;
    if (destination == source) return true;
    const int count = source->envelope_num > 0 && source->envelope_points ? source->envelope_num : 0;
    // A fresh array with room for three points at least, so that the controls can edit three
    // whatever the count.
    rznaNoiseUnit scratch{};
    if (!rznaPulse_Noise::allocate_envelope(&scratch, count > k_points ? count : k_points)) return false;
    for (int i = 0; i < count; ++i)
        scratch.envelope_points[i] = source->envelope_points[i];
    rznaNoiseUnit old{};
    old.envelope_points = destination->envelope_points;
    old.envelope_num = destination->envelope_num;
    destination->envelope_points = scratch.envelope_points;
    destination->envelope_num = count;
    scratch.envelope_points = nullptr;
    rznaPulse_Noise::allocate_envelope(&old, 0);
    destination->enabled = source->enabled;
    destination->pan = source->pan;
    destination->main = source->main;
    destination->freq = source->freq;
    destination->volume = source->volume;
    return true;
}

rzpWindow* NoiseDesign_GetWindow() {
    return g.window;
}

rznaPulse_Noise* NoiseDesign_GetDesign() {
    return g.design;
}

int NoiseDesign_GetLayer() {
    return g.layer;
}

bool NoiseDesign_IsChanged() {
    return g.mark.is_set();
}

bool NoiseDesign_BuildDesign(rznaPulse_Noise* design, const BuildQuality* quality) {
    if (!design || !quality) return false;
    design->fix_limits();
    // Only a design that built is kept in the history.
    if (!Sound_BuildAndPlay(design, quality)) return false;
    History_Add(design);
    return true;
}

// ---- the window -------------------------------------------------------------------------

void NoiseDesign_SetFolder(qoFile2* temp) {
    g.folder = temp;
}

bool NoiseDesign_Create(rzpWindow* parent, const char16_t* command_path) {
    qoPath_store(g.command, command_path);
    if (!rzp_dialog_has_template("DLG_NOISE_DESIGN") && !rzp_dialog_add_table(&rzdialogs_noise_designer))
        return false;
    rzpWindow* w = rzp_dialog_create("DLG_NOISE_DESIGN", parent, dlg_NoiseDesign, 0);
    if (w && !g.window) {
        // Its start failed and it ended itself.
        rzp_dialog_destroy(w);
        return false;
    }
    return w != nullptr;
}

void NoiseDesign_Destroy() {
    rzpWindow* w = g.window;
    g.window = nullptr;
    g.mark.set_window(nullptr);
    g.mark.clear();
    if (w) rzp_dialog_destroy(w);
    replace_design(nullptr);
    g.initialised = false;
    g.layer = 0;
    g.command[0] = 0;
}

void NoiseDesign_LoadHandOver(const char16_t* path) {
    if (path) qoDebugLog_put_wide("design hand-over: ", path);
    if (!g.window || !g.initialised || !path) return;
    if (!NoiseDesign_AskSave()) {
        qoDebugLog_printf("design hand-over: the changed design was kept");
        return;
    }
    NoiseDesign_Load(g.window, path);
}

bool NoiseDesign_AskSave() {
    if (!g.window || !g.initialised) return true;
    return qoAskSave(g.window, g.mark.is_set(), g.file, Noise_k_new_design_question, g_noise.caption,
                     save_for_question, nullptr);
}

bool NoiseDesign_Init(rzpWindow* dialog) {
    g.window = dialog;
    g.initialised = false;
    g.mark.set_window(dialog);
    g.mark.clear();
    set_file(nullptr);
    rzp_window_set_sink(dialog, design_sink, nullptr);
    rzp_dlg_set_window_messages(dialog, true);
    BuildQuality_SetDefault(&g.quality);
    replace_design(new_design());
    if (!g.design) {
        local_message_box(dialog, u"allocate design", u"error", qoMB_OK);
        return false;
    }
    NoiseDesign_SetDefaults(g.design);
    g.layer = 0;
    NoiseDesign_InitControls(dialog);
    local_apply_dialog(dialog);
    if (rzpMenu* menu = qoMenu_load(dialog, &rzmenus_noise_designer, "MENU_DESIGN")) local_apply_menu(menu);
    if (g.command[0]) {
        NoiseDesign_Load(dialog, g.command);
        g.command[0] = 0;
    }
    NoiseDesign_ToControls(dialog, g.layer);
    rzp_drop_accept(dialog, true);
    qoWindowRect_load(dialog, u"noise_design.rect", false, true);
    g.initialised = true;
    return true;
}

void NoiseDesign_InitControls(rzpWindow* dialog) {
    NoiseDesign_SetTitle(dialog, nullptr);
    for (const OscIds& ids : k_osc_ids) {
        rzpWindow* combo = rzp_dlg_item(dialog, ids.type);
        rzp_combo_reset(combo);
        for (const char16_t* name : k_wave_names)
            rzp_combo_add(combo, name);
    }
    char16_t* disable = nullptr;
    char16_t* enable = nullptr;
    if (g_noise.data) {
        g_noise.data->make_path(&disable, u"img", u"icon_disable", u"png");
        g_noise.data->make_path(&enable, u"img", u"icon_enable", u"png");
    }
    const char16_t* images[2] = {disable ? disable : u"", enable ? enable : u""};
    rzp_tabs_set_images(dialog, IDC_NOISE_TABS, images, 2);
    std::free(disable);
    std::free(enable);
    for (int i = 0; i < k_layers; ++i) {
        char16_t name[32];
        qoWide_format_path(name, local_is_japanese() ? u"レイヤー %d" : u"layer %d", i + 1);
        const rznaNoiseUnit* u = g.design ? g.design->get_unit(i) : nullptr;
        rzp_tabs_add(dialog, IDC_NOISE_TABS, name, u && u->enabled ? k_image_enable : k_image_disable);
    }
    rzp_tabs_select(dialog, IDC_NOISE_TABS, 0);
}

const char16_t* NoiseDesign_GetFile() {
    return g.file;
}

void NoiseDesign_SetTitle(rzpWindow* dialog, const char16_t* path) {
    if (!dialog) return;
    const char16_t* name = path ? qoPath_find_file_name(path) : nullptr;
    char16_t title[qoPath_buffer + 32];
    if (!qoWide_format_path(title, local_is_japanese() ? k_caption_ja : k_caption_en,
                            name && *name ? name : u"-"))
        qoWide_format_path(title, local_is_japanese() ? k_caption_ja : k_caption_en, u"-");
    rzp_window_set_text(dialog, title);
    // A new text has no mark: a design still changed gets it back.
    if (dialog == g.window && g.mark.is_set()) g.mark.set();
}

void NoiseDesign_ToControls(rzpWindow* dialog, int layer) {
    if (!dialog || !g.design) return;
    const bool was_showing = g.showing;
    g.showing = true;
    rznaNoiseUnit* u = g.design->get_unit(layer);
    if (u) {
        rzp_control_set_check(rzp_dlg_item(dialog, IDC_NOISE_ENABLE), u->enabled != 0);
        for (int i = 0; i < k_points; ++i) {
            // The window's layers have room for three points; a smaller array shows zeros.
            const bool there =
                u->envelope_points && i < (u->envelope_num > k_points ? u->envelope_num : k_points);
            const rznaPoint p = there ? u->envelope_points[i] : rznaPoint{0, 0};
            set_number(dialog, k_time_ids[i], "%0.3f", static_cast<double>(p.x) / 1000.0);
            set_number(dialog, k_level_ids[i], "%d", p.y);
        }
        set_number(dialog, IDC_NOISE_PAN, "%d", u->pan);
        for (int w = 0; w < 3; ++w) {
            const rznaNoiseOscillator* o = oscillator(u, w);
            const OscIds& ids = k_osc_ids[w];
            rzp_combo_select(rzp_dlg_item(dialog, ids.type),
                             o->type >= 0 && o->type < rznaNOISE_TYPE_NUM ? o->type : -1);
            rzp_control_set_check(rzp_dlg_item(dialog, ids.reverse), o->reverse != 0);
            set_number(dialog, ids.freq, "%0.1f", static_cast<double>(o->freq));
            set_number(dialog, ids.volume, "%0.1f", static_cast<double>(o->volume));
            set_number(dialog, ids.offset, "%0.1f", static_cast<double>(o->offset));
        }
    }
    set_number(dialog, IDC_NOISE_SAMPLE_NUM, "%d", g.design->get_sample_num());
    NoiseDesign_ShowSeconds(dialog);
    show_quality(dialog);
    g.showing = was_showing;
}

bool NoiseDesign_FromControls(rzpWindow* dialog) {
    if (!dialog || !g.design) return false;
    rznaNoiseUnit* u = g.design->get_unit(g.layer);
    if (!u) return false;
    u->enabled = rzp_control_get_check(rzp_dlg_item(dialog, IDC_NOISE_ENABLE)) ? 1 : 0;
    const int room = u->envelope_num > k_points ? u->envelope_num : k_points;
    for (int i = 0; i < k_points && u->envelope_points && i < room; ++i) {
        char16_t text[128];
        get_text(dialog, k_time_ids[i], text, 128);
        u->envelope_points[i].x = NoiseText_SecondsToMs(text);
        u->envelope_points[i].y = read_int(dialog, k_level_ids[i]);
    }
    u->pan = read_int(dialog, IDC_NOISE_PAN);
    for (int w = 0; w < 3; ++w) {
        rznaNoiseOscillator* o = oscillator(u, w);
        const OscIds& ids = k_osc_ids[w];
        const int type = rzp_combo_selection(rzp_dlg_item(dialog, ids.type));
        o->type = type < 0 ? 0 : type;
        o->reverse = rzp_control_get_check(rzp_dlg_item(dialog, ids.reverse)) ? 1 : 0;
        o->freq = to_float(read_double(dialog, ids.freq));
        o->volume = to_float(read_double(dialog, ids.volume));
        o->offset = to_float(read_double(dialog, ids.offset));
    }
    g.design->set_sample_num(bound_sample_num(read_int(dialog, IDC_NOISE_SAMPLE_NUM)));
    return true;
}

void NoiseDesign_UpdateTabIcons(rzpWindow* dialog) {
    if (!dialog || !g.design) return;
    for (int i = 0; i < k_layers; ++i) {
        const rznaNoiseUnit* u = g.design->get_unit(i);
        rzp_tabs_set_image(dialog, IDC_NOISE_TABS, i, u && u->enabled ? k_image_enable : k_image_disable);
    }
}

void NoiseDesign_ShowSeconds(rzpWindow* dialog) {
    if (!dialog) return;
    // The box's own text, so that the seconds follow the typing.
    const int samples = bound_sample_num(read_int(dialog, IDC_NOISE_SAMPLE_NUM));
    set_number(dialog, IDC_NOISE_SECONDS, "%0.2f", static_cast<double>(samples) / 44100.0);
}

intptr_t dlg_NoiseDesign(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    (void)lparam;
    switch (message) {
    case WM_INITDIALOG:
        if (!NoiseDesign_Init(dialog)) {
            qoMessage_box(dialog, u"initialize eror", g_noise.caption ? g_noise.caption : u"rezona Noise",
                          qoMB_ICONERROR);
            rzp_window_post(dialog, WM_COMMAND, k_idcancel, 0);
        }
        return 1;
    case WM_COMMAND:
        on_command(dialog, static_cast<int>(wparam & 0xFFFF), static_cast<uint32_t>((wparam >> 16) & 0xFFFF));
        return 1;
    case WM_DROPFILES:
        NoiseDesign_DropFiles(dialog, reinterpret_cast<void*>(wparam));
        return 0;
    case WM_MOVE:
    case WM_SIZE:
        if (g.initialised) qoWindowRect_save(dialog, u"noise_design.rect");
        return 0;
    case WM_CLOSE:
        // Closing the design window ends the program.
        if (g_noise.window) rzpAppWindow_post_message(g_noise.window, WM_CLOSE, 0, 0);
        return 0;
    case WM_DESTROY:
        if (g.window == dialog) {
            g.window = nullptr;
            g.mark.set_window(nullptr);
            g.mark.clear();
        }
        replace_design(nullptr);
        g.initialised = false;
        return 0;
    default:
        return 0;
    }
}

// ---- files ------------------------------------------------------------------------------

bool NoiseDesign_Load(rzpWindow* dialog, const char16_t* path) {
    Sound_Stop(true);
    if (!path) return false;
    // The file is read into a design of its own, taken only when the whole read worked: a file
    // that cannot be opened leaves the design, the layer, the tab, the title, the mark and the
    // file as they were, and the controls with what the user typed.
    rznaPulse_Noise* file = new (std::nothrow) rznaPulse_Noise(io_read, io_write, io_seek, io_pos);
    rznaPulse_Noise* fresh = new_design();
    if (!file || !fresh) {
        delete file;
        delete fresh;
        local_message_box(dialog, u"allocate noise", u"error", qoMB_OK);
        return false;
    }
    int code = rznaERR_VOID;
    qoDesc desc;
    if (desc.open_file_r(path)) {
        code = file->read_rznoise(desc.get_file());
        desc.close();
    }
    for (int i = 0; code == rznaOK && i < file->get_unit_num() && i < k_layers; ++i)
        if (!NoiseUnit_Copy(fresh->get_unit(i), file->get_unit(i))) code = rznaERR_MEMORY;
    fresh->set_sample_num(bound_sample_num(file->get_sample_num()));
    delete file;
    if (code != rznaOK) {
        delete fresh;
        qoDebugLog_put_wide("load rznoise failed: ", path);
        local_cant_open_box(dialog, path, code);
        return false;
    }
    replace_design(fresh);
    select_layer(0);
    show_unchanged(dialog, path);
    if (g_noise.design_dialog) g_noise.design_dialog->set_path(path);
    NoiseDesign_ToControls(dialog, g.layer);
    NoiseDesign_UpdateTabIcons(dialog);
    return true;
}

void NoiseDesign_LoadBySelect(rzpWindow* dialog) {
    rezonaHearSelect* select = nullptr;
    if (!rezonaHearSelect_create(&select, g_noise.listen, g_noise.temp, "his-rzn")) return;
    char16_t folder[qoPath_buffer] = {};
    char16_t* material = nullptr;
    if (qoPath_get_module_dir(folder) && qoPath_join(&material, folder, u"my_material") &&
        select->set(material, rezonaHEAR_RZNOISE, false, g_noise.japanese)) {
        // The preview plays at the stream's rate.
        if (g_noise.listen && g_noise.player) {
            int channels = 2, sps = 44100;
            float seconds = 0;
            g_noise.player->get_quality(&channels, &sps, &seconds);
            g_noise.listen->set_output_sps(sps);
        }
        const char16_t* chosen = nullptr;
        // The design dialog remembers the chosen file once it has been read (a Save As for the
        // changed design must not offer it, nor Save write to a file that did not open).
        if (rezonaHearSelect_dialog(dialog, select) && select->get_selected(&chosen) && chosen &&
            NoiseDesign_AskSave())
            NoiseDesign_Load(dialog, chosen);
    }
    std::free(material);
    delete select;
}

void NoiseDesign_DropFiles(rzpWindow* dialog, void* drop_handle) {
    auto* drop = static_cast<rzpDrop*>(drop_handle);
    char16_t path[qoPath_buffer] = {};
    if (rzp_drop_count(drop) > 0 && rzp_drop_get_path(drop, 0, path, qoPath_buffer) >= 0 &&
        has_extension(path, u"rznoise") && NoiseDesign_AskSave())
        NoiseDesign_Load(dialog, path);
    rzp_drop_finish(drop);
}

bool NoiseDesign_Save(rzpWindow* dialog, bool save_as) {
    Sound_Stop(true);
    if (!NoiseDesign_FromControls(dialog) || !g_noise.design_dialog) return false;
    char16_t path[qoPath_buffer] = {};
    // A design without a file of its own is never written where the dialog's memory points
    // (the file of an earlier start, say) without asking.
    if (!g_noise.design_dialog->get_save_path(dialog, save_as || !g.file[0], path, u"no name")) return true;
    return write_design(dialog, path);
}

bool NoiseDesign_Initialize(rzpWindow* dialog) {
    if (!NoiseDesign_AskSave() ||
        local_message_box(dialog, u"initialize design parameters", u"Initialize", qoMB_OKCANCEL) != qoID_OK)
        return false;
    rznaPulse_Noise* fresh = new_design();
    if (!fresh) {
        local_message_box(dialog, u"allocate design", u"error", qoMB_OK);
        return false;
    }
    replace_design(fresh);
    select_layer(0);
    NoiseDesign_SetDefaults(g.design);
    show_unchanged(dialog, nullptr);
    NoiseDesign_ToControls(dialog, g.layer);
    NoiseDesign_UpdateTabIcons(dialog);
    if (g_noise.design_dialog) g_noise.design_dialog->clear_name();
    return true;
}

void NoiseDesign_Restore(const rznaPulse_Noise* design) {
    if (!g.window || !g.design || !design) return;
    for (int i = 0; i < design->get_unit_num() && i < g.design->get_unit_num(); ++i)
        NoiseUnit_Copy(g.design->get_unit(i), design->get_unit(i));
    g.design->set_sample_num(design->get_sample_num());
    NoiseDesign_ToControls(g.window, g.layer);
    NoiseDesign_UpdateTabIcons(g.window);
    g.mark.set();
    Sound_BuildAndPlay(g.design, &g.quality);
}

// ---- copy a layer -----------------------------------------------------------------------

void NoiseDesign_CopyLayer(int from, int to) {
    if (!g.window || !g.design || from < 0 || from >= k_layers || to < 0 || to >= k_layers) return;
    NoiseUnit_Copy(g.design->get_unit(to), g.design->get_unit(from));
    g.mark.set();
    g.layer = to;
    rzp_tabs_select(g.window, IDC_NOISE_TABS, to);
    NoiseDesign_ToControls(g.window, to);
    NoiseDesign_UpdateTabIcons(g.window);
}

intptr_t dlg_NoiseCopy(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        const int layer = static_cast<int>(lparam);
        for (int id : {IDC_COPY_FROM, IDC_COPY_TO}) {
            rzpWindow* combo = rzp_dlg_item(dialog, id);
            for (const char16_t* n : {u"1", u"2", u"3", u"4"})
                rzp_combo_add(combo, n);
            rzp_combo_select(combo, layer);
        }
        local_apply_dialog(dialog);
        if (local_is_japanese()) rzp_window_set_text(dialog, u"レイヤーのコピー");
        qoDialog_fit_center(dialog);
        return 1;
    }
    case WM_COMMAND:
        if ((wparam & 0xFFFF) == k_idok) {
            NoiseDesign_CopyLayer(rzp_combo_selection(rzp_dlg_item(dialog, IDC_COPY_FROM)),
                                  rzp_combo_selection(rzp_dlg_item(dialog, IDC_COPY_TO)));
            rzp_dlg_end(dialog, 1);
        } else if ((wparam & 0xFFFF) == k_idcancel) {
            rzp_dlg_end(dialog, 0);
        }
        return 1;
    default:
        return 0;
    }
}

void Dialog_CopyLayer(rzpWindow* dialog) {
    // What is only on the screen yet belongs to the layer that is copied.
    NoiseDesign_FromControls(dialog);
    qoDialog_box(dialog, "DLG_NOISE_COPY", dlg_NoiseCopy, g.layer);
}

// ---- build quality ----------------------------------------------------------------------

void QualityDialog_Fill(rzpWindow* dialog) {
    quality_combos_fill(dialog, IDC_QUALITY_CHANNELS, IDC_QUALITY_RATE, local_is_japanese());
}

void QualityDialog_Show(rzpWindow* dialog, const BuildQuality* quality) {
    if (!quality) return;
    quality_combos_select(dialog, IDC_QUALITY_CHANNELS, quality->ch, IDC_QUALITY_RATE, quality->sps);
}

void QualityDialog_Read(rzpWindow* dialog, BuildQuality* quality) {
    if (!quality) return;
    quality_combos_read(dialog, IDC_QUALITY_CHANNELS, &quality->ch, IDC_QUALITY_RATE, &quality->sps);
    quality->bits = 16;
}

intptr_t dlg_NoiseQuality(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    auto* quality = reinterpret_cast<BuildQuality*>(message == WM_INITDIALOG ? lparam : 0);
    switch (message) {
    case WM_INITDIALOG:
        rzp_dlg_set_user(dialog, quality);
        QualityDialog_Fill(dialog);
        local_apply_dialog(dialog);
        QualityDialog_Show(dialog, quality);
        qoDialog_fit_center(dialog);
        return 1;
    case WM_COMMAND: {
        const int id = static_cast<int>(wparam & 0xFFFF);
        if (id == IDC_QUALITY_DEFAULT) {
            BuildQuality standard;
            BuildQuality_SetDefault(&standard);
            QualityDialog_Show(dialog, &standard);
        } else if (id == static_cast<int>(k_idok)) {
            QualityDialog_Read(dialog, static_cast<BuildQuality*>(rzp_dlg_get_user(dialog)));
            rzp_dlg_end(dialog, 1);
        } else if (id == static_cast<int>(k_idcancel)) {
            rzp_dlg_end(dialog, 0);
        }
        return 1;
    }
    default:
        return 0;
    }
}

void Dialog_BuildQuality(rzpWindow* dialog) {
    BuildQuality edited = g.quality;
    if (qoDialog_box(dialog, "DLG_NOISE_QUALITY", dlg_NoiseQuality, reinterpret_cast<intptr_t>(&edited)) != 1)
        return;
    BuildQuality_Set(&edited);
    show_quality(dialog);
    NoiseDesign_ShowSeconds(dialog);
}
