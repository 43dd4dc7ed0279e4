// The delay and overdrive dialogs of the effector panel, and their commands.
#include <cmath>

#include "composer/app.h"
#include "composer/dialogs/dialog_parts.h"
#include "composer/dialogs/dialogs.h"
#include "composer/project.h"
#include "engine/delay.h"
#include "engine/overdrive.h"
#include "engine/service.h"
#include "framework/base/message_presenter.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/window_helpers.h"
#include "framework/ui/words.h"

using namespace dlgpart;

namespace {

constexpr int k_group = 1120;
constexpr int k_delete = 1000;
constexpr int k_delay_unit = 1083;
constexpr int k_delay_freq = 1025;
constexpr int k_delay_rate = 1077;
constexpr int k_od_cut = 1140;
constexpr int k_od_amp = 1145;

// Upper bound for both the delay frequency and the rate, checked after their sign is dropped.
constexpr double k_delay_limit = 100.0;

bool group_valid(int group) {
    return group >= 0 && group < rznaService::k_group_num;
}

void mark_title() {
    // Marks the title after a confirmed edit; does nothing when there is no title_mark.
    if (g_composer.title_mark) g_composer.title_mark->set();
}

void fill_time_units(rzpWindow* dialog) {
    static const char16_t* const english[] = {u"beat", u"meas", u"second"};
    static const char16_t* const japanese[] = {u"拍", u"小節", u"秒"};
    rzpWindow* combo = rzp_dlg_item(dialog, k_delay_unit);
    // Items are added in index order, so combo item i is time unit i; read_delay relies on this
    // when it takes the selection back.
    for (int i = 0; i < rznaDELAYUNIT_NUM; ++i)
        rzp_combo_add(combo, local_is_japanese() ? japanese[i] : english[i]);
}

void show_delay(rzpWindow* dialog, const DelayRequest* r) {
    // A time unit outside the range shows as item 0.
    const int unit = r->time_unit >= 0 && r->time_unit < rznaDELAYUNIT_NUM ? r->time_unit : 0;
    rzp_combo_select(rzp_dlg_item(dialog, k_delay_unit), unit);
    set_int(dialog, k_group, r->group);
    set_number(dialog, k_delay_freq, "%0.1f", r->freq);
    set_number(dialog, k_delay_rate, "%0.0f", r->rate);
}

// The checks in their order; the first that fails is told and keeps the dialog open. A field
// that holds no number fails its own check.
bool read_delay(rzpWindow* dialog, DelayRequest* r) {
    double freq = 0, rate = 0;
    const bool has_freq = read_number(dialog, k_delay_freq, &freq);
    const bool has_rate = read_number(dialog, k_delay_rate, &rate);
    int group = 0;
    const bool has_group = read_int(dialog, k_group, &group);
    // Signs are dropped before the checks, so -5 is taken as 5. A field with no number reads as 0
    // but still fails through its has_ flag.
    freq = std::fabs(freq);
    rate = std::fabs(rate);
    if (!has_freq || freq > k_delay_limit) {
        warn(dialog, u"Delay Frequency (0 - 100)");
        return false;
    }
    if (!has_rate || rate > k_delay_limit) {
        warn(dialog, u"Delay Rate (0 - 100)");
        return false;
    }
    if (!has_group || !group_valid(group)) {
        warn(dialog, u"group");
        return false;
    }
    const int unit = rzp_combo_selection(rzp_dlg_item(dialog, k_delay_unit));
    // With no selection in the combo, the request keeps its previous time unit.
    if (unit >= 0 && unit < rznaDELAYUNIT_NUM) r->time_unit = unit;
    r->freq = static_cast<float>(freq);
    r->rate = static_cast<float>(rate);
    r->group = group;
    return true;
}

void show_overdrive(rzpWindow* dialog, const OverdriveRequest* r) {
    set_int(dialog, k_group, r->group);
    set_number(dialog, k_od_cut, "%0.1f", r->cut);
    set_number(dialog, k_od_amp, "%0.1f", r->amp);
}

// In single precision, as the project reader compares: every value taken here loads again.
bool read_overdrive(rzpWindow* dialog, OverdriveRequest* r) {
    double cut = 0, amp = 0;
    const bool has_cut = read_number(dialog, k_od_cut, &cut);
    const bool has_amp = read_number(dialog, k_od_amp, &amp);
    int group = 0;
    const bool has_group = read_int(dialog, k_group, &group);
    // Converted to float before the range checks, so the checks see exactly the value that is
    // stored.
    const float cut_f = static_cast<float>(cut), amp_f = static_cast<float>(amp);
    if (!has_cut || !rznaOverDrive::cut_in_range(cut_f)) {
        warn(dialog, u"Cut");
        return false;
    }
    if (!has_amp || !rznaOverDrive::amp_in_range(amp_f)) {
        warn(dialog, u"Amp");
        return false;
    }
    if (!has_group || !group_valid(group)) {
        warn(dialog, u"Group");
        return false;
    }
    r->cut = cut_f;
    r->amp = amp_f;
    r->group = group;
    return true;
}

template <typename Request>
void effect_command(rzpWindow* dialog, uintptr_t wparam, Request* r, bool (*read)(rzpWindow*, Request*)) {
    switch (command_of(wparam)) {
    case IDOK:
        if (r && read(dialog, r)) {
            r->del = false;
            rzp_dlg_end(dialog, 1);
        }
        break;
    case IDCANCEL:
        rzp_dlg_end(dialog, 0);
        break;
    case k_delete:
        if (r) r->del = true;
        rzp_dlg_end(dialog, 1);
        break;
    default:
        break;
    }
}

} // namespace

intptr_t dlg_Delay(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* r = reinterpret_cast<DelayRequest*>(lparam);
        rzp_dlg_set_user(dialog, r);
        // The time-unit list is filled before show_delay selects an item in it.
        fill_time_units(dialog);
        if (r) show_delay(dialog, r);
        finish_init(dialog);
        return 1;
    }
    case WM_COMMAND:
        effect_command(dialog, wparam, static_cast<DelayRequest*>(rzp_dlg_get_user(dialog)), read_delay);
        return 1;
    default:
        return 0;
    }
}

intptr_t dlg_OverDrive(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* r = reinterpret_cast<OverdriveRequest*>(lparam);
        rzp_dlg_set_user(dialog, r);
        if (r) show_overdrive(dialog, r);
        finish_init(dialog);
        return 1;
    }
    case WM_COMMAND:
        effect_command(dialog, wparam, static_cast<OverdriveRequest*>(rzp_dlg_get_user(dialog)),
                       read_overdrive);
        return 1;
    default:
        return 0;
    }
}

bool Dialog_Delay(int index) {
    if (!Player_StopAndWait()) return false;
    rznaService* service = g_composer.service;
    DelayRequest r;
    // A new effect (index -1) starts from the DelayRequest defaults. An index with no delay
    // returns false before the dialog opens.
    if (index >= 0) {
        const rznaDelay* d = service->delay_get(index);
        if (!d) return false;
        r = {d->get_time_unit(), d->get_freq(), d->get_rate(), d->get_group(), false};
    }
    // Cancel returns true with nothing changed and the title not marked.
    if (qoDialog_box(g_composer.window, "DLG_DELAY", dlg_Delay, reinterpret_cast<intptr_t>(&r)) != 1)
        return true;
    if (r.del) {
        // Deleting an effect that was never added changes nothing in the service, yet the title is
        // still marked.
        if (index >= 0) service->delay_remove(index);
    } else {
        int ready = index;
        if (index < 0) {
            // The new delay's index is taken before the add, since delay_num grows by one: with 2
            // delays, the new one is readied at index 2.
            ready = service->delay_num();
            if (!service->delay_add(r.time_unit, r.freq, r.rate, r.group)) return false;
        } else {
            service->delay_set(index, r.time_unit, r.freq, r.rate, r.group);
        }
        // A failed ready is reported, but the edit stays and the call still returns true.
        if (service->delay_ready(ready) != rznaOK) warn(g_composer.window, u"ready delay tone");
    }
    mark_title();
    return true;
}

bool Dialog_Overdrive(int index) {
    if (!Player_StopAndWait()) return false;
    rznaService* service = g_composer.service;
    OverdriveRequest r;
    // As for delays: index -1 starts from the OverdriveRequest defaults, and an index with no
    // overdrive returns false.
    if (index >= 0) {
        const rznaOverDrive* o = service->overdrive_get(index);
        if (!o) return false;
        r = {o->get_cut(), o->get_amp(), o->get_group(), false};
    }
    if (qoDialog_box(g_composer.window, "DLG_OVERDRIVE", dlg_OverDrive, reinterpret_cast<intptr_t>(&r)) != 1)
        return true;
    if (r.del) {
        if (index >= 0) service->overdrive_remove(index);
    } else {
        int ready = index;
        if (index < 0) {
            // The index is taken before the add, as for delays: with 1 overdrive, the new one is
            // readied at index 1.
            ready = service->overdrive_num();
            if (!service->overdrive_add(r.cut, r.amp, r.group)) return false;
        } else {
            service->overdrive_set(index, r.cut, r.amp, r.group);
        }
        service->overdrive_ready(ready);
    }
    mark_title();
    return true;
}
