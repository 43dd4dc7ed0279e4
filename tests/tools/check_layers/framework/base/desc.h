#pragma once
#include "engine/core.h"
#include "framework/platform/os/files.h"
#include <png.h>
