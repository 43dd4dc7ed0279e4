// The application's busy cursor, shown over every window while a long command runs.
#pragma once

// Shows the wait cursor (on) or takes it away again (off); nested calls are not counted: one
// off ends any number of ons.
void rzp_cursor_set_wait(bool on);
bool rzp_cursor_is_wait();
