// One running start per program and user. A second start hands its command-line file over: it
// writes "relate.path" in the program's temp folder, finds the running program through the
// instance lock and tells it over a local socket; the running program raises its window and
// opens the file. Locks and sockets lie in a private folder of the user ($XDG_RUNTIME_DIR/rezona,
// else rezona-<uid> in the system's temporary folder), named from the program's names and a
// hash of its temp folder's path. Also the two start-up error boxes.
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
    // Takes the instance lock (atomic: of two starts at once one wins). False when another start
    // holds it: the path has then been handed over (activate_other_instance) and the caller
    // ends. False also when the lock cannot be taken at all.
    bool check(const char* mutex_name, const char* mapping_name, uint32_t message);
    // Once the main window exists: listens for hand-overs to it.
    bool create(const char* mutex_name, const char* mapping_name, rzpWindow* main_window);
    // Lets the lock and the socket go; last at shutdown.
    void release();
    // The answer of the last hand-over (1 raised, 0 hidden, -1 none).
    int last_answer() const { return last_answer_; }

  private:
    bool names(const char* mutex_name, const char* mapping_name);
    void release_relate();

    std::string temp_path_;
    std::string lock_path_;
    std::string socket_path_;
    int lock_fd_ = -1;
    int relate_fd_ = -1;
    int last_answer_ = -1;
    rzpInstanceServer* server_ = nullptr;
};

// Connects to the running program (5 s bound) and sends the message and the first argument of
// the command line; waits for the answer or the end of the connection.
int activate_other_instance(const char* socket_path, uint32_t message, const char16_t* path);
// The command line's first argument, as the hand-over sends it; set by the program at start-up.
void qoSingleInstance_set_command_line(const char16_t* command_line);

// Start-up failures that end a program: the text (a narrow CP932 printf format cut at 511 bytes,
// or a wide one of %s for UTF-16 texts, %d, %u, %x and %%, cut at 511 units) in a box with the
// caption "エラー" and the warning icon, through the presenter.
int error_box_a(rzpWindow* window, const char* format, ...) __attribute__((format(printf, 2, 3)));
int error_box_w(rzpWindow* window, const char16_t* format, ...);
