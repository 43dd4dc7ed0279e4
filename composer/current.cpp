/*
 * Keeps the current unit and voice indices as file-level state and answers which units an edit
 * acts on. The counts are asked of g_composer.service on every call, so the indices are checked or
 * clamped each time they are used rather than kept in step with the song; with no service every
 * count is 0. Extra selected units are marked by each unit's operated flag, which Unit_Select
 * sets, and they count as targets only while if_Tab_GetMode() returns k_tab_unit.
 */
#include "composer/current.h"

#include "composer/app.h"
#include "composer/ui/tab.h"
#include "engine/service.h"
#include "engine/unit.h"

namespace {

constexpr int k_tab_unit = 1;

int g_unit = 0;
int g_woice = 0;
qoFile2* g_settings = nullptr;

int unit_count() {
    return g_composer.service ? g_composer.service->unit_num() : 0;
}

int woice_count() {
    return g_composer.service ? g_composer.service->woice_num() : 0;
}

} // namespace

void Unit_Select(int index, bool operated) {
    if (index < 0 || index >= unit_count()) return;
    g_unit = index;
    // The flag is written on the chosen unit as well, so selecting with operated false also drops
    // that unit from the extra targets once it stops being current.
    if (rznaUnit* u = g_composer.service->unit_get_writable(index)) u->set_operated(operated);
}

int Unit_GetCurrent() {
    const int n = unit_count();
    if (n <= 0) return -1;
    // Clamping writes back, so a song that shrank leaves g_unit on its last unit: with 3 units and
    // g_unit 5, it becomes 2.
    if (g_unit < 0) g_unit = 0;
    if (g_unit >= n) g_unit = n - 1;
    return g_unit;
}

bool Unit_StepCurrent(bool down) {
    const int n = unit_count();
    if (g_unit < 0) return false;
    const int next = g_unit + (down ? 1 : -1);
    if (next < 0 || next >= n) return false;
    g_unit = next;
    return true;
}

int Unit_CountSelected() {
    if (g_unit < 0) return 0;
    int count = 0;
    const int n = unit_count();
    for (int i = 0; i < n; ++i) {
        const rznaUnit* u = g_composer.service->unit_get(i);
        if (u && (i == g_unit || u->is_operated())) ++count;
    }
    return count;
}

bool Unit_IsTarget(int index) {
    if (g_unit < 0 || index < 0 || index >= unit_count()) return false;
    if (index == g_unit) return true;
    if (if_Tab_GetMode() != k_tab_unit) return false;
    const rznaUnit* u = g_composer.service->unit_get(index);
    return u && u->is_operated();
}

bool Unit_IsSingleTarget() {
    return !(if_Tab_GetMode() == k_tab_unit && Unit_CountSelected() > 1);
}

void Woice_SetSettingsFolder(qoFile2* folder) {
    g_settings = folder;
}

qoFile2* Woice_GetSettingsFolder() {
    return g_settings;
}

void Woice_SetCurrent(int index) {
    if (index < 0 || index >= woice_count()) return;
    g_woice = index;
}

int Woice_GetCurrent() {
    const int n = woice_count();
    if (n <= 0) return -1;
    if (g_woice >= n) g_woice = n - 1;
    if (g_woice < 0) g_woice = 0;
    return g_woice;
}

bool Woice_StepCurrent(bool down) {
    const int n = woice_count();
    if (g_woice < 0) return false;
    const int next = g_woice + (down ? 1 : -1);
    if (next < 0 || next >= n) return false;
    g_woice = next;
    return true;
}
