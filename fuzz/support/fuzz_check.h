// What every harness checks with: a broken expectation aborts, which the fuzzer reports with
// the input that caused it, in every build (assert would vanish under NDEBUG).
#pragma once

#include <cstdlib>

#define CHECK(x)                                                                                             \
    do {                                                                                                     \
        if (!(x)) std::abort();                                                                              \
    } while (0)
