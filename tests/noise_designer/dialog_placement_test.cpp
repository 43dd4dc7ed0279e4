// Where the noise designer's dialogs open: each is laid out with the texts it shows (in either
// language) before it is placed, so that it opens centred on the window that owns it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "design_fixture.h"
#include "framework/platform/qt/qt_widget.h"
#include "framework/platform/qt/window_ops.h"
#include "framework/ui/device_config.h"
#include "framework/ui/words.h"
#include "noise_designer/dialogs.h"

namespace {

using rztest::NoiseRun;

struct PlacementOpener {
    const char* name;
    bool design_window; // owned by the design window, else by the main window
    qoDialogProc proc;
};

// What was wrong with one dialog as it opened; empty when it was fitted and centred.
std::string placement_fault(rzpWindow* dialog, rzpWindow* owner) {
    rzpRect own{}, at{};
    if (!rzp_window_get_rect(owner, &own) || !rzp_window_get_rect(dialog, &at)) return "no rectangle";
    std::string fault;
    const int dx = (at.left + at.right) - (own.left + own.right);
    const int dy = (at.top + at.bottom) - (own.top + own.bottom);
    if (std::abs(dx) > 2 || std::abs(dy) > 2)
        fault += "off its owner's centre by " + std::to_string(dx / 2) + "," + std::to_string(dy / 2) + "; ";
    // The size its layout asks for with the texts it shows, neither one that clips them nor the
    // template's guess. Qt keeps a window that may expand at least 200 x 100 when it fits it.
    const QWidget* q = rzpq_widget(dialog);
    const QSize laid = q->sizeHint().expandedTo(q->minimumSizeHint());
    const QSize most = laid.expandedTo(QSize(200, 100));
    if (q->width() < laid.width() || q->height() < laid.height() || q->width() > most.width() ||
        q->height() > most.height())
        fault += "opened at " + std::to_string(q->width()) + "x" + std::to_string(q->height()) +
                 ", its texts ask for " + std::to_string(laid.width()) + "x" + std::to_string(laid.height());
    return fault;
}

TEST(NoiseDialogPlacement, EveryDialogOpensFittedAndCentredOnItsOwner) {
    NoiseRun n;
    n.presenter.driver = rztest::run_dialog_script;
    const PlacementOpener openers[] = {
        {"DLG_ABOUT", false, dlg_About},          {"DLG_CONFIG", false, dlg_Config},
        {"DLG_PCM_VOLUME", false, dlg_PcmVolume}, {"DLG_MESSAGE", false, dlg_Message},
        {"DLG_NOISE_COPY", true, dlg_NoiseCopy},  {"DLG_NOISE_QUALITY", true, dlg_NoiseQuality},
    };
    std::vector<std::string> faults;
    n.in_loop = [&] {
        rzpWindow* design = rztest::design_window();
        ASSERT_TRUE(design);
        rzp_window_set_show_state(design, rzpSHOW_NORMAL);
        for (const bool japanese : {false, true}) {
            Localize_SetLanguage(japanese);
            for (const PlacementOpener& o : openers) {
                rzpWindow* owner = o.design_window ? design : g_noise.window;
                rzDeviceConfig config(g_noise.temp, 44100, 2, 0.03f);
                float rate = 1.0f;
                DialogMessage message{u"a message long enough to widen its dialog past the template",
                                      u"Device"};
                BuildQuality quality;
                BuildQuality_SetDefault(&quality);
                intptr_t param = 0;
                if (o.proc == dlg_Config) param = reinterpret_cast<intptr_t>(&config);
                if (o.proc == dlg_PcmVolume) param = reinterpret_cast<intptr_t>(&rate);
                if (o.proc == dlg_Message) param = reinterpret_cast<intptr_t>(&message);
                if (o.proc == dlg_NoiseQuality) param = reinterpret_cast<intptr_t>(&quality);
                bool opened = false;
                n.presenter.dialog_acts.push_back(
                    {o.name, [&](rzpWindow* d) {
                         opened = true;
                         const std::string f = placement_fault(d, owner);
                         if (!f.empty())
                             faults.push_back(std::string(o.name) + (japanese ? " (ja): " : ": ") + f);
                         rzp_dlg_user_click(d, o.proc == dlg_Message ? 1 : 2);
                     }});
                qoDialog_box(owner, o.name, o.proc, param);
                if (!opened) faults.push_back(std::string(o.name) + ": did not open");
            }
        }
        Localize_SetLanguage(false);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_EQ(faults, std::vector<std::string>{});
}

} // namespace
