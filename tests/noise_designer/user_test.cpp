// A user's session: a WAV made by sox loaded through the selection dialog, saved elsewhere
// under a new name, and the program quit by its menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "framework/platform/qt/kit_files.h"
#include "framework/ui/win_messages.h"
#include "noise_run.h"
#include "scripted_dialogs.h"

namespace {

namespace fs = std::filesystem;
using rztest::NoiseRun;

// The bytes of a RIFF file's "data" chunk.
std::string data_chunk(const std::string& bytes) {
    // Starting at 12 skips the RIFF header (id, size, form type); from there each chunk is a
    // 4-byte id and a 4-byte size followed by its body, so a "fmt " chunk of size 16 at 12 puts
    // the next chunk at 36.
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size = 0;
        // The size is copied in host byte order, and the copy avoids an unaligned read.
        std::memcpy(&size, bytes.data() + at + 4, 4);
        // substr stops at the end of the bytes if the stated size runs past it.
        if (bytes.compare(at, 4, "data") == 0) return bytes.substr(at + 8, size);
        // A body of odd size is followed by one pad byte, which the step skips.
        at += 8 + size + (size & 1);
    }
    // A file without a data chunk gives this marker, so the size check on the source below fails
    // rather than comparing two empties.
    return "<none>";
}

TEST(NoiseUser, LoadsASoxWavSavesItElsewhereAndQuits) {
    ASSERT_EQ(std::system("sox --version >/dev/null 2>&1"), 0)
        << "sox is missing (tools/setup.sh installs it)";
    NoiseRun n;
    n.presenter.driver = rztest::run_dialog_script;
    fs::create_directories(n.base / "my_material");
    fs::create_directories(n.base / "out");
    const fs::path source = n.base / "my_material" / "chirp.wav";
    // Half a second at 44100 Hz is 22050 frames; two channels of 16 bits make 4 bytes a frame,
    // hence the 88200 bytes asserted below.
    ASSERT_EQ(std::system(("sox -D -n -r 44100 -c 2 -e signed-integer -b 16 " + source.string() +
                           " synth 0.5 sine 200-2000 vol 0.7 2>/dev/null")
                              .c_str()),
              0);
    const fs::path target = n.base / "out" / "kept.wav";
    // The selection dialog waits until item 1002 holds its file list before the pick, then OK
    // closes it.
    n.presenter.dialog_acts.push_back({"DLG_HEARSELECT", [&](rzpWindow* d) {
                                           ASSERT_TRUE(rzp_files_wait(d, 1002, 10000));
                                           ASSERT_TRUE(
                                               rzp_dlg_user_pick(d, 1002, source.u16string().c_str()));
                                           rzp_dlg_user_click(d, IDOK);
                                       }});
    n.presenter.file_answers.push_back(target.u16string());
    // These run inside the program's main loop; the dialog act and the file answer queued above
    // are used up by the commands chosen here, in this order.
    n.in_loop = [] {
        rzp_menu_choose(g_noise.menu, 40014);
        rzp_menu_choose(g_noise.menu, 40015);
        rzp_menu_choose(g_noise.menu, 40000);
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_TRUE(n.presenter.shown.empty());
    const std::string want = data_chunk(rztest::read_file(source));
    ASSERT_EQ(want.size(), 22050u * 4);
    // Only the sample bytes are compared, so the saved file's other chunks may differ from the
    // source's.
    EXPECT_EQ(data_chunk(rztest::read_file(target)), want);
}

} // namespace
