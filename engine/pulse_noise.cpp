/*
 * Reads, writes, compares, copies and clamps a noise design held as a heap array of layers, each
 * owning its own array of envelope points. release frees the point arrays and then the layer
 * array, and allocate rebuilds both with zeroed contents. allocate, copy_from and read_rznoise
 * release on failure, so a failed call leaves an empty design rather than a partly filled one. A
 * file holds eight identifying bytes, a four-byte little-endian version, a varint length, a
 * one-byte layer count, then for each enabled layer a flags varint followed by the parts those
 * flags name. Writing needs the seek callback because the count byte is filled in after the
 * layers.
 */
#include "pulse_noise.h"

#include <cstring>

#include "numeric.h"
#include "bytes_le.h"

namespace {

// Compared with memcmp over exactly eight bytes, so no terminator is needed.
const char k_magic[8] = {'R', 'Z', 'N', 'O', 'I', 'S', 'E', '-'};

// Clamps one oscillator field. A value that is not a number is neither above the limit nor
// 0 or below; left alone it would reach the builder's phase and the writer's tenths.
float clamp_field(float v, float max) {
    if (v > max) return max;
    // With a limit of 200: 250 becomes 200, -3 and 0 become 0, and 37.5 is kept.
    if (!(v > 0.0f)) return 0.0f;
    return v;
}

// Expects lo <= hi; a pan of 150 held to -100..100 becomes 100.
int32_t clamp_i32(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Tenths travel as the single-precision product truncated toward zero.
uint32_t to_tenths(float v) {
    // 0.25f times 10 is 2.5, which is written as 2.
    return static_cast<uint32_t>(rzna_f2i(v * 10.0f));
}

float from_tenths(int v) {
    // The reverse of to_tenths, up to its truncation: 123 reads back as 12.3f, so a field written
    // and read again can differ from the original below one tenth, and compare then reports a
    // change.
    return static_cast<float>(v) / 10.0f;
}

bool floats_differ(float a, float b) {
    // Two NaNs count as different, while 0.0 and -0.0 count as equal.
    return !(a == b);
}

} // namespace

rznaPulse_Noise::rznaPulse_Noise(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos) {
    set_callbacks(read, write, seek, pos);
}

rznaPulse_Noise::~rznaPulse_Noise() {
    release();
}

void rznaPulse_Noise::release() {
    if (units) {
        // Each layer's points are freed before the layer array that holds the pointers to them.
        for (int i = 0; i < unit_num; i++)
            rzna_delete_array(units[i].envelope_points);
        rzna_delete_array(units);
    }
    unit_num = 0;
}

bool rznaPulse_Noise::allocate_envelope(rznaNoiseUnit* unit, int n) {
    if (!unit || n < 0) return false;
    rzna_delete_array(unit->envelope_points);
    // The count is zeroed before allocating, so a failed allocation leaves the layer reporting no
    // points.
    unit->envelope_num = 0;
    if (n == 0) return true;
    unit->envelope_points = rzna_new_array<rznaPoint>(n);
    if (!unit->envelope_points) return false;
    unit->envelope_num = n;
    return true;
}

bool rznaPulse_Noise::allocate(int new_unit_num, int envelope_num) {
    if (new_unit_num < 0 || envelope_num < 0) return false;
    release();
    // A count of zero leaves an empty design and succeeds.
    if (new_unit_num == 0) return true;
    units = rzna_new_array<rznaNoiseUnit>(new_unit_num);
    if (!units) return false;
    // Counted as they are made, so that release frees exactly what exists.
    for (unit_num = 0; unit_num < new_unit_num; unit_num++) {
        if (!allocate_envelope(&units[unit_num], envelope_num)) {
            // The failing unit is counted as well, since its point array is already freed. If unit
            // 2 of 4 fails, unit_num becomes 3 and release visits units 0 to 2.
            unit_num++;
            release();
            return false;
        }
    }
    return true;
}

float rznaPulse_Noise::get_seconds() const {
    // sample_num counts frames at rznaBASE_SPS, whatever rate a build later uses.
    return static_cast<float>(sample_num) / static_cast<float>(rznaBASE_SPS);
}

rznaNoiseUnit* rznaPulse_Noise::get_unit(int index) {
    if (!units || index < 0 || index >= unit_num) return nullptr;
    return &units[index];
}

const rznaNoiseUnit* rznaPulse_Noise::get_unit(int index) const {
    if (!units || index < 0 || index >= unit_num) return nullptr;
    return &units[index];
}

void rznaPulse_Noise::fix_oscillator(rznaNoiseOscillator* osc) {
    if (!osc) return;
    // An unknown type becomes off; it is not moved to the nearest valid type.
    if (osc->type < 0 || osc->type >= rznaNOISE_TYPE_NUM) osc->type = rznaNOISE_NONE;
    osc->freq = clamp_field(osc->freq, k_max_freq);
    osc->volume = clamp_field(osc->volume, k_max_volume);
    osc->offset = clamp_field(osc->offset, k_max_offset);
}

void rznaPulse_Noise::fix_limits() {
    // Only the upper bound is enforced; build refuses a negative length on its own.
    if (sample_num > k_max_sample_num) sample_num = k_max_sample_num;
    for (int i = 0; i < unit_num; i++) {
        rznaNoiseUnit& u = units[i];
        // Disabled layers keep their values unclamped; setup_layer never reads them and the writer
        // skips them.
        if (!u.enabled) continue;
        for (int e = 0; e < u.envelope_num; e++) {
            u.envelope_points[e].x = clamp_i32(u.envelope_points[e].x, 0, k_max_envelope_x);
            u.envelope_points[e].y = clamp_i32(u.envelope_points[e].y, 0, k_max_envelope_y);
        }
        u.pan = clamp_i32(u.pan, -k_max_pan, k_max_pan);
        fix_oscillator(&u.main);
        fix_oscillator(&u.freq);
        fix_oscillator(&u.volume);
    }
}

bool rznaPulse_Noise::oscillator_differs(const rznaNoiseOscillator& a, const rznaNoiseOscillator& b) {
    return a.type != b.type || floats_differ(a.freq, b.freq) || floats_differ(a.volume, b.volume) ||
           floats_differ(a.offset, b.offset) || a.reverse != b.reverse;
}

int rznaPulse_Noise::compare(const rznaPulse_Noise* other) const {
    if (!other) return -1;
    // Equal counts let the loop index both layer arrays with the same bound.
    if (sample_num != other->sample_num || unit_num != other->unit_num) return 1;
    for (int i = 0; i < unit_num; i++) {
        const rznaNoiseUnit& a = units[i];
        const rznaNoiseUnit& b = other->units[i];
        // Equal point counts are checked before the point loop reads both arrays.
        if (a.enabled != b.enabled || a.envelope_num != b.envelope_num || a.pan != b.pan) return 1;
        // The points count too: the designer's history keeps a build only when the design
        // differs, and an envelope-only edit is a different sound.
        for (int e = 0; e < a.envelope_num; e++) {
            if (a.envelope_points[e].x != b.envelope_points[e].x ||
                a.envelope_points[e].y != b.envelope_points[e].y)
                return 1;
        }
        if (oscillator_differs(a.main, b.main) || oscillator_differs(a.freq, b.freq) ||
            oscillator_differs(a.volume, b.volume))
            return 1;
    }
    return 0;
}

bool rznaPulse_Noise::copy_from(const rznaPulse_Noise* source) {
    if (!source) return false;
    // A self-copy would free the source before reading it.
    if (source == this) return true;
    // The copy also takes the source's stream functions.
    copy_callbacks_from(*source);
    release();
    sample_num = source->sample_num;
    // An empty source leaves this design with only its length and its callbacks.
    if (source->unit_num <= 0 || !source->units) return true;
    // Layers start with no points; each then gets an array sized to its own source layer.
    if (!allocate(source->unit_num, 0)) return false;
    for (int i = 0; i < unit_num; i++) {
        const rznaNoiseUnit& s = source->units[i];
        rznaNoiseUnit& d = units[i];
        d.enabled = s.enabled;
        d.pan = s.pan;
        d.main = s.main;
        d.freq = s.freq;
        d.volume = s.volume;
        if (!allocate_envelope(&d, s.envelope_num)) {
            // The whole design is released, not only the layer that failed.
            release();
            return false;
        }
        if (s.envelope_num > 0)
            std::memcpy(d.envelope_points, s.envelope_points, sizeof(rznaPoint) * s.envelope_num);
    }
    return true;
}

int rznaPulse_Noise::unit_flags(const rznaNoiseUnit& unit) {
    // The envelope flag is always set, so every layer carries a point count, even a count of zero.
    // A layer with pan 0 and only its main oscillator on gets 0x04 | 0x10 = 0x14.
    int flags = k_flag_envelope;
    if (unit.pan != 0) flags |= k_flag_pan;
    if (unit.main.type != rznaNOISE_NONE) flags |= k_flag_main;
    if (unit.freq.type != rznaNOISE_NONE) flags |= k_flag_freq;
    if (unit.volume.type != rznaNOISE_NONE) flags |= k_flag_volume;
    return flags;
}

bool rznaPulse_Noise::write_oscillator(void* stream, const rznaNoiseOscillator& osc, int* counter) const {
    // Written in the order type, reverse, freq, volume, offset, the same order read_oscillator
    // reads; the first failed write stops the rest.
    return write_varint(stream, static_cast<uint32_t>(osc.type), counter) &&
           write_varint(stream, osc.reverse ? 1u : 0u, counter) &&
           write_varint(stream, to_tenths(osc.freq), counter) &&
           write_varint(stream, to_tenths(osc.volume), counter) &&
           write_varint(stream, to_tenths(osc.offset), counter);
}

bool rznaPulse_Noise::write_rznoise(void* stream, int* counter) const {
    if (!stream || !cb_write || !cb_seek) return false;

    // Refuse what the reader would refuse rather than write a file that cannot be opened.
    int enabled = 0;
    // Only enabled layers are checked and counted, and a check that fails stops the call before
    // any byte is written.
    for (int i = 0; i < unit_num; i++) {
        if (!units[i].enabled) continue;
        enabled++;
        if (units[i].envelope_num < 0 || units[i].envelope_num > k_max_envelope_points) return false;
    }
    if (enabled > k_max_units) return false;

    int size = counter ? *counter : 0;
    uint8_t version[4];
    // The version is split into bytes low byte first, matching le32 in the reader.
    for (int i = 0; i < 4; i++)
        version[i] = static_cast<uint8_t>(k_version >> (8 * i));
    if (!cb_write(stream, k_magic, 1, 8)) return false;
    if (!cb_write(stream, version, 1, 4)) return false;
    size += 12;
    if (!write_varint(stream, static_cast<uint32_t>(sample_num), &size)) return false;
    // This byte is a placeholder for the layer count and is overwritten once the layers are
    // written.
    const uint8_t zero = 0;
    if (!cb_write(stream, &zero, 1, 1)) return false;
    size += 1;

    const int after_count = size;
    uint8_t written = 0;
    for (int i = 0; i < unit_num; i++) {
        const rznaNoiseUnit& u = units[i];
        if (!u.enabled) continue;
        const int flags = unit_flags(u);
        if (!write_varint(stream, static_cast<uint32_t>(flags), &size)) return false;
        if (!write_varint(stream, static_cast<uint32_t>(u.envelope_num), &size)) return false;
        for (int e = 0; e < u.envelope_num; e++) {
            if (!write_varint(stream, static_cast<uint32_t>(u.envelope_points[e].x), &size)) return false;
            if (!write_varint(stream, static_cast<uint32_t>(u.envelope_points[e].y), &size)) return false;
        }
        if (flags & k_flag_pan) {
            // A pan within -100..100, as fix_limits leaves it, fits one signed byte; -100 is
            // written as 0x9C.
            const uint8_t pan = static_cast<uint8_t>(static_cast<int8_t>(u.pan));
            if (!cb_write(stream, &pan, 1, 1)) return false;
            size += 1;
        }
        if ((flags & k_flag_main) && !write_oscillator(stream, u.main, &size)) return false;
        if ((flags & k_flag_freq) && !write_oscillator(stream, u.freq, &size)) return false;
        if ((flags & k_flag_volume) && !write_oscillator(stream, u.volume, &size)) return false;
        // Counts enabled layers only; the check above keeps the count at k_max_units or less, so
        // it fits the byte.
        written++;
    }

    // Back to the count byte, which is behind everything written since it, and forward again.
    const int since = size - after_count;
    // The offsets are relative. If the layers took 20 bytes, since is 20 and a seek of -21 lands
    // on the count byte; writing it moves one byte forward, and a seek of +20 returns to the end.
    if (!cb_seek(stream, 1, -(since + 1))) return false;
    if (!cb_write(stream, &written, 1, 1)) return false;
    if (!cb_seek(stream, 1, since)) return false;

    if (counter) *counter = size;
    return true;
}

rznaErrorCode rznaPulse_Noise::read_oscillator(void* stream, rznaNoiseOscillator* osc) const {
    int type = 0, reverse = 0, freq = 0, volume = 0, offset = 0;
    if (!read_varint(stream, &type)) return rznaERR_DESC_R;
    // The type is checked before the other fields are read, so an unknown type is reported as a
    // format error rather than a read error.
    if (type < 0 || type >= rznaNOISE_TYPE_NUM) return rznaERR_FMT_UNKNOWN;
    if (!read_varint(stream, &reverse) || !read_varint(stream, &freq) || !read_varint(stream, &volume) ||
        !read_varint(stream, &offset))
        return rznaERR_DESC_R;
    // The oscillator is changed only after all five fields have been read.
    osc->type = type;
    // Any nonzero reverse value is stored as 1.
    osc->reverse = reverse ? 1 : 0;
    osc->freq = from_tenths(freq);
    osc->volume = from_tenths(volume);
    osc->offset = from_tenths(offset);
    return rznaOK;
}

namespace {

// The body of read_rznoise; the caller releases on any failure.
rznaErrorCode read_layers(const rznaPulse_Noise& self, void* stream, rznaIORead rd, int count,
                          rznaNoiseUnit* units) {
    for (int i = 0; i < count; i++) {
        rznaNoiseUnit& u = units[i];
        // Every layer read is enabled, since the writer writes enabled layers only.
        u.enabled = 1;
        int flags = 0;
        if (!self.read_varint(stream, &flags)) return rznaERR_DESC_R;
        // Any bit outside 0x7C rejects the file; flags of 0x84 are a format error.
        if (flags & ~rznaPulse_Noise::k_flag_all) return rznaERR_FMT_UNKNOWN;
        // Without this flag the layer keeps the empty envelope that allocate(count, 0) gave it.
        if (flags & rznaPulse_Noise::k_flag_envelope) {
            int n = 0;
            if (!self.read_varint(stream, &n)) return rznaERR_DESC_R;
            // The count is checked before allocating, so a file cannot request a large array.
            if (n < 0 || n > rznaPulse_Noise::k_max_envelope_points) return rznaERR_FMT_UNKNOWN;
            if (!rznaPulse_Noise::allocate_envelope(&u, n)) return rznaERR_MEMORY;
            for (int e = 0; e < n; e++) {
                if (!self.read_varint(stream, &u.envelope_points[e].x)) return rznaERR_DESC_R;
                if (!self.read_varint(stream, &u.envelope_points[e].y)) return rznaERR_DESC_R;
            }
        }
        if (flags & rznaPulse_Noise::k_flag_pan) {
            int8_t pan = 0;
            // Read raw as a signed byte, so 0x9C comes back as -100.
            if (!rd(stream, &pan, 1, 1)) return rznaERR_DESC_R;
            u.pan = pan;
        }
        rznaErrorCode r = rznaOK;
        if ((flags & rznaPulse_Noise::k_flag_main) && (r = self.read_oscillator(stream, &u.main)) != rznaOK)
            return r;
        if ((flags & rznaPulse_Noise::k_flag_freq) && (r = self.read_oscillator(stream, &u.freq)) != rznaOK)
            return r;
        if ((flags & rznaPulse_Noise::k_flag_volume) &&
            (r = self.read_oscillator(stream, &u.volume)) != rznaOK)
            return r;
    }
    return rznaOK;
}

} // namespace

rznaErrorCode rznaPulse_Noise::read_rznoise(void* stream) {
    // Released first, so every failure below leaves an empty design.
    release();
    if (!stream || !cb_read) return rznaERR_DESC_R;

    char magic[8];
    if (!cb_read(stream, magic, 1, 8)) return rznaERR_DESC_R;
    if (std::memcmp(magic, k_magic, 8) != 0) return rznaERR_INV_CODE;
    uint8_t v[4];
    if (!cb_read(stream, v, 1, 4)) return rznaERR_DESC_R;
    const uint32_t version = le32(v);
    // Versions up to k_version are accepted and read with the same layout.
    if (version > k_version) return rznaERR_FMT_NEW;

    int length = 0;
    if (!read_varint(stream, &length)) return rznaERR_DESC_R;
    // The length is stored without a check; fix_limits clamps it when a build runs.
    sample_num = length;
    uint8_t count = 0;
    if (!cb_read(stream, &count, 1, 1)) return rznaERR_DESC_R;
    // A set high bit is reported as invalid data, before the layer limit is checked.
    if (count & 0x80) return rznaERR_INV_DATA;
    if (count > k_max_units) return rznaERR_FMT_UNKNOWN;
    // A count of zero gives an empty design, and read_layers then reads nothing.
    if (!allocate(count, 0)) return rznaERR_MEMORY;

    const rznaErrorCode r = read_layers(*this, stream, cb_read, count, units);
    // read_layers fills the layers in place, so a failure partway releases whatever was already
    // read.
    if (r != rznaOK) release();
    return r;
}
