// The design and history windows of a running noise designer, driven by control number as the
// user drives them; design files made here with the engine's writer.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/pulse_noise.h"
#include "framework/base/desc.h"
#include "framework/base/tool_io.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/kit_lists.h"
#include "framework/platform/qt/menu.h"
#include "noise_designer/app.h"
#include "noise_designer/design_window.h"
#include "noise_designer/history_window.h"
#include "path_text.h"
#include "noise_designer/sound.h"
#include "noise_run.h"
#include "scripted_dialogs.h"

namespace rztest {

inline rzpWindow* design_window() {
    return NoiseDesign_GetWindow();
}

inline std::u16string text_of(rzpWindow* dialog, int id) {
    char16_t buf[300];
    const int n = rzp_window_get_text(id ? rzp_dlg_item(dialog, id) : dialog, buf, 300);
    return n < 0 ? u"<none>" : std::u16string(buf, static_cast<size_t>(n));
}

inline void type_in(rzpWindow* dialog, int id, const std::u16string& text) {
    ASSERT_TRUE(rzp_window_set_text(rzp_dlg_item(dialog, id), text.c_str())) << id;
}

inline void choose(rzpWindow* dialog, int id) {
    ASSERT_TRUE(rzp_menu_choose(rzp_menu_get(dialog), id)) << id;
}

inline std::u16string row_text(rzpWindow* dialog, int row, int column) {
    char16_t buf[300];
    const int n = rzp_rows_get_text(dialog, IDC_HISTORY_LIST, row, column, buf, 300);
    return n < 0 ? u"<none>" : std::u16string(buf, static_cast<size_t>(n));
}

// A design of the given layers (all enabled, three points each), written as a file.
inline void write_design(const std::filesystem::path& path, int layers, int samples, int pan = 0) {
    rznaPulse_Noise d(io_read, io_write, io_seek, io_pos);
    ASSERT_TRUE(d.allocate(layers, 3));
    d.set_sample_num(samples);
    for (int i = 0; i < layers; ++i) {
        rznaNoiseUnit* u = d.get_unit(i);
        u->enabled = 1;
        u->envelope_points[0] = {10 * (i + 1), 100};
        u->envelope_points[1] = {500, 50};
        u->envelope_points[2] = {200, 0};
        u->pan = pan + i;
        u->main = {rznaNOISE_SAW, 220.0f + 10.0f * static_cast<float>(i), 80.0f, 0.0f, 0};
    }
    qoDesc desc;
    ASSERT_TRUE(desc.open_file_w(u16(path).c_str()));
    ASSERT_TRUE(d.write_rznoise(desc.get_file(), nullptr));
    ASSERT_TRUE(desc.close());
}

inline std::string bytes_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The preview orders the current sound started: each build plays one.
inline int32_t playing() {
    return Sound_GetPlayingId();
}

} // namespace rztest
