#include "../tests/support/stream.h"
#include "fuzz/support/check.h"
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <QWidget>
