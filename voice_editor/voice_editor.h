// The voice editor program: its entry, run in-process by the tests and by the thin main.
#pragma once

class rzpAudioDevice;
class rzpMidiInBackend;

// The program's start-up, message loop and shutdown. argv[1], when given, is the voice file to
// open (or to hand over to a running voice editor). device: the sound output the player uses
// (it stays the caller's); null takes the one RZ_AUDIO names. The Qt application object is made
// here when none exists, and left for the caller to end.
//
// Answers 0 after a normal run (also when the stream would not stop) and when another voice
// editor took the start over, 1 when the start-up failed.
int voice_editor_main(int argc, char** argv, rzpAudioDevice* device);

// Runs once on the main thread when the message loop has started (after every start-up step),
// for the tests that drive a running voice editor; null removes it.
typedef void (*VoiceLoopHook)(void* user);
void voice_editor_set_loop_hook(VoiceLoopHook hook, void* user);

// The MIDI back end the next start opens its input device on (it must outlive the run); null
// takes the system's.
void voice_editor_set_midi_backend(rzpMidiInBackend* backend);
