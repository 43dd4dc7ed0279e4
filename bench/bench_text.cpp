// Text conversions: UTF-8 to UTF-16 over a large mixed text (word files, dialog texts) and a
// short CP932 name to UTF-16 (voice and unit names, converted for every list redraw).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "framework/base/text.h"

namespace {

std::string mixed_utf8(size_t bytes) {
    // Mostly ASCII with Japanese words and an occasional emoji, like a localised words file.
    const std::string line =
        "menu-file;\"\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\" // open and save "
        "\xF0\x9F\x8E\xB5 settings\r\n";
    std::string s;
    while (s.size() < bytes)
        s += line;
    return s;
}

void Utf8ToWide(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        char16_t* out = nullptr;
        int len = 0;
        qoText_utf8_to_wide_n(text.data(), static_cast<int>(text.size()), &out, &len);
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_Utf8ToWide_Mixed(benchmark::State& state) {
    Utf8ToWide(state, mixed_utf8(1 << 20));
}
BENCHMARK(BM_Utf8ToWide_Mixed);

void BM_Utf8ToWide_Japanese(benchmark::State& state) {
    std::string s;
    while (s.size() < (1 << 20))
        s += "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE6\x9B\xB2";
    Utf8ToWide(state, s);
}
BENCHMARK(BM_Utf8ToWide_Japanese);

void BM_WideToUtf8_Mixed(benchmark::State& state) {
    std::string u = mixed_utf8(1 << 20);
    char16_t* w = nullptr;
    int units = 0;
    qoText_utf8_to_wide_n(u.data(), static_cast<int>(u.size()), &w, &units);
    for (auto _ : state) {
        char* out = nullptr;
        qoText_wide_to_utf8_n(w, units, &out, nullptr);
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * units * 2);
    std::free(w);
}
BENCHMARK(BM_WideToUtf8_Mixed);

// A 16-byte name: "Piano" in katakana and ASCII, as the song file stores it.
const char k_name[] = "\x83\x73\x83\x41\x83\x6D Piano-012";

void BM_Cp932NameToWide(benchmark::State& state) {
    for (auto _ : state) {
        char16_t* out = nullptr;
        qoText_acp_to_wide(k_name, &out, nullptr);
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
}
BENCHMARK(BM_Cp932NameToWide);

void BM_WideNameToCp932(benchmark::State& state) {
    char16_t* w = nullptr;
    qoText_acp_to_wide(k_name, &w, nullptr);
    for (auto _ : state) {
        char* out = nullptr;
        qoText_wide_to_acp(w, &out, nullptr);
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    std::free(w);
}
BENCHMARK(BM_WideNameToCp932);

} // namespace
