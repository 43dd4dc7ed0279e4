// Exclusive locks on files between processes (flock), and the per-user private folder that
// holds the single-instance locks and sockets. Paths are the operating system's byte paths.
#pragma once

// Takes the lock without waiting: the descriptor that holds it, or -1. *busy (when given) tells
// a lock held by another process from a failure. The file is created (0600) when missing.
int rzp_lock_try(const char* path, bool* busy);
// Waits until the lock is ours; the descriptor, or -1 on failure.
int rzp_lock_wait(const char* path);
// Lets the lock go (closing the descriptor); nothing for -1. The kernel lets it go too when the
// process ends in any way.
void rzp_lock_release(int fd);

// Creates the folder with mode 0700, or accepts an existing one only when it is a real folder
// (not a link) of this user that nobody else may enter; any other is refused as it is.
bool rzp_private_folder(const char* path);
unsigned rzp_user_id();
// The system's temporary folder: $TMPDIR when set, else "/tmp".
const char* rzp_temp_root();
