/*
 * Reads and writes the settings blocks as fixed-layout binary files. Each block's read checks its
 * 32-byte code, then its little-endian fields, and any short read, wrong code or bad value resets
 * that block and answers false. load_block and save_block open the file through the folder object,
 * hand the descriptor to the block's read or write, and close it. rzDeviceConfig runs its three
 * blocks in a fixed order, and rzConfig_Build nests a whole stream block, code included, inside
 * its own file.
 */
#include "framework/ui/device_config.h"

#include <cmath>
#include <cstring>

#include "engine/bytes_le.h"
#include "engine/numeric.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"

namespace {

const char k_stream_code[] = "rzConfig_Stream_20160818";
const char k_font_code[] = "rzConfig_Font_20120321";
const char k_midi_code[] = "rzConfig_MIDI_20170326a";
const char k_midi_code_old[] = "rzConfig_MIDI_20120329";
const char k_build_code[] = "rzConfig_Build_20120321";

constexpr int k_name_bytes = rzConfig_STORED_NAME_UNITS * 2;

// A code as stored: the text, then spaces up to 32 bytes.
void make_code(uint8_t out[rzConfig_CODE_SIZE], const char* text) {
    // Spaces fill the whole code first and the text is copied without its terminator, so the text
    // must be at most 32 bytes; every code here is shorter.
    std::memset(out, ' ', rzConfig_CODE_SIZE);
    std::memcpy(out, text, std::strlen(text));
}

bool read_code(qoDesc* desc, uint8_t out[rzConfig_CODE_SIZE]) {
    return desc && desc->read(out, 1, rzConfig_CODE_SIZE);
}

bool code_is(const uint8_t code[rzConfig_CODE_SIZE], const char* text) {
    uint8_t want[rzConfig_CODE_SIZE];
    // Comparing against the padded form means a code matches only when the rest of its 32 bytes
    // are spaces. A code that merely starts with the same text counts as another layout.
    make_code(want, text);
    return std::memcmp(code, want, rzConfig_CODE_SIZE) == 0;
}

bool write_code(qoDesc* desc, const char* text) {
    uint8_t code[rzConfig_CODE_SIZE];
    make_code(code, text);
    return desc && desc->write(code, 1, rzConfig_CODE_SIZE);
}

bool read_u8(qoDesc* desc, uint8_t* out) {
    return desc->read(out, 1, 1);
}

bool read_i32(qoDesc* desc, int32_t* out) {
    uint8_t b[4];
    if (!desc->read(b, 1, 4)) return false;
    *out = static_cast<int32_t>(le32(b));
    return true;
}

bool read_f32(qoDesc* desc, float* out) {
    uint8_t b[4];
    if (!desc->read(b, 1, 4)) return false;
    *out = rzna_bits_float(le32(b));
    return true;
}

bool write_u8(qoDesc* desc, uint8_t v) {
    return desc->write(&v, 1, 1);
}

bool write_i32(qoDesc* desc, int32_t v) {
    uint8_t b[4];
    put_le32(b, static_cast<uint32_t>(v));
    return desc->write(b, 1, 4);
}

bool write_f32(qoDesc* desc, float v) {
    uint8_t b[4];
    put_le32(b, rzna_float_bits(v));
    return desc->write(b, 1, 4);
}

// The first 50 units of a name block. The second half is cleared, so a stored name of 50
// units still ends at its 51st.
bool read_name(qoDesc* desc, char16_t name[rzConfig_NAME_UNITS]) {
    uint8_t b[k_name_bytes];
    if (!desc->read(b, 1, k_name_bytes)) return false;
    for (int i = 0; i < rzConfig_STORED_NAME_UNITS; i++)
        name[i] = static_cast<char16_t>(le16(b + 2 * i));
    for (int i = rzConfig_STORED_NAME_UNITS; i < rzConfig_NAME_UNITS; i++)
        name[i] = 0;
    return true;
}

bool write_name(qoDesc* desc, const char16_t name[rzConfig_NAME_UNITS]) {
    uint8_t b[k_name_bytes];
    // Only the first 50 units are written, so a longer name is cut at 50. A name of exactly 50
    // units is stored without a terminator, and read_name gives it one.
    for (int i = 0; i < rzConfig_STORED_NAME_UNITS; i++)
        put_le16(b + 2 * i, name[i]);
    return desc->write(b, 1, k_name_bytes);
}

// Saves one block through a temporary file: the old file is replaced only when the write and
// the close both succeeded.
template <typename Block>
bool save_block(const qoFile2* folder, const char16_t* sub_folder, const char16_t* name,
                const char16_t* extension, const Block& block) {
    if (!folder) return false;
    qoDesc* d = nullptr;
    if (!folder->open_w(&d, sub_folder, name, extension)) return false;
    // A failed write abandons the descriptor before deleting it, so the close below is reached
    // only after a whole block was written.
    if (!block.write(d)) {
        d->abandon();
        delete d;
        return false;
    }
    // The close's result is the answer, so a failed close fails the save just like a failed write.
    return d->close_and_delete();
}

template <typename Block>
bool load_block(const qoFile2* folder, const char16_t* sub_folder, const char16_t* name,
                const char16_t* extension, Block* block) {
    if (!folder) return false;
    qoDesc* d = nullptr;
    if (!folder->open_r(&d, sub_folder, name, extension)) return false;
    // The read's result is kept and the close's is ignored, because the block already holds what
    // was read, or its defaults after a reset.
    const bool ok = block->read(d);
    d->close_and_delete();
    return ok;
}

} // namespace

// ---- stream block ---------------------------------------------------------------------------

rzConfig_Stream::rzConfig_Stream(int32_t default_sps_, int32_t default_ch_num_, float default_buffer_sec_)
    : default_sps(default_sps_), default_ch_num(default_ch_num_), default_buffer_sec(default_buffer_sec_),
      sps(default_sps_), ch_num(default_ch_num_), buffer_sec(default_buffer_sec_) {}

bool rzConfig_Stream::is_valid(int32_t sps_, int32_t ch_num_, float buffer_sec_) {
    // Example: 44100 Hz, 2 channels and 0.1 s pass, while 96000 Hz, 3 channels or 0.005 s each
    // fail.
    if (ch_num_ != 1 && ch_num_ != 2) return false;
    if (sps_ != 11025 && sps_ != 22050 && sps_ != 44100 && sps_ != 48000) return false;
    return std::isfinite(buffer_sec_) && buffer_sec_ >= 0.01f && buffer_sec_ <= 1.0f;
}

void rzConfig_Stream::reset() {
    sps = default_sps;
    ch_num = default_ch_num;
    buffer_sec = default_buffer_sec;
}

bool rzConfig_Stream::read(qoDesc* desc) {
    uint8_t code[rzConfig_CODE_SIZE];
    int32_t r = 0, c = 0;
    float s = 0;
    // The three values go to locals and are stored only after is_valid, so a short or bad file
    // never leaves a mix of file and default values. The file is 44 bytes: the code, then rate,
    // channels and seconds.
    if (!read_code(desc, code) || !code_is(code, k_stream_code) || !read_i32(desc, &r) ||
        !read_i32(desc, &c) || !read_f32(desc, &s) || !is_valid(r, c, s)) {
        reset();
        return false;
    }
    sps = r;
    ch_num = c;
    buffer_sec = s;
    return true;
}

bool rzConfig_Stream::write(qoDesc* desc) const {
    return write_code(desc, k_stream_code) && write_i32(desc, sps) && write_i32(desc, ch_num) &&
           write_f32(desc, buffer_sec);
}

// ---- font block -----------------------------------------------------------------------------

void rzConfig_Font::reset() {
    std::memset(name, 0, sizeof name);
}

bool rzConfig_Font::read(qoDesc* desc) {
    uint8_t code[rzConfig_CODE_SIZE];
    // The file is 132 bytes: the code and a 100-byte name block.
    if (!read_code(desc, code) || !code_is(code, k_font_code) || !read_name(desc, name)) {
        reset();
        return false;
    }
    return true;
}

bool rzConfig_Font::write(qoDesc* desc) const {
    return write_code(desc, k_font_code) && write_name(desc, name);
}

// ---- MIDI block -----------------------------------------------------------------------------

void rzConfig_MIDI::reset() {
    std::memset(device_name, 0, sizeof device_name);
    use_velocity = 1;
    key_tuning = 1.0f;
}

bool rzConfig_MIDI::read(qoDesc* desc) {
    uint8_t code[rzConfig_CODE_SIZE];
    bool ok = read_code(desc, code);
    // The old code is tried only when the current one fails. Both layouts carry the name and the
    // velocity byte, but only the current one carries the tuning, so an old file (133 bytes
    // against 137) keeps 1.0.
    const bool current = ok && code_is(code, k_midi_code);
    const bool old = ok && !current && code_is(code, k_midi_code_old);
    ok = (current || old) && read_name(desc, device_name) && read_u8(desc, &use_velocity);
    float tuning = 1.0f;
    if (ok && current) ok = read_f32(desc, &tuning);
    if (!ok) {
        reset();
        return false;
    }
    // A tuning that is not a number would silence or wreck every note played.
    key_tuning = std::isfinite(tuning) ? tuning : 1.0f;
    return true;
}

bool rzConfig_MIDI::write(qoDesc* desc) const {
    // The current code and the tuning are always written, so an old-layout file that is read and
    // saved again comes back in the current layout.
    return write_code(desc, k_midi_code) && write_name(desc, device_name) && write_u8(desc, use_velocity) &&
           write_f32(desc, key_tuning);
}

// ---- the three blocks together --------------------------------------------------------------

rzDeviceConfig::rzDeviceConfig(const qoFile2* folder, int32_t default_sps, int32_t default_ch_num,
                               float default_buffer_sec)
    : stream(default_sps, default_ch_num, default_buffer_sec), folder_(folder) {}

bool rzDeviceConfig::load_all() {
    // The && stops at the first failure. After a stream failure, the font and MIDI blocks are not
    // read and keep whatever they held, such as their constructor defaults.
    return load_block(folder_, rzConfig_FOLDER, rzConfig_STREAM_NAME, rzConfig_EXTENSION, &stream) &&
           load_block(folder_, rzConfig_FOLDER, rzConfig_FONT_NAME, rzConfig_EXTENSION, &font) &&
           load_block(folder_, rzConfig_FOLDER, rzConfig_MIDI_NAME, rzConfig_EXTENSION, &midi);
}

bool rzDeviceConfig::save_all() {
    // A failed stream save leaves the font and MIDI files as they were.
    return save_block(folder_, rzConfig_FOLDER, rzConfig_STREAM_NAME, rzConfig_EXTENSION, stream) &&
           save_block(folder_, rzConfig_FOLDER, rzConfig_FONT_NAME, rzConfig_EXTENSION, font) &&
           save_block(folder_, rzConfig_FOLDER, rzConfig_MIDI_NAME, rzConfig_EXTENSION, midi);
}

void rzDeviceConfig::reset_all() {
    stream.reset();
    font.reset();
    midi.reset();
}

// ---- build options --------------------------------------------------------------------------

rzConfig_Build::rzConfig_Build(int32_t default_sps, int32_t default_ch_num)
    : stream(default_sps, default_ch_num, 0.1f) {
    // reset gives the build fields their values, since the initializer list sets only the stream,
    // whose default buffer is 0.1 s.
    reset();
}

void rzConfig_Build::reset() {
    stream.reset();
    units_mute = 0;
    scope = 0;
    play_sec = 0;
    fadeout_sec = 0;
    volume = 1.0f;
}

bool rzConfig_Build::read(qoDesc* desc) {
    uint8_t code[rzConfig_CODE_SIZE];
    // The nested stream.read checks its own code and range but resets only the stream, so the
    // reset below clears the rest too. The layout is the 32-byte code, the 44-byte stream block,
    // one byte and four 4-byte values: 93 bytes.
    bool ok = read_code(desc, code) && code_is(code, k_build_code) && stream.read(desc) &&
              read_u8(desc, &units_mute) && read_i32(desc, &scope) && read_f32(desc, &play_sec) &&
              read_f32(desc, &fadeout_sec) && read_f32(desc, &volume);
    // The build multiplies and counts samples with these.
    ok = ok && std::isfinite(play_sec) && std::isfinite(fadeout_sec) && std::isfinite(volume);
    if (!ok) reset();
    return ok;
}

bool rzConfig_Build::write(qoDesc* desc) const {
    return write_code(desc, k_build_code) && stream.write(desc) && write_u8(desc, units_mute) &&
           write_i32(desc, scope) && write_f32(desc, play_sec) && write_f32(desc, fadeout_sec) &&
           write_f32(desc, volume);
}

bool rzConfig_Build::load(const qoFile2* folder) {
    return load_block(folder, nullptr, rzConfig_BUILD_NAME, rzConfig_BUILD_EXTENSION, this);
}

bool rzConfig_Build::save(const qoFile2* folder) const {
    return save_block(folder, nullptr, rzConfig_BUILD_NAME, rzConfig_BUILD_EXTENSION, *this);
}
