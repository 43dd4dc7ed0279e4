// Tells the user what became of the sound device while a program runs: that it stopped (the
// player opens it again by itself), that it came back, or that it stayed gone and the program
// goes on without sound. Each change is logged once and shown after the file name in the main
// window's title, where no box stands in the user's way: "came back" for a few seconds, "gone"
// until the stream is started again (Setting > Config > OK). Main thread only: the stream
// thread leaves its notices in the player, and a timer of the main window takes them.
#pragma once

class rezonawinPlayer;
class qoTitleMark;
class rzMessageTarget;

// Looks at the player every k_sound_notice_ms from now on; the title mark (may be null) is set
// again after the title changes. False when no timer could be made (nothing is then told).
constexpr int k_sound_notice_ms = 200;
bool rzSoundNotice_start(rzMessageTarget* target, rezonawinPlayer* player, qoTitleMark* mark);
// Before the player goes: no more looks, and the title without a notice.
void rzSoundNotice_stop();
// One look (the timer's task; tests call it between the timer's).
void rzSoundNotice_poll();
// What the title shows now; empty when nothing.
const char16_t* rzSoundNotice_shown();
