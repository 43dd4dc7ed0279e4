#pragma once
#include "framework/platform/os/files.h"
#include "device_rt.h"
#include <RtAudio.h>
#include <pulse/simple.h>
#include <alsa/asoundlib.h>
#include <pthread.h>
