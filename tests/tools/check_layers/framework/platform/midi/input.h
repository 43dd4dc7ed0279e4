#pragma once
#include <RtMidi.h>
#include <rtmidi/RtMidi.h>
#include <alsa/asoundlib.h>
