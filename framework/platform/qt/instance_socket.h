// The hand-over between two starts of one program over a local socket. The running program
// listens; a second start sends its hand-over message number and path and waits for the answer.
#pragma once

#include <cstdint>

#include "framework/platform/qt/window_handle.h"

struct rzpInstanceServer;

// Listens on the socket path for hand-overs to the window; a socket left by a program that died
// is removed first (the caller holds the instance lock, so no live program owns it). A request
// is acknowledged as soon as it has arrived whole; it is handled from the event loop once no
// modal loop runs: only when the window is shown, the window is raised and, for a message other
// than 0, the message is sent to its sink with lparam pointing at the path the request carried
// (zero-terminated UTF-16, empty when none; valid during the call). The answer (1 raised,
// 0 hidden) goes back after the sink returned. Null on failure.
rzpInstanceServer* rzp_instance_listen(const char* socket_path, rzpWindow* window);
void rzp_instance_close(rzpInstanceServer* server);

// Connects (retrying for up to connect_ms while no server listens yet), sends the message and
// the path within what is left of connect_ms, waits up to receipt_ms for the receipt and then up
// to answer_ms for the answer.
// Answers 1 (raised), 0 (hidden), 2 (arrived, but not handled within answer_ms: a box of the
// running program holds it), or -1 when nothing is known to have arrived.
int rzp_instance_hand_over(const char* socket_path, uint32_t message, const char16_t* path, int connect_ms,
                           int receipt_ms, int answer_ms);
