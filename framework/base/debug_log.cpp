#include "framework/base/debug_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/base/clock.h"
#include "framework/base/debug_output.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/folders.h"
#include "framework/base/path.h"
#include "framework/platform/os/file_open.h"
#include "framework/platform/os/files.h"
#include "framework/platform/os/user_folders.h"
#include "framework/base/text.h"
#include "framework/base/thread.h"

namespace {

// The whole line, time and line feed included, must fit the handle's 260-byte scratch.
constexpr int k_line_max = 259;
constexpr int k_text_max = k_line_max - 8; // "hhmmss," and "\n"
constexpr int k_format_size = 512;

// The line lock lives as long as the process: a writer racing a release finds the log
// inactive under the lock instead of a deleted lock.
qoMutex& line_lock() {
    static qoMutex lock;
    static const bool made = lock.init();
    (void)made;
    return lock;
}

class Hold {
  public:
    Hold() : lock_(line_lock()) { lock_.lock(); }
    ~Hold() { lock_.unlock(); }

  private:
    qoMutex& lock_;
};

std::atomic<bool> g_active{false};
qoFile2* g_folder = nullptr;
char16_t* g_log_folder = nullptr;

// The bytes of a CP932 text that fit in max without splitting a two-byte character.
int cp932_fit(const char* text, int max) {
    int i = 0;
    while (text[i]) {
        const int step = (qoSjis_is_lead(static_cast<uint8_t>(text[i])) && text[i + 1]) ? 2 : 1;
        if (i + step > max) break;
        i += step;
    }
    return i;
}

// The bytes of a UTF-8 text that fit in max without splitting a sequence.
int utf8_fit(const char* text, int max) {
    const int n = static_cast<int>(std::strlen(text));
    if (n <= max) return n;
    int i = max;
    while (i > 0 && (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80)
        i--;
    return i;
}

bool day_name(const qoLocalTime& t, char16_t* out) {
    return qoWide_format_path(out, u"%04d%02d%02d", t.year, t.month, t.day);
}

bool open_locked(qoDesc** out, const char16_t* name) {
    if (!out) return false;
    *out = nullptr;
    if (!g_active.load() || !g_folder || !name || !name[0]) return false;
    char16_t* folder = nullptr;
    if (g_folder->make_path(&folder, g_log_folder, nullptr, nullptr)) {
        if (g_folder->is_private()) {
            char* os = nullptr;
            if (qoPath_to_os(folder, &os)) rzp_private_subfolder(os);
            std::free(os);
        } else {
            qoFolder_ensure(folder);
        }
        std::free(folder);
    }
    char16_t* path = nullptr;
    if (!g_folder->make_path(&path, g_log_folder, name, u"dbg")) return false;
    char* os = nullptr;
    const bool converted = qoPath_to_os(path, &os);
    std::free(path);
    if (!converted) return false;
    FILE* f = rzp_open_mode(os, "ab");
    std::free(os);
    if (!f) return false;
    // The log names every file the user opened: it is the user's alone.
    if (g_folder->is_private()) rzp_file_make_private(f);
    qoDesc* d = new (std::nothrow) qoDesc();
    if (!d || !rzp_seek(f, 0, 2) || !d->set_file_w(f)) {
        delete d;
        rzp_fclose(f);
        return false;
    }
    *out = d;
    return true;
}

// Writes one line under the lock: the time and the file are taken together, so an entry at
// midnight goes to the file of the day in its own stamp.
void write_line(const char* prefix, const char* text) {
    qoLocalTime now;
    if (!qoClock_local_now(&now)) return;
    char16_t name[qoPath_buffer];
    if (!day_name(now, name)) return;
    qoDesc* d = nullptr;
    if (!open_locked(&d, name)) return;
    d->write_formatted("%02d%02d%02d,%s%s\n", now.hour, now.minute, now.second, prefix, text);
    d->close_and_delete();
}

void debug_out_line(const char* text) {
    qoDebug_output(text);
    qoDebug_output("\n");
}

} // namespace

bool qoDebugLog_init(const char16_t* temp_sub_folder, const char16_t* log_folder) {
    if (!log_folder || !log_folder[0]) return false;
    Hold hold;
    if (g_active.load()) return false;
    qoFile2* folder = new (std::nothrow) qoFile2();
    char16_t* name = nullptr;
    if (!folder || folder->init_settings(temp_sub_folder) != 0 || !qoWide_dup(&name, log_folder)) {
        delete folder;
        std::free(name);
        return false;
    }
    g_folder = folder;
    g_log_folder = name;
    g_active.store(true);
    return true;
}

void qoDebugLog_release() {
    Hold hold;
    g_active.store(false);
    delete g_folder;
    g_folder = nullptr;
    std::free(g_log_folder);
    g_log_folder = nullptr;
}

bool qoDebugLog_is_active() {
    return g_active.load();
}

void qoDebugLog_printf(const char* format, ...) {
    if (!format || !g_active.load()) return;
    char text[k_format_size];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    if (n < 0) return;
    char cut[k_text_max + 1];
    const int keep = cp932_fit(text, k_text_max);
    std::memcpy(cut, text, static_cast<size_t>(keep));
    cut[keep] = '\0';
    Hold hold;
    if (!g_active.load()) return;
    write_line("", cut);
    debug_out_line(text);
}

void qoDebugLog_put_wide(const char* prefix, const char16_t* text) {
    if (!text || !g_active.load()) return;
    if (!prefix) prefix = "";
    char* utf8 = nullptr;
    int n = 0;
    // The text is converted into a buffer of k_format_size bytes: one that does not fit with
    // its terminator is not written at all, never written cut.
    if (!qoText_wide_to_utf8(text, &utf8, &n) || !utf8 || n == 0 || n >= k_format_size) {
        std::free(utf8);
        return;
    }
    char head[k_text_max + 1];
    const int head_len = utf8_fit(prefix, k_text_max);
    std::memcpy(head, prefix, static_cast<size_t>(head_len));
    head[head_len] = '\0';
    char body[k_text_max + 1];
    const int body_len = utf8_fit(utf8, k_text_max - head_len);
    std::memcpy(body, utf8, static_cast<size_t>(body_len));
    body[body_len] = '\0';
    {
        Hold hold;
        if (g_active.load()) {
            write_line(head, body);
            qoDebug_output(prefix);
            debug_out_line(utf8);
        }
    }
    std::free(utf8);
}

bool qoDebugLog_open_today(qoDesc** out, const char16_t* name) {
    Hold hold;
    return open_locked(out, name);
}

bool qoDebugLog_get_today_path(char16_t** holder) {
    if (!holder) return false;
    *holder = nullptr;
    Hold hold;
    if (!g_active.load() || !g_folder) return false;
    qoLocalTime now;
    char16_t name[qoPath_buffer];
    return qoClock_local_now(&now) && day_name(now, name) &&
           g_folder->make_path(holder, g_log_folder, name, u"dbg");
}

int qoDebugLog_age_days(const char16_t* file_name) {
    if (!file_name) return -1;
    int len = 0;
    while (len <= 12 && file_name[len])
        len++;
    if (len != 12) return -1;
    int digits[8];
    for (int i = 0; i < 8; i++) {
        if (file_name[i] < u'0' || file_name[i] > u'9') return -1;
        digits[i] = file_name[i] - u'0';
    }
    qoLocalTime midnight;
    midnight.year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    midnight.month = digits[4] * 10 + digits[5];
    midnight.day = digits[6] * 10 + digits[7];
    int64_t then = 0;
    if (!qoClock_from_local(midnight, &then)) return -1;
    const int64_t days = (qoClock_get().wall_seconds() - then) / 86400;
    return days > 2147483647 ? 2147483647 : (days < -2147483647 ? -2147483647 : static_cast<int>(days));
}

bool qoDebugLog_delete_if_old(void* user, const char16_t* path) {
    auto* age = static_cast<qoDebugLogAge*>(user);
    if (!age || !path) return true;
    const char16_t* name = qoPath_find_file_name(path);
    const int days = qoDebugLog_age_days(name ? name : path);
    // A name that is not a log's (age -1) is never deleted, whatever days was asked for.
    if (days >= 0 && days >= age->days && qoFile_delete(path)) age->count++;
    return true;
}

bool qoDebugLog_delete_old_in(const char16_t* folder, qoDebugLogAge* age) {
    if (!folder || !age) return false;
    return qoFolder_search_files(folder, u"dbg", false, qoDebugLog_delete_if_old, age);
}

int qoDebugLog_delete_old(int days) {
    char16_t* folder = nullptr;
    {
        Hold hold;
        if (!g_active.load() || !g_folder || !g_folder->make_path(&folder, g_log_folder, nullptr, nullptr))
            return -1;
    }
    qoDebugLogAge age;
    age.days = days;
    qoDebugLog_delete_old_in(folder, &age);
    std::free(folder);
    return age.count;
}
