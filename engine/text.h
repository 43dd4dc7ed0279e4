// The song's name and comment: bytes in the programs' code page (CP932), kept with a
// terminator; the engine does not interpret them, but for cutting a text read beyond its
// maximum at a whole character.
#pragma once

#include "engine/data.h"

class rznaText : public rznaData {
  public:
    // The most bytes a name and a comment hold: a name is shown on one line, a comment edited
    // as a few pages (an edit box's 32767 characters of two bytes each). A chunk's length field
    // is trusted up to the file's size, and a sparse file claims gigabytes for a few bytes on
    // disk, which every program would then hold, and a tool print.
    static constexpr int k_name_max = 256;
    static constexpr int k_comment_max = 65536;

    rznaText(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos);
    ~rznaText() override;

    // A null text, or one longer than its maximum, fails and leaves the text; len <= 0 leaves
    // no text. The text may be this object's own.
    bool set_name(const char* text, int len);
    bool set_comment(const char* text, int len);
    const char* get_name(int* len) const;
    const char* get_comment(int* len) const;
    bool has_name() const { return name_len > 0; }
    bool has_comment() const { return comment_len > 0; }

    // Chunk bodies: an int32 byte count, then the bytes without terminator. A reader keeps the
    // whole characters among the first bytes up to the maximum and steps over the rest unread.
    bool write_name(void* stream) const;
    bool write_comment(void* stream) const;
    bool read_name(void* stream);
    bool read_comment(void* stream);

  private:
    bool set_text(char** text, int* text_len, const char* source, int len, int max);
    bool write_text(void* stream, const char* text, int len) const;
    bool read_text(void* stream, char** text, int* text_len, int max);

    char* comment = nullptr;
    int comment_len = 0;
    char* name = nullptr;
    int name_len = 0;
};
