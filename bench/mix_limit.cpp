// The mixing limit in each kernel family the processor runs; items are output frames, and
// items_per_second / 44100 is the speed against real time. bench/render runs the same loops
// beside the looped-PCM song for the ratio of the two.
#include "mix_limit.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#ifdef RZNA_RENDER_X86
#include <immintrin.h>
#endif

namespace rzbench {

namespace {

using Voice = MixLimit::Voice;
// Masking with 511 wraps an index into the wave; this works only because k_wave is a power of two.
constexpr uint32_t k_wave_mask = MixLimit::k_wave - 1;

// For each voice, frame k reads the pair at pos's integer part, advances a local copy of pos, and
// adds each half, times its level and shifted right by 7, into the sums. At level 128 a sample
// passes unchanged: 1000 * 128 >> 7 = 1000.
void voices_plain(const Voice* v, int count, int32_t* __restrict l, int32_t* __restrict r, int n) {
    for (int i = 0; i < count; i++) {
        uint32_t pos = v[i].pos;
        for (int k = 0; k < n; k++) {
            const uint32_t w = v[i].wave[(pos >> 16) & k_wave_mask];
            pos += v[i].step;
            l[k] += static_cast<int16_t>(w & 0xFFFF) * v[i].level_left >> 7;
            r[k] += static_cast<int16_t>(w >> 16) * v[i].level_right >> 7;
        }
    }
}

RZNA_ALWAYS_INLINE void clip_loop(const int32_t* __restrict l, const int32_t* __restrict r,
                                  int16_t* __restrict out, int n) {
    for (int k = 0; k < n; k++) {
        // The clamp to ±32767 lets the sum of all voices fit int16 before the pair is interleaved.
        const int32_t a = l[k] > 32767 ? 32767 : (l[k] < -32767 ? -32767 : l[k]);
        const int32_t b = r[k] > 32767 ? 32767 : (r[k] < -32767 ? -32767 : r[k]);
        out[2 * k] = static_cast<int16_t>(a);
        out[2 * k + 1] = static_cast<int16_t>(b);
    }
}
// Hands the scalar loop to the family macro with clip's signature and arguments; mix calls it
// through RZNA_KERNEL_CALL.
RZNA_KERNEL_FAMILIES(void, clip,
                     (const int32_t* __restrict l, const int32_t* __restrict r, int16_t* __restrict out,
                      int n),
                     (l, r, out, n))

#ifdef RZNA_RENDER_X86
typedef int32_t v16si __attribute__((vector_size(64)));
typedef uint32_t v16su __attribute__((vector_size(64)));
typedef int32_t v8si __attribute__((vector_size(32)));
typedef uint32_t v8su __attribute__((vector_size(32)));

// W positions at a time: a gather of the pairs, the two halves scaled and added.
RZNA_TARGET_AVX512 void voices_avx512(const Voice* v, int count, int32_t* l, int32_t* r, int n) {
    // Lane j starts at pos + j * step, so a group covers 16 frames, and every lane then advances
    // by 16 steps.
    const v16su iota = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const v16si zero = {};
    for (int i = 0; i < count; i++) {
        v16su pos = v[i].pos + iota * v[i].step;
        const uint32_t step = v[i].step * 16;
        for (int k = 0; k < n; k += 16) {
            const v16si idx = (v16si)((pos >> 16) & k_wave_mask);
            // Each lane's index is wrapped on its own. The gather reads 16 pairs with every lane
            // enabled (mask 0xFFFF) at 4 bytes per index.
            const v16si w = __builtin_ia32_gathersiv16si(zero, v[i].wave, idx, 0xFFFF, 4);
            pos += step;
            v16si a, b;
            // memcpy moves the sums without needing 64-byte alignment.
            std::memcpy(&a, l + k, 64);
            std::memcpy(&b, r + k, 64);
            // Shifting left and then arithmetically right by 16 sign-extends the low half, as the
            // plain loop's int16_t cast does; w >> 16 sign-extends the high half.
            a += (((w << 16) >> 16) * v[i].level_left) >> 7;
            b += ((w >> 16) * v[i].level_right) >> 7;
            std::memcpy(l + k, &a, 64);
            std::memcpy(r + k, &b, 64);
        }
    }
}

// The same with the pairs of a group read as the window it spans: W lanes of steps of at most
// two frames span at most 2W pairs, which the wave's pad keeps inside it.
RZNA_TARGET_AVX512 void voices_window_avx512(const Voice* v, int count, int32_t* l, int32_t* r, int n) {
    const v16su iota = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < count; i++) {
        uint32_t first = v[i].pos;
        const v16su lanes = iota * v[i].step;
        const uint32_t step = v[i].step * 16;
        for (int k = 0; k < n; k += 16) {
            // rel is each lane's offset from the group's first pair. With steps at most 0x1FFFF,
            // lane 15 reaches (0xFFFF + 15 * 0x1FFFF) >> 16 = 31, which is inside the 32 entries
            // of lo and hi.
            const v16si rel = (v16si)(((first & 0xFFFF) + lanes) >> 16);
            // The window starts at pair 511 at most and ends by 542, which stays within the 544
            // pairs each voice owns.
            const uint32_t* window = v[i].wave + ((first >> 16) & k_wave_mask);
            v16si lo, hi;
            std::memcpy(&lo, window, 64);
            std::memcpy(&hi, window + 16, 64);
            const v16si w = __builtin_shuffle(lo, hi, rel);
            first += step;
            v16si a, b;
            std::memcpy(&a, l + k, 64);
            std::memcpy(&b, r + k, 64);
            a += (((w << 16) >> 16) * v[i].level_left) >> 7;
            b += ((w >> 16) * v[i].level_right) >> 7;
            std::memcpy(l + k, &a, 64);
            std::memcpy(r + k, &b, 64);
        }
    }
}

RZNA_TARGET_AVX2 void voices_window_avx2(const Voice* v, int count, int32_t* l, int32_t* r, int n) {
    const v8su iota = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < count; i++) {
        uint32_t first = v[i].pos;
        const v8su lanes = iota * v[i].step;
        const uint32_t step = v[i].step * 8;
        for (int k = 0; k < n; k += 8) {
            // With 8 lanes, the largest offset is (0xFFFF + 7 * 0x1FFFF) >> 16 = 14, which is
            // inside the 16 loaded entries.
            const v8si rel = (v8si)(((first & 0xFFFF) + lanes) >> 16);
            const uint32_t* window = v[i].wave + ((first >> 16) & k_wave_mask);
            v8si lo, hi;
            std::memcpy(&lo, window, 32);
            std::memcpy(&hi, window + 8, 32);
            const v8si w = __builtin_shuffle(lo, hi, rel);
            first += step;
            v8si a, b;
            std::memcpy(&a, l + k, 32);
            std::memcpy(&b, r + k, 32);
            a += (((w << 16) >> 16) * v[i].level_left) >> 7;
            b += ((w >> 16) * v[i].level_right) >> 7;
            std::memcpy(l + k, &a, 32);
            std::memcpy(r + k, &b, 32);
        }
    }
}

RZNA_TARGET_AVX2 void voices_avx2(const Voice* v, int count, int32_t* l, int32_t* r, int n) {
    const v8su iota = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < count; i++) {
        v8su pos = v[i].pos + iota * v[i].step;
        const uint32_t step = v[i].step * 8;
        const int* wave = reinterpret_cast<const int*>(v[i].wave);
        for (int k = 0; k < n; k += 8) {
            const __m256i idx = (__m256i)((pos >> 16) & k_wave_mask);
            const v8si w = (v8si)_mm256_i32gather_epi32(wave, idx, 4);
            pos += step;
            v8si a, b;
            std::memcpy(&a, l + k, 32);
            std::memcpy(&b, r + k, 32);
            a += (((w << 16) >> 16) * v[i].level_left) >> 7;
            b += ((w >> 16) * v[i].level_right) >> 7;
            std::memcpy(l + k, &a, 32);
            std::memcpy(r + k, &b, 32);
        }
    }
}
#endif

} // namespace

MixLimit::MixLimit(int count, uint64_t seed) {
    // Each voice owns 512 + 32 = 544 pairs, laid out back to back.
    const size_t stride = k_wave + k_pad;
    waves.resize(static_cast<size_t>(count) * stride);
    voices.resize(static_cast<size_t>(count));
    // Sums of 16 entries past the frames, for the wide loops' last group.
    sums.resize(2 * (k_max_frames + 16));
    uint64_t x = seed;
    auto next = [&]() {
        // This is a 64-bit linear congruential step, keeping the top 31 bits, so one seed always
        // gives the same voices.
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(x >> 33);
    };
    for (size_t at = 0; at < waves.size(); at += stride) {
        for (int k = 0; k < k_wave; k++)
            waves[at + static_cast<size_t>(k)] = next();
        // The pad repeats the first 32 pairs, so a window read past pair 511 sees what the masked
        // index gives.
        for (int k = 0; k < k_pad; k++)
            waves[at + static_cast<size_t>(k_wave + k)] = waves[at + static_cast<size_t>(k)];
    }
    // The step runs from 0x4000 to 0x4000 + 0x1BFFF = 0x1FFFF, always below 0x20000 (two frames),
    // which is the bound the window kernels need.
    for (int i = 0; i < count; i++) {
        Voice& v = voices[static_cast<size_t>(i)];
        v.wave = waves.data() + static_cast<size_t>(i) * stride;
        v.pos = next();
        // Steps of a quarter to twice the wave's own rate, as the song's keys give.
        v.step = 0x4000 + next() % 0x1C000;
        v.level_left = static_cast<int32_t>(next() % 129);
        v.level_right = static_cast<int32_t>(next() % 129);
    }
}

void MixLimit::mix(rznaKernels kernels, int16_t* out, int frames, Read read) {
    int32_t* l = sums.data();
    // The right sums start k_max_frames + 16 entries in, so the last group overrun stays in the
    // left half; for 4410 frames, 276 groups reach entry 4415. Only frames entries are zeroed, and
    // clip reads only those.
    int32_t* r = l + k_max_frames + 16;
    std::memset(l, 0, sizeof(int32_t) * static_cast<size_t>(frames));
    std::memset(r, 0, sizeof(int32_t) * static_cast<size_t>(frames));
    const int count = static_cast<int>(voices.size());
#ifdef RZNA_RENDER_X86
    // read only chooses among the x86 wide loops; the plain loop ignores it.
    const bool window = read == Read::window;
    if (kernels == rznaKernels::avx512 && window)
        voices_window_avx512(voices.data(), count, l, r, frames);
    else if (kernels == rznaKernels::avx512)
        voices_avx512(voices.data(), count, l, r, frames);
    else if (kernels == rznaKernels::avx2 && window)
        voices_window_avx2(voices.data(), count, l, r, frames);
    else if (kernels == rznaKernels::avx2)
        voices_avx2(voices.data(), count, l, r, frames);
    else
#endif
        voices_plain(voices.data(), count, l, r, frames);
    (void)read;
    // The kernels advanced only copies of pos, so each voice moves frames steps here. pos wraps at
    // 2^32, whose integer part 65536 is a multiple of 512, so the loop stays seamless.
    for (Voice& v : voices)
        v.pos += v.step * static_cast<uint32_t>(frames);
    RZNA_KERNEL_CALL(kernels, clip, l, r, out, frames);
}

} // namespace rzbench

namespace {

// 32 voices, as the looped-PCM song sounds, in 0.1 s buffers.
void BM_MixLimit(benchmark::State& state) {
    // A family this processor cannot run is skipped rather than run.
    const auto kernels = static_cast<rznaKernels>(state.range(0));
    const auto read = static_cast<rzbench::MixLimit::Read>(state.range(1));
    if (!rzna_kernels_supported(kernels)) {
        state.SkipWithError("this processor does not run these kernels");
        return;
    }
    // 32 voices with seed 1, so every run mixes identical waves, steps and levels.
    rzbench::MixLimit limit(32, 1);
    // 4410 frames is 0.1 s at 44100 Hz, with two samples per frame.
    std::vector<int16_t> out(4410 * 2);
    int64_t frames = 0;
    for (auto _ : state) {
        limit.mix(kernels, out.data(), 4410, read);
        benchmark::DoNotOptimize(out.data());
        frames += 4410;
    }
    state.SetLabel(std::string(rzna_kernels_name(kernels)) +
                   (read == rzbench::MixLimit::Read::window ? " window" : " gather"));
    state.SetItemsProcessed(frames);
    // kIsRate divides by elapsed time, so 2.0 means twice real time.
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(frames) / 44100.0, benchmark::Counter::kIsRate);
}
// Three families times two read modes gives six runs.
BENCHMARK(BM_MixLimit)
    ->ArgsProduct({{2, 1, 0}, {0, 1}})
    ->ArgNames({"kernels", "window"})
    ->Unit(benchmark::kMillisecond);

} // namespace
