// Shows the listen-and-select dialog on the screen with a WAV heard, for a screenshot of each
// language: hear_capture FOLDER FILE SECONDS [ja]. The dialog stays up for the seconds given,
// then closes; the caller takes the picture meanwhile.
#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "engine/service.h"
#include "framework/base/file2.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/kit_files.h"
#include "framework/platform/qt/qt_app.h"
#include "framework/sound/listen_preview.h"
#include "framework/sound/player.h"
#include "framework/ui/hear_select.h"
#include "framework/ui/presenter_qt.h"
#include "memstream.h"

namespace {

std::u16string u16(const char* s) {
    return QString::fromUtf8(s).toStdU16String();
}

std::u16string g_file;
int g_ms = 3000;

// The real presenter runs the dialog; a timer plays the user once it shows.
struct Presenter final : qoQtPresenter {
    intptr_t dialog_box(void* owner, const char* name, qoDialogProc proc, intptr_t param) override {
        rzpWindow* d = rzp_dialog_build(name, static_cast<rzpWindow*>(owner), proc, param);
        if (!d) return -1;
        QTimer::singleShot(200, [d] {
            rzp_files_wait(d, 1002, 5000);
            rzp_dlg_user_pick(d, 1002, g_file.c_str());
        });
        QTimer::singleShot(g_ms, [d] { rzp_dlg_user_key(d, 0x1B); });
        return rzp_dialog_run_modal(d);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    if (!rzp_qt_start(&argc, argv)) return 2;
    g_file = u16(argv[2]);
    g_ms = std::atoi(argv[3]) * 1000;
    const bool japanese = argc > 4 && std::string(argv[4]) == "ja";
    rzpNullAudioDevice device(true);
    rznaService service(RZ_MEM_CALLBACKS);
    service.init();
    rezonawinPlayer player;
    player.init(&service, 16, 16, &device);
    player.set_mixer_quality(2, 44100);
    rezonawinWoice preview;
    preview.init(&player);
    preview.set_output_sps(44100);
    qoFile2 temp;
    temp.init(u"temp_capture", true);
    Presenter presenter;
    qoMessage_set_presenter(&presenter);
    rezonaHearSelect* s = nullptr;
    if (!rezonaHearSelect_create(&s, &preview, &temp, "his-capture")) return 1;
    s->set(u16(argv[1]).c_str(), 0x1F, false, japanese);
    rezonaHearSelect_dialog(nullptr, s);
    delete s;
    qoMessage_set_presenter(nullptr);
    preview.release();
    player.release();
    rzp_qt_stop();
    return 0;
}
