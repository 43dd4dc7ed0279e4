/*
 * Holds one unit's playing state for a single note at a time and computes its output frame by
 * frame for the renderer. Each frame tone_envelope steps the envelopes, tone_sample writes both
 * channels' scaled sum into the pan-time rings, tone_supple adds a delayed ring entry to the
 * unit's group sum, and tone_increment_key and tone_increment_sample advance the key and sample
 * positions. Every sample is scaled by velocity, volume, pan, envelope and smooth fade, each as a
 * 64-bit product, a division and saturation. It also reads the headers of old unit chunks.
 */
#include "unit.h"

#include <cstring>

#include "bytes_le.h"
#include "numeric.h"
#include "unit_tone_step.h"
#include "woice.h"

namespace {

constexpr int k_full_level = 128; // velocity, volume and envelope levels
constexpr int k_pan_unity = 64;
constexpr int k_prepared_sps = rznaBASE_SPS;
constexpr int k_frame_bytes = 4; // prepared frames: two 16-bit channels

inline int16_t ld16(const uint8_t* p) {
    return static_cast<int16_t>(le16(p));
}

// a x b / c with the product in 64 bits, stored saturated. Truncates toward zero, as the
// 32-bit formula did for every value a song normally holds.
inline int32_t mul_div(int32_t a, int64_t b, int64_t c) {
    // Example: a = 1000, b = 104, c = 128 gives 104000 / 128 = 812, the .5 dropped.
    return rzna_sat32(static_cast<int64_t>(a) * b / c);
}

} // namespace

rznaUnit::rznaUnit(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos) {
    set_callbacks(read, write, seek, pos);
    // The literal's length is passed explicitly, so no terminator is counted.
    set_name("no name", 7);
}

rznaUnit::~rznaUnit() = default;

const char* rznaUnit::get_name(int* len) const {
    if (len) *len = name_len;
    return name;
}

bool rznaUnit::set_name(const char* text, int len) {
    if (!text || len < 0 || len > k_name_size) return false;
    // Clearing all 17 bytes keeps the name terminated and drops what was left of a longer earlier
    // name.
    std::memset(name, 0, sizeof(name));
    std::memcpy(name, text, static_cast<size_t>(len));
    name_len = len;
    return true;
}

int rznaUnit::played_voice_num() const {
    if (!woice) return 0;
    const int n = woice->get_voice_num();
    // Clamped to 0..k_tone_num: a woice of five voices plays two, and a negative count plays none.
    return n < k_tone_num ? (n < 0 ? 0 : n) : k_tone_num;
}

void rznaUnit::reset_tone_state() {
    group = 0;
    volume = 104;
    velocity = 104;
    tuning = 1.0f;
    portament_num = 0;
    portament_pos = 0;
    pan_vols[0] = pan_vols[1] = k_pan_unity;
    pan_times[0] = pan_times[1] = 0;
}

void rznaUnit::get_play_state(PlayState* out) const {
    out->key_now = key_now;
    out->key_start = key_start;
    out->key_margin = key_margin;
    out->portament_pos = portament_pos;
    out->portament_num = portament_num;
    for (int c = 0; c < 2; c++) {
        out->pan_vols[c] = pan_vols[c];
        out->pan_times[c] = pan_times[c];
    }
    out->volume = volume;
    out->velocity = velocity;
    out->group = group;
    out->tuning = tuning;
    out->woice = woice;
    for (int i = 0; i < k_tone_num; i++)
        out->tones[i] = tones[i];
}

void rznaUnit::set_play_state(const PlayState& state) {
    key_now = state.key_now;
    key_start = state.key_start;
    key_margin = state.key_margin;
    portament_pos = state.portament_pos;
    portament_num = state.portament_num;
    for (int c = 0; c < 2; c++) {
        pan_vols[c] = state.pan_vols[c];
        pan_times[c] = state.pan_times[c];
    }
    volume = state.volume;
    velocity = state.velocity;
    group = state.group;
    tuning = state.tuning;
    woice = state.woice;
    for (int i = 0; i < k_tone_num; i++)
        tones[i] = state.tones[i];
}

bool rznaUnit::set_woice(const rznaWoice* w) {
    if (!w) return false;
    woice = w;
    // The key goes back to the default with no slide pending; tone states and portament_pos are
    // left as they are.
    key_now = key_start = k_default_key;
    key_margin = 0;
    return true;
}

void rznaUnit::detach_woice() {
    woice = nullptr;
    // Zero life counts make every per-frame step skip the tones, so the null woice is never read.
    tone_stop();
}

void rznaUnit::tone_reset(int voice_index, int release_clocks, float step) {
    // Checked against k_tone_num rather than the woice's voices, so this works before any woice is
    // set; envelope fields are left to tone_start.
    if (voice_index < 0 || voice_index >= k_tone_num) return;
    rznaUnitTone& t = tones[voice_index];
    t.sample_pos = 0.0;
    t.life_count = 0;
    t.on_count = 0;
    t.release_clocks = release_clocks;
    t.step = step;
}

void rznaUnit::set_key(int key) {
    key_start = key_now;
    // The slide starts from the key now sounding, which may lie midway through an earlier slide:
    // key_now 0x6000 and key 0x6100 give a margin of 0x100.
    key_margin = rzna_sat32(static_cast<int64_t>(key) - key_start);
    portament_pos = 0;
}

void rznaUnit::finish_portament() {
    key_now = key_start = rzna_sat32(static_cast<int64_t>(key_start) + key_margin);
    key_margin = 0;
}

void rznaUnit::set_pan_volume(int channels, int pan) {
    pan_vols[0] = pan_vols[1] = k_pan_unity;
    if (channels != 2) return;
    // A pan below 64 lowers the right channel and one above lowers the left: pan 100 leaves left
    // 28 and right 64. Anything but stereo stays at 64 on both.
    if (pan < k_pan_unity)
        pan_vols[1] = pan;
    else
        pan_vols[0] = rzna_sat32(2 * int64_t{k_pan_unity} - pan);
}

void rznaUnit::set_pan_time(int channels, int pan, int sps) {
    pan_times[0] = pan_times[1] = 0;
    // Without a rate there is nothing to scale the delay by; the quality setter refuses such
    // rates, so only a caller's mistake gets here.
    if (channels != 2 || sps <= 0) return;
    // Distance from the centre, capped at 63: pan 0 gives 64, then 63.
    const int64_t far =
        pan < k_pan_unity ? int64_t{k_pan_unity} - pan : static_cast<int64_t>(pan) - k_pan_unity;
    // At twice the prepared rate, 63 frames become 63 / 2 = 31.
    const int64_t frames = (far < 63 ? far : 63) * k_prepared_sps / sps;
    // The delay goes on the channel away from the pan side: a left pan delays the right channel.
    pan_times[pan < k_pan_unity ? 1 : 0] = static_cast<int32_t>(frames);
}

void rznaUnit::tone_start(int voice_index, int life, int on_frames) {
    // Without a woice played_voice_num is 0, so nothing starts.
    if (voice_index < 0 || voice_index >= played_voice_num()) return;
    rznaUnitTone& t = tones[voice_index];
    t.life_count = life;
    // A non-positive life only marks the tone silent; the rest of its state stays.
    if (life <= 0) return;
    t.on_count = on_frames;
    t.sample_pos = 0.0;
    t.env_pos = 0;
    t.env_start = t.env_volume = rzna_has_envelope(woice->get_instance(voice_index)) ? 0 : k_full_level;
}

void rznaUnit::tone_stop() {
    for (rznaUnitTone& t : tones)
        t.life_count = 0;
}

void rznaUnit::clear_rings() {
    std::memset(rings, 0, sizeof(rings));
}

void rznaUnit::tone_envelope() {
    const int n = played_voice_num();
    for (int i = 0; i < n; i++)
        rzna_tone_envelope_step(tones[i], woice->get_instance(i));
}

void rznaUnit::tone_sample(bool mute, int channels, int ring_index, int smooth_frames) {
    // The mask keeps the index within the ring, negative indexes included.
    const int ri = ring_index & (k_ring_size - 1);
    // Only the output's channels are zeroed; the other ring stays as it was.
    if (mute && !is_played()) {
        const int out = channels < 0 ? 0 : (channels > 2 ? 2 : channels);
        for (int c = 0; c < out; c++)
            rings[c][ri] = 0;
        return;
    }
    // Both channels are computed whatever the output has: the renderer reads only its own.
    int64_t sum[2] = {0, 0};
    const int n = played_voice_num();
    for (int i = 0; i < n; i++) {
        const rznaUnitTone& t = tones[i];
        if (t.life_count <= 0) continue;
        const rznaVoiceInstance* inst = woice->get_instance(i);
        const int32_t body = inst->body_samples;
        // An empty voice is silence; a position is never read outside the body.
        if (!inst->samples || body <= 0) continue;
        const int64_t frame = rzna_clamp64(rzna_f2i64(t.sample_pos), 0, body - 1);
        const uint8_t* f = inst->samples + frame * k_frame_bytes;
        int32_t s[2] = {ld16(f), ld16(f + 2)};
        // Truncating toward zero: left -3 and right 0 give -1 on both.
        if (channels == 1) s[0] = s[1] = (s[0] + s[1]) / 2;
        const bool enveloped = rzna_has_envelope(inst);
        // Life 10 with smooth_frames 40 scales a value by 10 / 40.
        const bool fading =
            (woice->get_voice(i)->voice_flags & rznaVOICE_FLAG_SMOOTH) && t.life_count < smooth_frames;
        for (int c = 0; c < 2; c++) {
            int32_t v = mul_div(s[c], velocity, k_full_level);
            v = mul_div(v, volume, k_full_level);
            v = mul_div(v, pan_vols[c], k_pan_unity);
            if (enveloped) v = mul_div(v, t.env_volume, k_full_level);
            if (fading) v = mul_div(v, t.life_count, smooth_frames);
            sum[c] += v;
        }
    }
    // Sums are kept in 64 bits so that two loud tones saturate once here instead of wrapping.
    rings[0][ri] = rzna_sat32(sum[0]);
    rings[1][ri] = rzna_sat32(sum[1]);
}

void rznaUnit::tone_supple(int32_t* group_sums, int channel, int ring_index) const {
    // The renderer has k_group_num sums; a group from a file outside them sounds in group 0.
    const int g = group >= 0 && group < k_group_num ? group : 0;
    const int c = channel & 1;
    // ring_index 2 with a 5-frame delay reads entry (2 - 5) & 63 = 61.
    const int64_t at = (static_cast<int64_t>(ring_index) - pan_times[c]) & (k_ring_size - 1);
    group_sums[g] = rzna_sat32(static_cast<int64_t>(group_sums[g]) + rings[c][at]);
}

int rznaUnit::tone_increment_key() {
    if (portament_num > 0 && key_margin != 0) {
        // One step per frame; the last step lands exactly on the target and ends the slide.
        if (portament_pos < portament_num) {
            portament_pos++;
            // Start 0x6000, margin 0x100 and four steps: step 1 gives 0x6040, and step 4 lands on
            // 0x6100.
            key_now = rzna_f2i(static_cast<double>(portament_pos) * static_cast<double>(key_margin) /
                                   static_cast<double>(portament_num) +
                               static_cast<double>(key_start));
        }
        // Reaching the last step folds the target into key_start, so later frames take the else
        // branch.
        if (portament_pos >= portament_num) {
            key_now = rzna_sat32(static_cast<int64_t>(key_start) + key_margin);
            key_start = key_now;
            key_margin = 0;
        }
    } else {
        // With no slide, a key set by set_key sounds at once.
        key_now = rzna_sat32(static_cast<int64_t>(key_start) + key_margin);
    }
    return key_now;
}

void rznaUnit::tone_increment_sample(float factor) {
    const int n = played_voice_num();
    for (int i = 0; i < n; i++) {
        rznaUnitTone& t = tones[i];
        if (t.life_count <= 0) continue;
        // The product is formed in float in this order before the advance adds it to the double
        // position.
        rzna_tone_advance(t, woice->get_instance(i), woice->get_voice(i), t.step * tuning * factor);
    }
}

const rznaUnitTone* rznaUnit::get_tone(int index) const {
    if (index < 0 || index >= k_tone_num) return nullptr;
    return &tones[index];
}

bool rznaUnit::read_old_unit(void* stream, int* group_out) {
    // size (not checked), name[16], type, group
    uint8_t b[24];
    if (!stream || !cb_read || !cb_read(stream, b, 1, sizeof(b))) return false;
    // Only type 1 is accepted; the name sits at bytes 4..19 and the group at 22.
    if (le16(b + 20) != 1) return false;
    // All 16 bytes are taken, padding included, so name_len is 16 even for a shorter name.
    set_name(reinterpret_cast<const char*>(b + 4), k_name_size);
    if (group_out) *group_out = le16(b + 22);
    return true;
}

rznaErrorCode rznaUnit::read_x3x_unit(void* stream, int* group_out) {
    // size (not checked), type, group
    uint8_t b[8];
    if (!stream || !cb_read || !cb_read(stream, b, 1, sizeof(b))) return rznaERR_DESC_R;
    const int type = le16(b + 4);
    // Types 1 to 3 pass; a short read reports rznaERR_DESC_R, another type rznaERR_FMT_UNKNOWN.
    if (type < 1 || type > 3) return rznaERR_FMT_UNKNOWN;
    if (group_out) *group_out = le16(b + 6);
    return rznaOK;
}
