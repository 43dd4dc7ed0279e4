#pragma once
#include "framework/sound/player.h"
#include "framework/platform/qt/widget.h"
#include "framework/platform/midi/input.h"
