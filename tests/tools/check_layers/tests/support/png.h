#pragma once
// A PNG writer for the tests: a namesake of libpng's header, which <png.h> never means.
#include <cstdint>
