#pragma once
#include <rtaudio/RtAudio.h>
