// The four woice chunk readers of projects, then preparation, copy, slimming and the chunk
// writer of the same kind. The first input byte picks the chunk ("matePCM ", "mateRZV ",
// "mateRZN ", "mateOGGV"), the next two the output rate; the rest is the body as it follows
// the tag in a project. Whatever a reader accepts it consumed exactly, and a refused chunk
// leaves no type behind.
#include <cstdint>
#include <cstdlib>

#include "woice_fuzz.h"

namespace {

using Read = rznaErrorCode (rznaWoice::*)(void*);
using Write = bool (rznaWoice::*)(void*) const;

struct Kind {
    Read read;
    Write write;
    int type;
};

const Kind k_kinds[4] = {
    {&rznaWoice::read_mate_pcm, &rznaWoice::write_mate_pcm, rznaWOICE_PCM},
    {&rznaWoice::read_mate_voice, &rznaWoice::write_mate_voice, rznaWOICE_VOICE},
    {&rznaWoice::read_mate_noise, &rznaWoice::write_mate_noise, rznaWOICE_NOISE},
    {&rznaWoice::read_mate_oggv, &rznaWoice::write_mate_oggv, rznaWOICE_OGGV},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const Kind& kind = k_kinds[data[0] % 4];
    const int sps = (static_cast<int16_t>(data[1] | (data[2] << 8))) * 3;
    woice_fuzz::Stream in;
    in.bytes.assign(data + 3, data + size);

    rznaWoice w(WOICE_FUZZ_CALLBACKS);
    const rznaErrorCode code = (w.*kind.read)(&in);
    if (code != rznaOK) {
        if (w.get_type() != rznaWOICE_NONE) std::abort();
        return 0;
    }
    if (w.get_type() != kind.type) std::abort();

    woice_fuzz::run_chain(
        w, sps, [&kind](rznaWoice& x, woice_fuzz::Stream* s) { return (x.*kind.read)(s); },
        [&kind](const rznaWoice& x, woice_fuzz::Stream* s) { return (x.*kind.write)(s); });
    return 0;
}
