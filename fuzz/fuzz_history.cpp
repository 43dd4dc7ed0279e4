// The composer's recent-file history file over arbitrary bytes: a load either refuses (and the
// history is empty) or gives at most 20 paths; what loaded saves and loads back to the same
// paths in the same order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "composer/history.h"
#include "framework/base/file2.h"
#include "framework/platform/qt/menu.h"
#include "framework/platform/qt/qt_app.h"
#include "framework/ui/main_window.h"

namespace {

// k_placeholder is the id of the one "=" item built into the History popup below; set_menu gets it
// together with these twenty entry ids and the count 20.
constexpr int k_placeholder = 40046;
const int k_ids[20] = {40047, 40048, 40049, 40050, 40051, 40052, 40053, 40054, 40055, 40056,
                       40060, 40061, 40062, 40063, 40064, 40065, 40066, 40067, 40068, 40069};

// These four are set once in LLVMFuzzerInitialize, shared by every run and never freed; g_file is
// the history file that each run overwrites before loading.
std::string g_folder;
std::string g_file;
qoFile2* g_temp = nullptr;
qohis* g_his = nullptr;

void check(bool ok) {
    if (!ok) std::abort();
}

// Window procedure that answers 0 to every message, so the offscreen window does nothing on its
// own.
intptr_t quiet_proc(rzpWindow*, uint32_t, uintptr_t, intptr_t, void*) {
    return 0;
}

// Copies the current entries into owned strings, so the list read before save and clear can still
// be compared after the reload.
std::vector<std::u16string> entries() {
    std::vector<std::u16string> out;
    for (int k = 0; k < g_his->count(); ++k)
        out.emplace_back(g_his->entry(k));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The program's folders lie in a folder of the system's temporary folder, gone at exit.
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR is used only when it is absolute; mkdtemp replaces the trailing XXXXXX in place.
    std::string made = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/rzfuzz-history-XXXXXX";
    if (!mkdtemp(made.data())) std::abort();
    g_folder = made;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_folder, ec);
    });
    std::fprintf(stderr, "fuzz_history: files in %s\n", g_folder.c_str());
    const char* folder = g_folder.c_str();
    // Set before Qt starts and before qoFile2 is initialised; g_file below expects the "temp_rzk"
    // folder to lie under this base folder.
    setenv("RZ_BASE_DIR", folder, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!rzp_qt_start(argc, *argv)) std::abort();
    rzpWindow* window = qoMainWindow_create(quiet_proc, nullptr, 100, 100);
    const rzpMenuItem items[] = {{0, rzpMENU_POPUP, 0, u"History"}, {1, rzpMENU_ITEM, k_placeholder, u"="}};
    rzpMenu* bar = window ? rzp_menu_attach(window, items, 2) : nullptr;
    g_temp = new qoFile2();
    g_his = new qohis();
    // Any setup failure aborts, because every run needs the menu and the history file's folder.
    if (!bar || !g_temp->init(u"temp_rzk", true) ||
        !g_his->set_menu(rzp_menu_get_sub(bar, 0), "his-rzk", 20, k_ids, k_placeholder, g_temp))
        std::abort();
    g_file = std::string(folder) + "/temp_rzk/his-rzk";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        // The inner block closes the stream, so all bytes reach the file before load reads it.
        std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (!g_his->load()) {
        check(g_his->count() == 0);
        return 0;
    }
    check(g_his->count() <= 20);
    const std::vector<std::u16string> first = entries();
    for (const auto& p : first)
        check(!p.empty() && p.size() < qohis::k_path_units);
    // Save, clear and load again must bring back the same paths in the same order.
    check(g_his->save());
    g_his->clear();
    check(g_his->load());
    check(entries() == first);
    return 0;
}
