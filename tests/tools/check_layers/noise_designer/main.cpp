#include "framework/sound/player.h"
