// The hand-over between two starts of one program over a local socket. The running program
// listens; a second start sends its hand-over message number and path and waits for the answer.
#pragma once

#include <cstdint>

#include "framework/platform/qt/window_handle.h"

struct rzpInstanceServer;

// Listens on the socket path for hand-overs to the window; a socket left by a program that died
// is removed first (the caller holds the instance lock, so no live program owns it). A request
// waits until no modal loop runs; then, only when the window is shown, the window is raised
// and, for a message other than 0, the message is sent to its sink; the answer (1 raised, 0
// hidden) goes back after the sink returned. Null on failure.
rzpInstanceServer* rzp_instance_listen(const char* socket_path, rzpWindow* window);
void rzp_instance_close(rzpInstanceServer* server);

// Connects (retrying for up to connect_ms while no server listens yet), sends the message and
// the path, and waits for the answer or the end of the connection. Answers 1 (raised), 0
// (hidden), or -1 when no connection was made or it ended without an answer.
int rzp_instance_hand_over(const char* socket_path, uint32_t message, const char16_t* path, int connect_ms);
