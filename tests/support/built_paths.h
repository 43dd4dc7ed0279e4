// Where the build put the source tree and the programs a test binary starts. The paths live in
// one small source the build writes for each binary (rz_built_paths in cmake/rz.cmake), not in
// definitions given to every source: a compiler cache hashes a definition's text, so an absolute
// path there would make each clone in another folder (every CI run) compile the large test
// batches anew. A binary defines only the paths it was given; using another fails to link.
#pragma once

namespace rztest::built {
extern const char* const source_dir;
extern const char* const rzkalidor;
extern const char* const rzkalidor_driven;
extern const char* const rznoise;
extern const char* const rznoise_driven;
extern const char* const rzvoice;
extern const char* const rzvoice_driven;
extern const char* const rzrender;
extern const char* const rzinstance_probe;
extern const char* const rzsuite_noise_step;
extern const char* const rzsuite_voice_step;
extern const char* const rzsuite_composer_step;
} // namespace rztest::built

#define RZ_SOURCE_DIR (::rztest::built::source_dir)
#define RZ_KALIDOR (::rztest::built::rzkalidor)
#define RZ_KALIDOR_DRIVEN (::rztest::built::rzkalidor_driven)
#define RZ_NOISE (::rztest::built::rznoise)
#define RZ_NOISE_DRIVEN (::rztest::built::rznoise_driven)
#define RZ_VOICE (::rztest::built::rzvoice)
#define RZ_VOICE_DRIVEN (::rztest::built::rzvoice_driven)
#define RZRENDER_EXE (::rztest::built::rzrender)
#define RZRENDER_PROGRAM (::rztest::built::rzrender)
#define RZ_PROBE (::rztest::built::rzinstance_probe)
#define RZ_SUITE_NOISE (::rztest::built::rzsuite_noise_step)
#define RZ_SUITE_VOICE (::rztest::built::rzsuite_voice_step)
#define RZ_SUITE_COMPOSER (::rztest::built::rzsuite_composer_step)
