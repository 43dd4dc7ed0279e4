// Opening the listen-and-select dialog on a folder of 5000 files of mixed types with a mask
// applied: from the call until the list shows every file the mask allows (target: under 200 ms).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/base/file2.h"
#include "framework/base/message_presenter.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/kit_files.h"
#include "framework/platform/qt/qt_app.h"
#include "framework/sound/listen_preview.h"
#include "framework/ui/hear_select.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 1002;

struct Silent final : rezonaHearing {
    bool play_file(const char16_t*, bool, int, bool*) override { return true; }
    bool stop(bool) override { return true; }
    bool is_sounding() override { return false; }
    bool get_info_text(char16_t* buffer) override {
        buffer[0] = 0;
        return true;
    }
};

// Builds the dialog as the real presenter does, waits for the list and closes it.
struct OpenAndClose final : qoMessagePresenter {
    int shown = 0;
    int message_box(void*, const char16_t*, const char16_t*, unsigned) override { return qoID_OK; }
    intptr_t dialog_box(void* owner, const char* name, qoDialogProc proc, intptr_t param) override {
        rzpWindow* d = rzp_dialog_build(name, static_cast<rzpWindow*>(owner), proc, param);
        if (!d) return -1;
        if (rzp_files_wait(d, kFiles, 10000)) shown = rzp_files_count(d, kFiles);
        rzp_dlg_user_key(d, 0x1B);
        rzp_dialog_destroy(d);
        return 0;
    }
};

struct Folder {
    fs::path root;
    Folder() {
        char tmpl[] = "/tmp/rzbench-hear-XXXXXX";
        root = mkdtemp(tmpl);
        static const char* const kinds[] = {".wav", ".WAV", ".rzvoice", ".rznoise",
                                            ".ogg", ".txt", ".png",     ".bak"};
        for (int i = 0; i < 5000; ++i)
            std::ofstream(root / ("sound" + std::to_string(i) + kinds[i % 8])) << "x";
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void BM_OpenOn5000Files(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "bench_hear_select";
    static char* argv[] = {name, nullptr};
    if (!rzp_qt_start(&argc, argv)) {
        state.SkipWithError("no Qt");
        return;
    }
    Folder folder;
    setenv("RZ_BASE_DIR", folder.root.c_str(), 1);
    qoFile2 temp;
    temp.init(u"temp_bench", true);
    OpenAndClose presenter;
    qoMessage_set_presenter(&presenter);
    Silent silent;
    rezonawinWoice idle; // never made ready: the silent stand-in is heard instead
    rezonaHearSelect* s = nullptr;
    rezonaHearSelect_create(&s, &idle, &temp, "his-bench");
    s->set_hearing(&silent);
    const std::string root = folder.root.string();
    const std::u16string root16(root.begin(), root.end());
    s->set(root16.c_str(), 0x01 | 0x08, false, false); // WAV and Ogg: 1875 of the 5000
    for (auto _ : state) {
        rezonaHearSelect_dialog(nullptr, s);
        if (presenter.shown != 1875) {
            state.SkipWithError(("the list is not complete: " + std::to_string(presenter.shown)).c_str());
            break;
        }
    }
    delete s;
    qoMessage_set_presenter(nullptr);
    unsetenv("RZ_BASE_DIR");
}
BENCHMARK(BM_OpenOn5000Files)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
