// The clean fixture: every allowed arrow once, so a checker that refuses too much fails here.
#pragma once
#include <cstdint>
#include <vector>
#include <stdint.h>
#include <immintrin.h>
#include <cpuid.h>
#include <vorbis/vorbisfile.h>
#include "engine/mix.h"
