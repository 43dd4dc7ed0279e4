#include "desc.h"
#include "../platform/os/files.h"
#include <cstdio>
