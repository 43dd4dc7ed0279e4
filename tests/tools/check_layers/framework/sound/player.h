#pragma once
#include "framework/media/image.h"
#include "../base/desc.h"
#include "framework/platform/audio/device.h"
