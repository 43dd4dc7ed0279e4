// The floating-panel manager: the four panels that float over the views (copier, player,
// projector, effector) in a front-to-back order. They are drawn back to front and hit-tested
// front to back, so the panel in front takes a press before any below it. Main thread only.
#pragma once

typedef void (*FloatingPut)();
typedef bool (*FloatingHit)(float x, float y);

struct FloatingPanel {
    FloatingPut put;
    FloatingHit hit;
};

constexpr int if_Floating_slots = 4;

void if_Floating_Reset();
void if_Floating_Release();
// The record takes the first empty slot (so the first registered panel is in front); null when
// every slot is used or the record cannot be made.
FloatingPanel* if_Floating_Register(FloatingPut put, FloatingHit hit);
// Moves the record to the front; those that were in front of it move one slot back.
void if_Floating_Raise(const FloatingPanel* panel);
void if_Floating_PutAll();
bool if_Floating_HitTest(float x, float y);
// The record in a slot (0 the front), null for an empty one.
const FloatingPanel* if_Floating_Slot(int slot);
