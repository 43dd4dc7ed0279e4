// qoDesc reading hostile data, over a memory block and over a file stream at once: the same
// operations answer the same, positions stay inside the data, and no count allocates more
// than the data holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/base/desc.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 65536) return 0;
    // The first bytes script the operations; the whole input is the data read.
    size_t ops = data[0] % 32 + 1;
    qoDesc mem;
    check(mem.set_memory_r(data, static_cast<int>(size)));
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    check(f != nullptr);
    qoDesc file;
    check(file.set_file_r(f));
    int msize = 0, fsize = 0;
    check(mem.get_size(&msize) && file.get_size(&fsize) && msize == fsize && msize == static_cast<int>(size));
    std::vector<uint8_t> buf(size + 8);
    for (size_t i = 0; i < ops; i++) {
        uint8_t op = data[(1 + i) % size];
        uint8_t arg = data[(2 + i) % size];
        bool a = false, b = false;
        switch (op % 7) {
        case 0:
            a = mem.read(buf.data(), arg % 17, 1);
            b = file.read(buf.data(), arg % 17, 1);
            break;
        case 1: {
            char *x = nullptr, *y = nullptr;
            a = mem.read_string_alloc(&x);
            b = file.read_string_alloc(&y);
            if (x) check(std::strlen(x) <= size);
            if (a && b && x && y) check(std::strcmp(x, y) == 0);
            std::free(x);
            std::free(y);
            break;
        }
        case 2: {
            char x[32], y[32];
            a = mem.read_string_fixed(x, arg % 32 + 1);
            b = file.read_string_fixed(y, arg % 32 + 1);
            check(x[arg % 32] == 0 && y[arg % 32] == 0);
            break;
        }
        case 3: {
            int x = 0, y = 0;
            a = mem.read_varint(&x);
            b = file.read_varint(&y);
            if (a && b) check(x == y);
            break;
        }
        case 4:
            a = mem.skip(arg * 3 - 100);
            b = file.skip(arg * 3 - 100);
            break;
        case 5: {
            int origin = arg % 3, offset = static_cast<int8_t>(data[(3 + i) % size]);
            a = mem.seek(origin, offset);
            b = file.seek(origin, offset);
            // A file may stand at its end; a memory block may not. Bring them together again.
            if (b && !a) {
                int p = 0;
                file.get_pos(&p);
                check(p == static_cast<int>(size));
                a = b = file.seek(0, 0) && mem.seek(0, 0);
            }
            break;
        }
        default:
            a = mem.write(buf.data(), 1, 1);
            b = file.write(buf.data(), 1, 1);
            check(!a && !b);
            break;
        }
        check(a == b);
        int pm = -1, pf = -1;
        check(mem.get_pos(&pm) && file.get_pos(&pf));
        check(pm == pf && pm >= 0 && pm <= static_cast<int>(size));
    }
    check(mem.close() && file.close());
    return 0;
}
