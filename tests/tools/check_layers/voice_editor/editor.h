#pragma once
#include "framework/media/image.h"
