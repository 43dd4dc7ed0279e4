#pragma once
#include "framework/base/desc.h"
#include "engine/mix.h"
