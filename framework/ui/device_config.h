// Device settings: the stream quality, the font of the composer's names and the MIDI input
// choice, each in a small file of the "rezona-config" folder of the program's settings folder,
// and the composer's WAV build options in "bld_cfg.bin". Every file starts with a 32-byte code
// naming its layout (the text, then spaces up to 32, no terminator); numbers are little endian.
//
// The files come from outside: a value the stream could not start with (a channel count other
// than 1 or 2, a rate the dialogs cannot choose, a buffer outside 0.01 .. 1 s, a non-finite
// float) is rejected like a file of another layout, so one corrupt file never stops every start.
#pragma once

#include <cstdint>

class qoDesc;
class qoFile2;
struct rzpWindow;

// File names, one place each.
constexpr const char16_t* rzConfig_FOLDER = u"rezona-config";
constexpr const char16_t* rzConfig_EXTENSION = u"conf";
constexpr const char16_t* rzConfig_STREAM_NAME = u"strm_operate";
constexpr const char16_t* rzConfig_FONT_NAME = u"font";
constexpr const char16_t* rzConfig_MIDI_NAME = u"midi";
constexpr const char16_t* rzConfig_BUILD_NAME = u"bld_cfg";
constexpr const char16_t* rzConfig_BUILD_EXTENSION = u"bin";

constexpr int rzConfig_CODE_SIZE = 32;
// The name blocks hold 100 units; only the first 50 reach the file.
constexpr int rzConfig_NAME_UNITS = 100;
constexpr int rzConfig_STORED_NAME_UNITS = 50;

// The stream block: defaults given by the program, current values from the file or a dialog.
class rzConfig_Stream {
  public:
    rzConfig_Stream(int32_t default_sps, int32_t default_ch_num, float default_buffer_sec);

    // Code, rate, channels, seconds. A short read, another code or a value out of range sets
    // current = defaults and answers false.
    bool read(qoDesc* desc);
    bool write(qoDesc* desc) const;
    void reset();

    // The values a stream can start with.
    static bool is_valid(int32_t sps, int32_t ch_num, float buffer_sec);

    int32_t default_sps;
    int32_t default_ch_num;
    float default_buffer_sec;
    int32_t sps;
    int32_t ch_num;
    float buffer_sec;
};

// The font of the composer's name glyphs: a zero-terminated face name.
class rzConfig_Font {
  public:
    rzConfig_Font() { reset(); }
    bool read(qoDesc* desc);
    bool write(qoDesc* desc) const;
    void reset();

    char16_t name[rzConfig_NAME_UNITS];
};

// The MIDI input choice: the device's name (all zero: none), the velocity switch and the key
// tuning applied to notes from the MIDI and PC keyboards.
class rzConfig_MIDI {
  public:
    rzConfig_MIDI() { reset(); }
    // The current layout, or the older one without key tuning (tuning 1.0).
    bool read(qoDesc* desc);
    bool write(qoDesc* desc) const;
    void reset();

    char16_t device_name[rzConfig_NAME_UNITS];
    uint8_t use_velocity;
    float key_tuning;
};

// The three blocks of one program, read and written together on its settings folder.
class rzDeviceConfig {
  public:
    // folder is not owned and must outlive the object.
    rzDeviceConfig(const qoFile2* folder, int32_t default_sps, int32_t default_ch_num,
                   float default_buffer_sec);
    ~rzDeviceConfig() = default;
    rzDeviceConfig(const rzDeviceConfig&) = delete;
    rzDeviceConfig& operator=(const rzDeviceConfig&) = delete;

    // Stream, font, MIDI in this order; stops at the first file that does not open or is
    // rejected (a rejected file resets its own block). True only when all three were read.
    bool load_all();
    // The same three files, each saved through a temporary file: a failed write or close keeps
    // the old file. Stops at the first failure; true only when all three were saved.
    bool save_all();
    void reset_all();

    rzConfig_Stream stream;
    rzConfig_Font font;
    rzConfig_MIDI midi;

  private:
    const qoFile2* folder_;
};

// The composer's WAV build options with their own stream block.
class rzConfig_Build {
  public:
    rzConfig_Build(int32_t default_sps, int32_t default_ch_num);

    void reset();
    // Any failure, a stream value out of range or a non-finite float resets everything and
    // answers false.
    bool read(qoDesc* desc);
    bool write(qoDesc* desc) const;

    // "bld_cfg.bin" in the folder itself (no sub-folder). A failed save keeps the old file.
    bool load(const qoFile2* folder);
    bool save(const qoFile2* folder) const;

    rzConfig_Stream stream;
    uint8_t units_mute;
    int32_t scope;
    float play_sec;
    float fadeout_sec;
    float volume;
};

// The channel and rate choices of the quality dialogs, over two combo boxes of a dialog: the
// lists in a fixed order (mono, stereo; 11025, 22050, 44100, 48000 Hz), so a selection's index
// is the value. A rate the list lacks selects 44100, and no selection reads as 44100 too.
void quality_combos_fill(rzpWindow* dialog, int channel_id, int rate_id, bool japanese);
void quality_combos_select(rzpWindow* dialog, int channel_id, int channels, int rate_id, int rate);
void quality_combos_read(rzpWindow* dialog, int channel_id, int* channels, int rate_id, int* rate);

// Starts the desktop's volume mixer: the first of pavucontrol, pwvucontrol and
// gnome-control-center (with "sound") that starts. window is unused (the desktop places it).
bool open_volume_mixer(rzpWindow* window);
// The menu's command: the mixer, or a box over the window that names the mixers looked for, so
// that the command never does nothing without a word.
void open_volume_mixer_or_say(rzpWindow* window);
extern const char16_t k_no_volume_mixer_text[];

// The launcher open_volume_mixer runs each candidate through (null restores the system's:
// start without waiting). argument is null for a program that takes none. For tests.
typedef bool (*rzMixerLauncher)(const char* program, const char* argument, void* user);
void open_volume_mixer_set_launcher(rzMixerLauncher launcher, void* user);
