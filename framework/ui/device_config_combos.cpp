/*
 * Fills, sets and reads a dialog's pair of combo boxes for channel count and sample rate. The fill
 * adds entries in a fixed order: mono then stereo, and four rates rising from 11025 Hz. Select and
 * read map values to those positions, so the fill must run first, and all three must keep the same
 * order.
 */
#include "framework/platform/qt/dialog_kit.h"
#include "framework/ui/device_config.h"

void quality_combos_fill(rzpWindow* dialog, int channel_id, int rate_id, bool japanese) {
    rzpWindow* channel = rzp_dlg_item(dialog, channel_id);
    rzp_combo_add(channel, japanese ? u"モノラル" : u"mono");
    rzp_combo_add(channel, japanese ? u"ステレオ" : u"stereo");
    rzpWindow* rate = rzp_dlg_item(dialog, rate_id);
    static const char16_t* const rates[] = {u"11025Hz", u"22050Hz", u"44100Hz", u"48000Hz"};
    for (const char16_t* text : rates)
        rzp_combo_add(rate, text);
}

void quality_combos_select(rzpWindow* dialog, int channel_id, int channels, int rate_id, int rate) {
    rzp_combo_select(rzp_dlg_item(dialog, channel_id), channels == 2 ? 1 : 0);
    // A rate not in the list, such as 96000, selects the 44100 Hz entry at position 2, and reading
    // that position back gives 44100.
    int index = 2;
    if (rate == 11025)
        index = 0;
    else if (rate == 22050)
        index = 1;
    else if (rate == 48000)
        index = 3;
    rzp_combo_select(rzp_dlg_item(dialog, rate_id), index);
}

void quality_combos_read(rzpWindow* dialog, int channel_id, int* channels, int rate_id, int* rate) {
    // Only position 0 reads as one channel; every other selection reads as two.
    if (channels) *channels = rzp_combo_selection(rzp_dlg_item(dialog, channel_id)) == 0 ? 1 : 2;
    if (rate) {
        switch (rzp_combo_selection(rzp_dlg_item(dialog, rate_id))) {
        case 0:
            *rate = 11025;
            break;
        case 1:
            *rate = 22050;
            break;
        case 3:
            *rate = 48000;
            break;
        default:
            *rate = 44100;
            break;
        }
    }
}
