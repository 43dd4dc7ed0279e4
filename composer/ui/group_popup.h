// The two sprite popups the value track opens while a group-number or voice-number event is
// written: the group popup, a column of the group numbers stacked upward from the press, and
// the voice chooser, columns of the song's voices that plays each voice the pointer passes
// over. Both follow the pointer while the button is held and give their choice on the release.
// Main thread only.
#pragma once

void if_GroupPopup_Reset();
void if_GroupPopup_Open(float x, float y);
// The row int(y0 - y) / 16, limited to the song's groups.
void if_GroupPopup_Hover(float y);
// The row under y becomes the choice; the chosen group when the popup was open (it closes),
// else -1.
int if_GroupPopup_Close(float y);
bool if_GroupPopup_IsOpen();
int if_GroupPopup_GetChosen();
void if_GroupPopup_Put();

void if_WoiceChooser_Reset();
// Nothing opens for a song without voices; otherwise voice 0 is chosen and played.
void if_WoiceChooser_Open(float x, float y);
// The voice under the pointer is chosen; a voice other than the last one played is played,
// the one before it stopped at once.
void if_WoiceChooser_Hover(float x, float y);
// The chosen voice when the chooser was open (it closes and its voice is let go), else -1.
int if_WoiceChooser_Close();
bool if_WoiceChooser_IsOpen();
int if_WoiceChooser_GetChosen();
// Voices per column for a chooser opened at y: one per 16 dots above it, at least one.
int if_WoiceChooser_Rows(float y);
void if_WoiceChooser_Preview(int woice);
void if_WoiceChooser_StopPreview();
void if_WoiceChooser_Put();
