// Preparing woices: tone_ready runs for every woice at each load and each stream start, so a
// song with many sampled voices waits on these passes. The PCM voice is measured beside the
// plain route it replaces (copy the sample, then convert channels, bits and rate one after
// another); the envelope fill with few and with very many key points.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/numeric.h"
#include "engine/pulse_pcm.h"
#include "engine/woice.h"

namespace {

void fill(rznaPulse_PCM* p, int channels, int sps, int bits, int frames) {
    p->create(channels, sps, bits, frames);
    uint8_t* b = p->get_buffer_writable();
    uint32_t x = 1;
    for (int i = 0; i < p->get_buffer_size(); i++) {
        x = x * 1664525u + 1013904223u;
        b[i] = static_cast<uint8_t>(x >> 24);
    }
}

// Ten seconds of sound in the given format.
void pcm_woice(rznaWoice* w, int channels, int bits, int sps) {
    w->allocate(1);
    rznaVoiceUnit* v = w->get_voice_writable(0);
    v->wave_type = rznaWAVE_PCM;
    fill(v->pcm, channels, sps, bits, sps * 10);
}

void BM_PcmVoiceToneReady(benchmark::State& state) {
    rznaWoice w(nullptr, nullptr, nullptr, nullptr);
    pcm_woice(&w, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
              static_cast<int>(state.range(2)));
    for (auto _ : state) {
        if (w.tone_ready_sample(nullptr) != rznaOK) state.SkipWithError("tone_ready failed");
        benchmark::DoNotOptimize(w.get_instance(0)->samples);
    }
    state.SetItemsProcessed(state.iterations() * state.range(2) * 10);
}

void BM_PcmVoiceCopyThenConvert(benchmark::State& state) {
    rznaWoice w(nullptr, nullptr, nullptr, nullptr);
    pcm_woice(&w, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
              static_cast<int>(state.range(2)));
    rznaPulse_PCM work(nullptr, nullptr, nullptr, nullptr);
    for (auto _ : state) {
        if (!work.copy_from(w.get_voice(0)->pcm) || !work.convert(2, 44100, 16))
            state.SkipWithError("convert");
        benchmark::DoNotOptimize(work.get_buffer());
    }
    state.SetItemsProcessed(state.iterations() * state.range(2) * 10);
}

#define PCM_FORMATS                                                                                          \
    Args({1, 8, 22050})->Args({2, 16, 44100})->Args({1, 16, 44100})->Args({2, 16, 48000})->Args({1, 8, 11025})

BENCHMARK(BM_PcmVoiceToneReady)->PCM_FORMATS->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PcmVoiceCopyThenConvert)->PCM_FORMATS->Unit(benchmark::kMillisecond);

// A 60-second envelope at 48 kHz from range(0) key points spread evenly over it.
void BM_EnvelopeFill(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    rznaWoice w(nullptr, nullptr, nullptr, nullptr);
    w.allocate(1);
    rznaVoiceUnit* v = w.get_voice_writable(0);
    v->data_flags = rznaDATA_FLAG_ENVELOPE;
    v->envelope_fps = 1000;
    v->envelope_head_num = points;
    v->envelope_tail_num = 1;
    v->envelope_points = rzna_new_array<rznaPoint>(points + 1);
    for (int i = 0; i < points; i++)
        v->envelope_points[i] = {60000 / points, (i * 37) % 129};
    v->envelope_points[points] = {100, 0};
    for (auto _ : state) {
        if (w.tone_ready_envelope(48000) != rznaOK) state.SkipWithError("envelope failed");
        benchmark::DoNotOptimize(w.get_instance(0)->envelope);
    }
    state.SetItemsProcessed(state.iterations() * 60 * 48000);
}

BENCHMARK(BM_EnvelopeFill)->Arg(4)->Arg(1000)->Arg(60000)->Unit(benchmark::kMillisecond);

// The hostile voice file's envelope: a few bytes that put one point 380 seconds away at level
// range(0), nearly the largest table a voice may hold (16.8 million entries at 44100 Hz).
void BM_EnvelopeLongPiece(benchmark::State& state) {
    rznaWoice w(nullptr, nullptr, nullptr, nullptr);
    w.allocate(1);
    rznaVoiceUnit* v = w.get_voice_writable(0);
    v->data_flags = rznaDATA_FLAG_ENVELOPE;
    v->envelope_fps = 1000;
    v->envelope_head_num = 1;
    v->envelope_tail_num = 1;
    v->envelope_points = rzna_new_array<rznaPoint>(2);
    v->envelope_points[0] = {380000, static_cast<int32_t>(state.range(0))};
    v->envelope_points[1] = {1, 0};
    for (auto _ : state) {
        if (w.tone_ready_envelope(44100) != rznaOK) state.SkipWithError("envelope failed");
        benchmark::DoNotOptimize(w.get_instance(0)->envelope);
    }
    state.SetItemsProcessed(state.iterations() * 380 * 44100);
}

BENCHMARK(BM_EnvelopeLongPiece)->Arg(0)->Arg(100)->Arg(INT32_MAX)->Unit(benchmark::kMillisecond);

// The voice editor's rebuild of a whole voice (its ready_tone): two overtone units of 31
// harmonics, each with an envelope of 31 points over two seconds, prepared for a 48000 Hz
// stream. Target: under 2 ms in a release build.
void BM_EditorVoiceToneReady(benchmark::State& state) {
    rznaWoice w(nullptr, nullptr, nullptr, nullptr);
    w.allocate(2);
    for (int u = 0; u < 2; u++) {
        rznaVoiceUnit* v = w.get_voice_writable(u);
        v->volume = 64;
        v->voice_flags = rznaVOICE_FLAG_LOOP | rznaVOICE_FLAG_SMOOTH;
        v->data_flags = rznaDATA_FLAG_WAVE | rznaDATA_FLAG_ENVELOPE;
        v->wave_type = rznaWAVE_OVERTONE;
        v->wave_reso = 256;
        v->wave_num = 31;
        v->wave_points = rzna_new_array<rznaPoint>(31);
        for (int h = 0; h < 31; h++)
            v->wave_points[h] = {h + 1, (h * 53 + u * 17) % 257 - 128};
        v->envelope_fps = 1000;
        v->envelope_head_num = 31;
        v->envelope_tail_num = 1;
        v->envelope_points = rzna_new_array<rznaPoint>(32);
        v->envelope_points[0] = {0, 0};
        for (int k = 1; k < 31; k++)
            v->envelope_points[k] = {2000 / 30, (k * 37) % 129};
        v->envelope_points[31] = {400, 0};
    }
    for (auto _ : state) {
        if (w.tone_ready(nullptr, 48000) != rznaOK) state.SkipWithError("tone_ready failed");
        benchmark::DoNotOptimize(w.get_instance(1)->envelope);
    }
}

BENCHMARK(BM_EditorVoiceToneReady)->Unit(benchmark::kMicrosecond);

// A woice of range(0) small drawn voices, each with a short envelope, as a hand-made voice file
// holds them (6 bytes a voice): the time per voice stays flat as the count grows.
void BM_ManyVoicesToneReady(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    rznaWoice w(nullptr, nullptr, nullptr, nullptr);
    w.allocate(n);
    for (int i = 0; i < n; i++) {
        rznaVoiceUnit* v = w.get_voice_writable(i);
        v->data_flags = rznaDATA_FLAG_WAVE | rznaDATA_FLAG_ENVELOPE;
        v->wave_num = 2;
        v->wave_reso = 256;
        v->wave_points = rzna_new_array<rznaPoint>(2);
        v->wave_points[0] = {0, 0};
        v->wave_points[1] = {128, 100};
        v->envelope_fps = 1000;
        v->envelope_head_num = 1;
        v->envelope_tail_num = 1;
        v->envelope_points = rzna_new_array<rznaPoint>(2);
        v->envelope_points[0] = {1, 128};
        v->envelope_points[1] = {1, 0};
    }
    for (auto _ : state) {
        if (w.tone_ready(nullptr, 44100) != rznaOK) state.SkipWithError("tone_ready failed");
        benchmark::DoNotOptimize(w.get_instance(n - 1)->samples);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_ManyVoicesToneReady)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// The hostile project's woice as its reader meets it: a voice file of range(0) voices of six
// zero bytes each (volume 0, no wave, no envelope), read and prepared. Each voice still makes a
// unit, an instance, three sources and one 400-frame cycle, about 2 KB: the time per voice
// stays flat as the count grows. A first load also pays for those pages (about 50000 page
// faults at 100000 voices), which a repeated run here does not show.
struct ByteStream {
    std::vector<uint8_t> bytes;
    size_t at = 0;
};

bool byte_read(void* stream, void* destination, int size, int count) {
    auto* s = static_cast<ByteStream*>(stream);
    const size_t n = static_cast<size_t>(size) * static_cast<size_t>(count);
    if (size < 0 || count < 0 || n > s->bytes.size() - s->at) return false;
    std::memcpy(destination, s->bytes.data() + s->at, n);
    s->at += n;
    return true;
}

bool byte_seek(void* stream, int origin, int offset) {
    auto* s = static_cast<ByteStream*>(stream);
    const int64_t base = origin == 0   ? 0
                         : origin == 1 ? static_cast<int64_t>(s->at)
                                       : static_cast<int64_t>(s->bytes.size());
    const int64_t to = base + offset;
    if (to < 0 || to > static_cast<int64_t>(s->bytes.size())) return false;
    s->at = static_cast<size_t>(to);
    return true;
}

bool byte_pos(void* stream, int* position) {
    *position = static_cast<int>(static_cast<ByteStream*>(stream)->at);
    return true;
}

void BM_ManyZeroVoicesReadAndPrepared(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> body = {0, 0, 0};
    for (uint32_t v = n;; v >>= 7) {
        body.push_back(static_cast<uint8_t>((v & 0x7F) | (v > 0x7F ? 0x80 : 0)));
        if (v <= 0x7F) break;
    }
    body.resize(body.size() + size_t{6} * n, 0);
    ByteStream file;
    file.bytes = {'R', 'Z', 'V', 'O', 'I', 'C', 'E', '-'};
    for (uint32_t field : {rznaWoice::k_rzvoice_version, static_cast<uint32_t>(body.size())})
        for (int i = 0; i < 4; i++)
            file.bytes.push_back(static_cast<uint8_t>(field >> (8 * i)));
    file.bytes.insert(file.bytes.end(), body.begin(), body.end());
    for (auto _ : state) {
        rznaWoice w(byte_read, nullptr, byte_seek, byte_pos);
        file.at = 0;
        if (w.read_rzvoice(&file) != rznaOK || w.tone_ready(nullptr, 44100) != rznaOK)
            state.SkipWithError("read or prepare failed");
        benchmark::DoNotOptimize(w.get_instance(static_cast<int>(n) - 1)->samples);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_ManyZeroVoicesReadAndPrepared)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One voice's wave of range(1) points drawn over its cycle: the cost per point-frame that the
// work budget bounds (rznaWoice::k_default_prepare_work point-frames a song). range(0): 1 for
// an overtone wave (a sine per point and frame), 0 for a coordinate wave (a step along the
// points per frame, all of them when they lie at the start of the cycle).
void BM_WaveDrawnPerPoint(benchmark::State& state) {
    const bool overtone = state.range(0) == 1;
    const int points = static_cast<int>(state.range(1));
    rznaWoice w(nullptr, nullptr, nullptr, nullptr);
    w.allocate(1);
    rznaVoiceUnit* v = w.get_voice_writable(0);
    v->wave_type = overtone ? rznaWAVE_OVERTONE : rznaWAVE_COORDINATE;
    v->wave_reso = 256;
    v->wave_num = points;
    v->wave_points = rzna_new_array<rznaPoint>(points);
    for (int i = 0; i < points; i++)
        v->wave_points[i] = overtone ? rznaPoint{i % 64 + 1, 64} : rznaPoint{0, (i * 37) % 255 - 127};
    w.set_prepare_work_budget(int64_t{points} * rznaWoice::k_wave_cycle);
    for (auto _ : state) {
        if (w.tone_ready_sample(nullptr) != rznaOK) state.SkipWithError("tone_ready failed");
        benchmark::DoNotOptimize(w.get_instance(0)->samples);
    }
    // Items are point-frames: the time per item is the cost the budget counts.
    state.SetItemsProcessed(state.iterations() * points * rznaWoice::k_wave_cycle);
}

BENCHMARK(BM_WaveDrawnPerPoint)
    ->ArgsProduct({{0, 1}, {31, 1000, rznaWoice::k_default_prepare_work / rznaWoice::k_wave_cycle}})
    ->Unit(benchmark::kMillisecond);

} // namespace
