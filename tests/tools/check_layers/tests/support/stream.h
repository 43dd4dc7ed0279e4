#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include "composer/song_view.h"
#include "tools/common/args.h"
#include <RtMidi.h>
