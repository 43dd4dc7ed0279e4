#include "args.h"
#include "tools/common/args.h"
#include "engine/core.h"
#include "framework/base/desc.h"
