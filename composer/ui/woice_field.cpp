#include <algorithm>

#include "composer/app.h"
#include "composer/current.h"
#include "composer/ui/interface.h"
#include "composer/ui/tab.h"
#include "composer/ui/woice_list.h"
#include "engine/numeric.h"
#include "engine/pulse_noise.h"
#include "engine/pulse_oggv.h"
#include "engine/pulse_pcm.h"
#include "engine/service.h"
#include "engine/woice.h"
#include "framework/ui/digits.h"
#include "framework/ui/sheet_cells.h"

namespace {

constexpr int k_colour_back = 102;
constexpr float k_list_top = 96.0f;

// The places of a row's icons and numbers, from the field's left.
constexpr float k_channels_x = 32, k_bits_x = 56, k_rate_x = 88, k_count_x = 148, k_count_unit_x = 196;
constexpr float k_digits_y = 4;
constexpr int k_count_digits = 6;

// The rates with a cell of their own, in cell order; PCM voices use the first four only.
constexpr int k_rates[] = {11025, 22050, 44100, 48000, 24000, 32000, 8000};
constexpr int k_pcm_rates = 4;

qoFRect g_field{0, 0, 0, 0};
uint32_t g_back = 0;

int woice_count() {
    return g_composer.service ? g_composer.service->woice_num() : 0;
}

void put(float x, float y, const qoFRect& cell) {
    g_composer.draw->put(x, y, &cell, if_surface_fields, &g_field);
}

// Member i of a column of 16-dot cells.
qoFRect member(const qoFRect& cells, int i) {
    return qoCell_row(cells, 16, 16, i);
}

void put_rate(float x, float y, int sps, int rates) {
    for (int i = 0; i < rates; ++i)
        if (sps == k_rates[i]) {
            put(x + k_rate_x, y, member(qoCell_rzk_woice_rate, i));
            return;
        }
    put(x + k_rate_x, y, qoCell_rzk_woice_rate_other);
}

void put_channels(float x, float y, int channels) {
    if (channels >= 1) put(x + k_channels_x, y, member(qoCell_rzk_woice_channels, channels >= 2 ? 1 : 0));
}

void put_count(float x, float y, int samples) {
    digits_put_int_clip(x + k_count_x, y + k_digits_y, samples, k_count_digits, &g_field);
    put(x + k_count_unit_x, y, qoCell_rzk_woice_samples);
}

// One voice's row. A voice that lacks the data its type reads (a voice file without voices, a
// source that never loaded) shows its type icon only.
void put_row(const rznaWoice* woice, float x, float y) {
    const int type = woice->get_type();
    if (type < rznaWOICE_PCM || type > rznaWOICE_OGGV) return;
    put(x, y, member(qoCell_rzk_woice_type, type - rznaWOICE_PCM));
    if (type == rznaWOICE_VOICE) {
        // The units sound a voice file's first two voices only.
        const int voices = woice->get_voice_num();
        if (voices >= 1) put(x + k_channels_x, y, member(qoCell_rzk_woice_voices, voices >= 2 ? 1 : 0));
        return;
    }
    const rznaVoiceUnit* voice = woice->get_voice(0);
    if (!voice) return;
    if (type == rznaWOICE_PCM) {
        const rznaPulse_PCM* pcm = voice->pcm;
        if (!pcm || pcm->get_channels() <= 0) return;
        if (pcm->get_channels() <= 2) put_channels(x, y, pcm->get_channels());
        if (pcm->get_bps() == 8 || pcm->get_bps() == 16)
            put(x + k_bits_x, y, member(qoCell_rzk_woice_bits, pcm->get_bps() == 16 ? 1 : 0));
        put_rate(x, y, pcm->get_sps(), k_pcm_rates);
        put_count(x, y, pcm->get_body_samples());
    } else if (type == rznaWOICE_NOISE) {
        if (voice->noise) put_count(x, y, voice->noise->get_sample_num());
    } else {
        int channels = 0, sps = 0, samples = 0;
        if (!voice->oggv || !voice->oggv->get_info(&channels, &sps, &samples)) return;
        put_channels(x, y, channels);
        put_rate(x, y, sps, static_cast<int>(sizeof k_rates / sizeof k_rates[0]));
        put_count(x, y, samples);
    }
}

} // namespace

bool if_WoiceField_Initialize(const qoPalette* palette) {
    return if_GetColour(palette, k_colour_back, &g_back);
}

// Outside the voice tab the field is empty: its bars are hit-tested in every tab, and an
// invisible one beside the value track would take the presses there.
void if_WoiceField_SetRect(const qoFRect* client) {
    if (!client) return;
    const float top = client->top + k_list_top;
    const float bottom = if_Tab_GetMode() == TAB_MODE_WOICES ? client->bottom - if_bar_side : top;
    g_field = {client->left + if_left_column, top, client->right - if_bar_side, bottom};
    scrl_woice.set_rect(&g_field);
    // Nothing lies beyond the field sideways: the bar shows the whole width.
    scrl_woice_h.set_total(std::max(0, rzna_f2i(g_field.right - g_field.left)));
    scrl_woice_h.set_rect(&g_field);
}

qoFRect if_WoiceField_GetRect() {
    return g_field;
}

void if_WoiceField_Put() {
    g_composer.draw->fill_rect(&g_field, g_back, &g_field);
    scrl_woice.put();
    if (Woice_GetCurrent() < 0) return;
    const int offset = scrl_woice.get_offset();
    const int n = woice_count();
    for (int i = std::max(0, offset / if_WoiceName_row); i < n; ++i) {
        const float y = g_field.top + static_cast<float>(if_WoiceName_row * i - offset);
        if (y >= g_field.bottom) break;
        if (y <= g_field.top - if_WoiceName_row) continue;
        if (const rznaWoice* woice = g_composer.service->woice_get(i)) put_row(woice, g_field.left, y);
    }
}
