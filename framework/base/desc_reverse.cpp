// A UTF-8 file rewritten with its characters in reverse order, through qoDesc's atomic save.
#include <cstdlib>

#include "framework/base/desc.h"
#include "framework/base/text.h"

// Reads the whole file, decodes it into code points, and saves them back last to first. A failure
// before the save leaves the file untouched; a failed encode or write abandons the save.
bool qoUtf8_reverse_file(const char16_t* path) {
    if (!path) return false;
    qoDesc in;
    if (!in.open_file_r(path)) return false;
    int size = 0;
    in.get_size(&size);
    char* bytes = nullptr;
    if (!qoMem_zero_alloc(&bytes, size + 1)) return false;
    bool ok = size == 0 || in.read(bytes, 1, size);
    in.close();
    int* codes = nullptr;
    int count = 0;
    // One int per byte is enough, since each character takes at least one byte.
    if (ok) ok = qoMem_zero_alloc(&codes, (size + 1) * static_cast<int>(sizeof(int)));
    for (int pos = 0; ok && pos < size;) {
        int code = 0, len = 0;
        // Stops at a NUL character, so the bytes after it are left out of the rewritten file; an
        // invalid sequence fails the whole run.
        if (!qoUtf8_get_code(&code, bytes + pos, &len))
            ok = false;
        else if (code == 0)
            break;
        else {
            codes[count++] = code;
            pos += len;
        }
    }
    if (ok) {
        qoDesc out;
        ok = out.open_file_w(path);
        for (int i = count - 1; ok && i >= 0; i--) {
            char enc[4];
            int len = 0;
            ok = qoUtf8_get_code_length(codes[i], &len) && qoUtf8_put_code(enc, codes[i]) &&
                 out.write(enc, 1, len);
        }
        if (ok)
            ok = out.close();
        else
            out.abandon();
    }
    std::free(codes);
    std::free(bytes);
    return ok;
}
