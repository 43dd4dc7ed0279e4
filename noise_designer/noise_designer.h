// The noise designer program: its entry, run in-process by the tests and by the thin main.
#pragma once

class rzpAudioDevice;

// The program's start-up, message loop and shutdown. argv[1], when given, is the noise design
// to open (or to hand over to a running noise designer). device: the sound output the player
// uses (it stays the caller's); null takes the one RZ_AUDIO names. The Qt application object is
// made here when none exists, and left for the caller to end.
//
// Answers 0 after a normal run (also when the stream would not stop) and when another noise
// designer took the start over, 1 when the start-up failed or the log could not start.
int noise_designer_main(int argc, char** argv, rzpAudioDevice* device);

// Runs once on the main thread when the message loop has started (after every start-up step),
// for the tests that drive a running noise designer; null removes it.
typedef void (*NoiseLoopHook)(void* user);
void noise_designer_set_loop_hook(NoiseLoopHook hook, void* user);
