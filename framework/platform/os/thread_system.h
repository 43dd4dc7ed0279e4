// Thread identity and scheduling of the calling thread.
#pragma once

#include <cstdint>

uint32_t rzp_thread_id();
// Shown by the system's tools; cut to what the system keeps (15 bytes).
void rzp_set_thread_name(const char* name);
// False when the system refuses (raising priority needs a right the process may lack).
bool rzp_set_thread_nice(int nice);
int rzp_get_thread_nice();

// How a thread is scheduled: real time (SCHED_FIFO or SCHED_RR) at a priority, or by its nice.
struct rzpThreadScheduling {
    bool realtime = false;
    int priority = 0; // of a real-time policy
    int nice = 0;
};
rzpThreadScheduling rzp_get_thread_scheduling();
// What audio programs give the threads that feed a sound device, for the calling thread:
// SCHED_FIFO at the priority asked, or at the highest below it that RLIMIT_RTPRIO allows; where
// the process has no right to real time, the lowest nice value it may take (never a higher
// one than it has). Answers what the thread got. Only system calls: no lock, file or allocation.
rzpThreadScheduling rzp_set_thread_audio_scheduling(int fifo_priority);
// Back to the calling thread's own scheduling from before rzp_set_thread_audio_scheduling (the
// first call since it last gave way): its policy, real-time priority and nice, so that a program
// started at a raised nice keeps it. A thread that took no audio scheduling keeps what it has.
// Answers what the thread got. Only system calls.
rzpThreadScheduling rzp_set_thread_normal_scheduling();
// The same for every thread of this process of that name (as the system shows it, at most 15
// bytes): a library's own threads that carry sound. Reads the process's thread list, so not
// for a thread that must not wait; answers how many took real time, and *found how many there
// were.
int rzp_set_named_threads_audio_scheduling(const char* name, int fifo_priority, int* found);
// "real-time, priority 10" or "nice -5", for the log.
void rzp_describe_scheduling(const rzpThreadScheduling& s, char* out, int size);
