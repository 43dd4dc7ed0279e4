// qoDesc: the read/write handle over a file or a memory block through which the framework and
// the programs read and write their own files.
//
// Sizes and positions are kept in 32 bits and worked in 64: a file of 2^31 - 1 bytes or more
// is refused, and no write may carry a file that far. A handle made by open_file_w writes a
// temporary file beside the target; close() renames it over the target only when every write,
// the flush, the sync and the close succeeded and no write or seek was refused, and removes it
// otherwise, so a failed save never touches the user's file. abandon() drops such a save.
#pragma once

#include <cstdint>
#include <cstdio>

#include "framework/base/file_size.h"

class qoDesc {
  public:
    qoDesc() = default;
    // Closes (and so commits a save whose writes all succeeded).
    ~qoDesc();
    qoDesc(const qoDesc&) = delete;
    qoDesc& operator=(const qoDesc&) = delete;

    // Closes the stream (committing a save), frees the scratch and empties the handle. True
    // when nothing was lost: an empty, read or memory handle, or a write handle whose data all
    // reached its file. Safe to call twice.
    bool close();
    // Closes and deletes a heap handle; answers what close() answered.
    bool close_and_delete();
    // Drops a save (the target stays as it was) and empties the handle; other handles are
    // closed.
    void abandon();

    // Opens a regular file of a UTF-16 path for reading.
    bool open_file_r(const char16_t* path);
    // Starts a save of a UTF-16 path: the writes go to a temporary file beside it. A path that
    // names a link saves the file the link names (the end of a chain of links), and the link
    // stays. Only a regular file or a missing one is replaced: a FIFO, a device or a folder
    // there is refused, with a line in the debug log (qoDesc_save_refusal tells which).
    bool open_file_w(const char16_t* path);
    // For a target that exists and is neither a regular file nor a folder (a FIFO, a device),
    // which a save would replace by a regular file: the writes go straight to it, and no seek
    // back is possible. Refused for any other target; waits for a FIFO's reader.
    bool open_file_w_straight(const char16_t* path);

    bool set_file_r(FILE* file);
    // A write handle over an open stream (the stream is owned from here on); the size starts
    // at the stream's position.
    bool set_file_w(FILE* file);
    bool set_memory_r(const void* data, int size);
    bool alloc_scratch();

    bool get_size(int* out) const;
    bool get_pos(int* out) const;
    FILE* get_file() const;
    bool is_read() const { return is_read_; }

    bool read(void* buffer, int element_size, int count);
    bool read_string_fixed(char* buffer, int buffer_size);
    bool read_string_alloc(char** out);
    // Moves past n bytes; false (moving nothing) when fewer are left.
    bool skip(int n);
    bool read_varint(int* out);

    bool write(const void* data, int element_size, int count);
    bool write_text(const char* text);
    bool write_string(const char* text);
    bool write_varint(uint32_t value, int* counter);
    // The text must fit the 260-byte scratch with its terminator; a longer one is refused and
    // nothing is written.
    bool write_formatted(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // origin: 0 start, 1 current position, 2 size.
    bool seek(int origin, int offset);

  private:
    void clear_fields();
    // false; on a write handle also marks it failed.
    bool refuse_write();

    void* data_ = nullptr; // FILE* or the first byte of a memory block (not owned)
    bool is_file_ = false;
    bool is_read_ = false;
    int32_t size_ = 0;
    int32_t position_ = 0;
    char* scratch_ = nullptr;
    // A save in progress: the temporary file and the target, both OS paths.
    char* save_temp_ = nullptr;
    char* save_target_ = nullptr;
    bool write_failed_ = false;
};

int qoVarint_get_size(uint32_t value);
void qoVarint_encode(uint8_t bytes[5], int* length, uint32_t value);
bool qoVarint_decode(int* value, const uint8_t* bytes, int length);

// Why open_file_w refuses a path before anything is written: its target (after its links) is a
// FIFO, a device or another file that is not regular, a folder, or a chain of links without an
// end. none when a save may go there (it may still fail for other reasons).
enum class qoSaveRefusal { none, not_regular, folder, no_target };
qoSaveRefusal qoDesc_save_refusal(const char16_t* path);

// Why a save failed, as far as the system said: its error number (0 when it named none), and
// whether it was the folder that could not be written (no file could be made there): the folder
// of the file the save replaces, links followed, which may lie apart from the path's own.
struct qoSaveError {
    int code = 0;
    bool folder = false;
    char16_t folder_path[260] = {};
};
// Why the calling thread's last save of path failed: set when open_file_w refuses or fails and
// when a save's write or close fails (or it is abandoned after a failed write to its stream);
// each open_file_w starts it empty. Empty when the thread's last save was of another path.
qoSaveError qoDesc_last_save_error(const char16_t* path);

// Why a path does not open for reading: 0 when it opens as a regular file; else the system's
// error number, or -1 for a file that is not regular and not a folder (a FIFO, a device).
int qoDesc_read_refusal(const char16_t* path);

// From now on SIGINT and SIGTERM remove the temporary files of the saves under way before they
// end the process (for command-line programs, whose saves may be long).
void qoDesc_remove_saves_on_signals();

// Rewrites a UTF-8 file with its characters in reverse order, saving through a temporary
// file so that a failure leaves the file as it was.
bool qoUtf8_reverse_file(const char16_t* path);
