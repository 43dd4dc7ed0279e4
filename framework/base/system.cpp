/*
 * Maps the user's locale to an interface language, shows the recorded first error and hands
 * targets to the desktop's opener. qoLang_from_user_locale passes the locale name to
 * qoLocale_name_to_lcid, which parses it and looks it up in k_lcids. qoLang_from_lcid then sorts
 * the id into Japanese, Spanish, German or other. qoShell_open reads the program and wait flag
 * that qoShell_set_open_program last stored.
 */
#include "framework/base/system.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/numeric.h"
#include "framework/base/first_error.h"
#include "framework/base/message_presenter.h"
#include "framework/base/text.h"
#include "framework/platform/os/environment.h"
#include "framework/platform/os/spawn.h"

void qoSleep_seconds(float seconds) {
    // The negated test also turns away NaN, for which every comparison is false. A positive value
    // that converts to 0 ms does not sleep.
    if (!(seconds > 0.0f)) return;
    const int ms = rzna_f2i(static_cast<double>(seconds) * 1000.0);
    if (ms <= 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {

// A row with a null territory matches only a name without a territory in the first search, and it
// serves as the language's fallback in the second.
struct LcidRow {
    const char* language;
    const char* territory; // null: the language's default
    int lcid;
};

// Only the rows that decide a language, plus their neighbours in the id table the programs
// knew; every other locale falls to 1033.
const LcidRow k_lcids[] = {
    {"ja", nullptr, 1041}, {"ja", "JP", 1041},

    {"es", nullptr, 3082}, {"es", "ES", 3082},    {"es", "MX", 2058},  {"es", "GT", 4106},
    {"es", "CR", 5130},    {"es", "PA", 6154},    {"es", "DO", 7178},  {"es", "VE", 8202},
    {"es", "CO", 9226},    {"es", "PE", 10250},   {"es", "AR", 11274}, {"es", "EC", 12298},
    {"es", "CL", 13322},   {"es", "UY", 14346},   {"es", "PY", 15370}, {"es", "BO", 16394},
    {"es", "SV", 17418},   {"es", "HN", 18442},   {"es", "NI", 19466}, {"es", "PR", 20490},

    {"de", nullptr, 1031}, {"de", "DE", 1031},    {"de", "CH", 2055},  {"de", "AT", 3079},
    {"de", "LU", 4103},    {"de", "LI", 5127},

    {"en", nullptr, 1033}, {"en", "US", 1033},    {"en", "GB", 2057},  {"fr", nullptr, 1036},
    {"fr", "FR", 1036},    {"it", nullptr, 1040}, {"it", "IT", 1040},  {"zh", "CN", 2052},
    {"zh", "TW", 1028},    {"ko", nullptr, 1042}, {"ko", "KR", 1042},
};

// 1034 is accepted by qoLang_from_lcid though no row of k_lcids yields it.
const int k_spanish[] = {1034,  2058,  3082,  4106,  5130,  6154,  7178,  8202,  9226,  10250,
                         11274, 12298, 13322, 14346, 15370, 16394, 17418, 18442, 19466, 20490};
const int k_german[] = {1031, 2055, 3079, 4103, 5127};

} // namespace

int qoLocale_name_to_lcid(const char* name) {
    if (!name) return 1033;
    // language[_territory][.codeset][@modifier]
    char language[16] = {}, territory[16] = {};
    size_t i = 0, n = 0;
    while (name[i] && name[i] != '_' && name[i] != '.' && name[i] != '@') {
        // Room is kept for the terminator. A part past 15 bytes is cut but still read to its end,
        // so the territory starts at the right byte.
        if (n + 1 < sizeof language) language[n++] = name[i];
        i++;
    }
    // Example: "ja_JP.UTF-8" gives "ja" and "JP", row 1041. "es_419" finds no exact row and falls
    // to 3082. "zh_HK" and plain "zh" have no null-territory zh row and give 1033.
    if (name[i] == '_') {
        i++;
        n = 0;
        while (name[i] && name[i] != '.' && name[i] != '@') {
            if (n + 1 < sizeof territory) territory[n++] = name[i];
            i++;
        }
    }
    for (const LcidRow& r : k_lcids) {
        if (std::strcmp(r.language, language) != 0) continue;
        if (r.territory ? std::strcmp(r.territory, territory) == 0 : territory[0] == '\0') return r.lcid;
    }
    // A known language in an unlisted territory takes the language's default.
    for (const LcidRow& r : k_lcids)
        if (!r.territory && std::strcmp(r.language, language) == 0) return r.lcid;
    return 1033;
}

int qoLang_from_lcid(int lcid) {
    if (lcid == 1041) return 1;
    for (int id : k_spanish)
        if (id == lcid) return 2;
    for (int id : k_german)
        if (id == lcid) return 3;
    return 0;
}

int qoLang_from_user_locale() {
    const char* name = nullptr;
    // When all three are unset or empty, name stays null, which maps to 1033 and so to language 0.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = rzp_env(var);
        if (v && v[0]) {
            name = v;
            break;
        }
    }
    return qoLang_from_lcid(qoLocale_name_to_lcid(name));
}

int qoLang_from_user_locale_fwd() {
    return qoLang_from_user_locale();
}

int qoError_show_box(const char16_t* caption) {
    char text[qoERROR_TEXT_SIZE];
    // The flag and the text are read apart; a record landing between the two shows either
    // "unknown error." or the new text, both true at some moment.
    const bool set = qoError_is_set();
    qoError_get_text(text, sizeof text);
    if (!set) return qoMessage_box(nullptr, u"unknown error.", caption, qoMB_ICONERROR);
    char16_t* wide = nullptr;
    // The recorded text is read as the system code page (CP932).
    if (!qoText_acp_to_wide(text, &wide, nullptr) || !wide)
        return qoMessage_box(nullptr, u"ERR convert message.", caption, qoMB_ICONERROR);
    const int answer = qoMessage_box(nullptr, wide, caption, qoMB_ICONERROR);
    std::free(wide);
    return answer;
}

namespace {
std::atomic<const char*> g_open_program{nullptr};
std::atomic<bool> g_open_wait{false};
} // namespace

void qoShell_set_open_program(const char* program, bool wait) {
    g_open_program.store(program);
    g_open_wait.store(wait);
}

intptr_t qoShell_open(void* /*window*/, const char16_t* target) {
    if (!target || !target[0]) return 2;
    char* utf8 = nullptr;
    int n = 0;
    if (!qoText_wide_to_utf8(target, &utf8, &n) || !utf8) return 8;
    // A target starting with '-' would be read as an option of the handler; "./" keeps it the
    // same relative path.
    char* arg = utf8;
    // Example: "-x.txt" becomes "./-x.txt". The block holds the two-byte prefix, the n bytes and
    // the terminator, which the n + 1 byte copy brings along.
    if (utf8[0] == '-') {
        arg = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 3));
        if (!arg) {
            std::free(utf8);
            return 8;
        }
        arg[0] = '.';
        arg[1] = '/';
        std::memcpy(arg + 2, utf8, static_cast<size_t>(n) + 1);
    }
    const char* program = g_open_program.load();
    const bool started = rzp_spawn(program ? program : "xdg-open", arg, g_open_wait.load(), nullptr);
    // arg has its own block only when the prefix was added.
    if (arg != utf8) std::free(arg);
    std::free(utf8);
    return started ? 42 : 31;
}
