#include "framework/base/version_config.h"
