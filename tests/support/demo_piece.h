// The demo song: a short piece written out note by note (no generator's chance in it): a lead
// melody on an overtone voice, a bass line on a drawn wave, and drums from three noise designs,
// with a delay on the melody, in A minor at 120 beats a minute, 16 measures (32 s).
#pragma once

#include <cstdint>
#include <vector>

namespace rztest {

// The piece as a project file.
std::vector<uint8_t> demo_piece();

} // namespace rztest
