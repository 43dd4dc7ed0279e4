#include "tests/support/stream.h"
#include "fuzz/support/check.h"
#include "framework/base/desc.h"
#include <sys/mman.h>
