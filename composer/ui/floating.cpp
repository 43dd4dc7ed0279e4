/*
 * Keeps the floating panels in a four-slot array whose order is the stacking order, slot 0 in
 * front. Register fills the first empty slot and Raise reorders the array. PutAll walks it back to
 * front and HitTest front to back. Release deletes the records that Register allocated.
 */
#include "composer/ui/floating.h"

#include <new>

namespace {
FloatingPanel* g_slots[if_Floating_slots] = {};
} // namespace

void if_Floating_Reset() {
    for (FloatingPanel*& p : g_slots)
        p = nullptr;
}

void if_Floating_Release() {
    for (FloatingPanel*& p : g_slots) {
        delete p;
        p = nullptr;
    }
}

FloatingPanel* if_Floating_Register(FloatingPut put, FloatingHit hit) {
    for (FloatingPanel*& p : g_slots) {
        if (p) continue;
        // When the allocation fails the slot stays empty and null is returned.
        p = new (std::nothrow) FloatingPanel{put, hit};
        return p;
    }
    return nullptr;
}

void if_Floating_Raise(const FloatingPanel* panel) {
    if (!panel) return;
    for (int i = 0; i < if_Floating_slots; ++i) {
        if (g_slots[i] != panel) continue;
        FloatingPanel* raised = g_slots[i];
        // Example: raising slot 2 moves slots 0 and 1 to 1 and 2. Slots after it keep their
        // places.
        for (int j = i; j > 0; --j)
            g_slots[j] = g_slots[j - 1];
        g_slots[0] = raised;
        return;
    }
}

void if_Floating_PutAll() {
    for (int i = if_Floating_slots - 1; i >= 0; --i)
        if (g_slots[i] && g_slots[i]->put) g_slots[i]->put();
}

bool if_Floating_HitTest(float x, float y) {
    for (FloatingPanel* p : g_slots)
        if (p && p->hit && p->hit(x, y)) return true;
    return false;
}

const FloatingPanel* if_Floating_Slot(int slot) {
    return slot >= 0 && slot < if_Floating_slots ? g_slots[slot] : nullptr;
}
