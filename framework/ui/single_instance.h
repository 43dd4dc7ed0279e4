// One running start per program and user. A second start hands its command-line file over: it
// writes "relate.path" in the program's temp folder, finds the running program through the
// instance lock and tells it over a local socket; the running program raises its window and
// opens the file. Locks and sockets lie in a private folder of the user ($XDG_RUNTIME_DIR/rezona,
// else rezona-<uid> in the system's temporary folder, used only when nobody else can enter it),
// named from the program's names and a hash of its temp folder's path; a start that finds no
// such folder runs on its own. Also the start-up error boxes.
#pragma once

#include <cstdint>
#include <string>

#include "framework/platform/qt/instance_socket.h"
#include "framework/platform/qt/window_handle.h"

class qoFile2;

// "relate.path": an int32 byte count and the UTF-16 path. Written through a save, so a failed
// write keeps the old file.
bool relate_path_write(const qoFile2* temp, const char16_t* path);
// Reads the count n and, when 0 <= n < the buffer's byte size, n bytes; the buffer is not
// terminated here (callers pass a zeroed one).
bool relate_path_read(const qoFile2* temp, char16_t* buffer, int buffer_bytes);
// The record's parse, shared with the fuzz harness.
bool relate_path_parse(const unsigned char* bytes, int size, char16_t* buffer, int buffer_bytes);

class qoSingleInstance {
  public:
    qoSingleInstance() = default;
    ~qoSingleInstance() { release(); }
    qoSingleInstance(const qoSingleInstance&) = delete;
    qoSingleInstance& operator=(const qoSingleInstance&) = delete;

    // The program's temp folder: it names the lock and socket and holds "relate.lock".
    bool set_temp_folder(const qoFile2* temp);
    // Waits until no other start is handing a path over ("relate.lock"), so that the
    // "relate.path" about to be written is read by the running program before another start
    // overwrites it. check() lets it go.
    bool hold_relate();
    // Takes the instance lock (atomic: of two starts at once one wins). False only when another
    // start holds it: the path has then been handed over (activate_other_instance; last_answer
    // tells how far) and the caller ends. When the lock cannot be used at all (no private
    // folder for it, the lock file refused) this start runs on its own: true, and
    // alone_reason() says why.
    bool check(const char* mutex_name, const char* mapping_name, uint32_t message);
    // Once the main window exists: listens for hand-overs to it (nothing to do for a start that
    // runs on its own).
    bool create(const char* mutex_name, const char* mapping_name, rzpWindow* main_window);
    // Lets the lock and the socket go; last at shutdown.
    void release();
    // The answer of the last hand-over: 1 raised, 0 hidden, 2 arrived but held by a box of the
    // running program, -1 nothing arrived.
    int last_answer() const { return last_answer_; }
    // Why check() let this start run without the lock; null when it holds the lock.
    const char* alone_reason() const;

  private:
    bool names(const char* mutex_name, const char* mapping_name, std::string* why);
    void release_relate();
    void run_alone(const std::string& why);

    std::string temp_path_;
    std::string lock_path_;
    std::string socket_path_;
    std::string alone_reason_;
    bool alone_ = false;
    int lock_fd_ = -1;
    int relate_fd_ = -1;
    int last_answer_ = -1;
    rzpInstanceServer* server_ = nullptr;
};

// Connects to the running program (5 s bound) and sends the message and the path to hand over
// (qoSingleInstance_set_path); waits 15 s for it to be taken and 5 s more for the answer.
int activate_other_instance(const char* socket_path, uint32_t message, const char16_t* path);
// The path a second start hands over: the command line's first argument, or the path as it is.
void qoSingleInstance_set_command_line(const char16_t* command_line);
void qoSingleInstance_set_path(const char16_t* path);

// The start-up's single-instance step, the same in every program. The path (when there is one)
// is written to "relate.path" and the instance checked, with the hand-over message only when
// the path was written. When another start runs: it has the path (or was only raised), or,
// when nothing could be handed over, a start-up box says so.
enum qoInstanceStart {
    qoINSTANCE_RUN,         // this start runs (alone_reason() tells when without the lock)
    qoINSTANCE_HANDED_OVER, // another start runs and took over: end with 0
    qoINSTANCE_NOT_HANDED,  // another start runs, the path did not reach it: end with 1
};
qoInstanceStart qoSingleInstance_start(qoSingleInstance* instance, const qoFile2* temp, const char16_t* path,
                                       const char* mutex_name, const char* mapping_name, uint32_t message);
// The running program's side of a hand-over message: reads "relate.path" into path (a zeroed
// buffer of qoPath_buffer units) and answers true when it holds the path the message carried
// (sent: the message's lparam, a zero-terminated path; 0 when it carried none, and then the
// file is taken as it is). A file that holds another path was left by an earlier start: it is
// logged and refused.
bool qoSingleInstance_take_hand_over(const qoFile2* temp, intptr_t sent, char16_t* path);

// The program's temp folder, which holds its log, settings and hand-over: the user's own
// settings folder of that name (qoFile2::init_settings). When it cannot be used, a start-up box
// says which folder and why, and false: the program runs on without keeping anything (the
// folder has no base, so every read and save of it fails), and on its own (no instance lock).
bool qoTempFolder_init(qoFile2* temp, const char16_t* name);

// Start-up failures: the text (a narrow CP932 printf format cut at 511 bytes, or a wide one of
// %s for UTF-16 texts, %d, %u, %x and %%, cut at 511 units) in a box with the caption "error"
// in the interface's language and the warning icon, through the presenter.
int error_box_a(rzpWindow* window, const char* format, ...) __attribute__((format(printf, 2, 3)));
int error_box_w(rzpWindow* window, const char16_t* format, ...);
