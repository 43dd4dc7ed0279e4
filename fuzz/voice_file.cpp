// The voice file reader, then preparation, copy, slimming and the writer. The first two input
// bytes choose the output rate of the envelope tables (zero and negative rates included); the
// rest is the file.
#include <cstdint>
#include <cstdlib>

#include "woice_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int sps = (static_cast<int16_t>(data[0] | (data[1] << 8))) * 3;
    woice_fuzz::Stream in;
    in.bytes.assign(data + 2, data + size);

    rznaWoice w(WOICE_FUZZ_CALLBACKS);
    const rznaErrorCode code = w.read_rzvoice(&in);
    if (code != rznaOK) {
        if (w.get_type() != rznaWOICE_NONE) std::abort();
        return 0;
    }
    if (w.get_type() != rznaWOICE_VOICE) std::abort();

    woice_fuzz::run_chain(
        w, sps, [](rznaWoice& x, woice_fuzz::Stream* s) { return x.read_rzvoice(s); },
        [](const rznaWoice& x, woice_fuzz::Stream* s) {
            int n = 0;
            if (!x.write_rzvoice(s, &n)) return false;
            if (n != static_cast<int>(s->bytes.size()) || s->pos != n) std::abort();
            return true;
        });
    return 0;
}
