/*
 * Lets one start of a program run per user and temp folder, and lets a second start pass its file
 * to the first. A second start waits on "relate.lock", writes the path to "relate.path", then
 * tries the instance lock. If the lock is busy, it sends the message and the path held in
 * g_command_line over the socket and lets "relate.lock" go. The running program takes the lock and
 * listens in create(). It reads "relate.path" back in qoSingleInstance_take_hand_over and compares
 * it with the path the message carried. The error-box helpers format narrow or wide text into
 * 512-unit buffers for the presenter.
 */
#include "framework/ui/single_instance.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/bytes_le.h"
#include "framework/base/debug_log.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/message_presenter.h"
#include "framework/base/path.h"
#include "framework/base/settings_folder.h"
#include "framework/base/text.h"
#include "framework/platform/os/environment.h"
#include "framework/platform/os/lock_file.h"
#include "framework/platform/os/user_folders.h"
#include "framework/ui/words.h"

namespace {

constexpr int kConnectMs = 5000;
// The running program takes a request in its main loop, which a load of a long song can keep
// busy for seconds: a request it has not taken by then is not known to have arrived.
constexpr int kReceiptMs = 15000;
// A running program that holds the hand-over in a box keeps it for when the box closes; the
// second start waits this long for its answer and then ends all the same.
constexpr int kAnswerMs = 5000;
// Buffer size of both error boxes, terminator included, so a text keeps at most 511 bytes or
// units.
constexpr int kBoxUnits = 512;

// The start-up boxes' caption, in the interface's language.
const char16_t* error_caption() {
    return local_is_japanese() ? u"エラー" : u"error";
}

// The path activate_other_instance sends; an empty string when there is none or it did not fit.
char16_t g_command_line[qoPath_buffer] = {};

// Every return path frees the buffer from qoPath_to_os; a failed conversion or string allocation
// leaves *out untouched and gives false.
bool os_path(const char16_t* wide, std::string* out) {
    char* os = nullptr;
    if (!qoPath_to_os(wide, &os)) return false;
    try {
        *out = os;
    } catch (...) {
        std::free(os);
        return false;
    }
    std::free(os);
    return true;
}

// FNV-1a: a stable short name for a folder's path, so that programs of different folders (and
// tests running side by side) never meet.
uint64_t hash_of(const std::string& text) {
    // The 64-bit FNV offset basis and prime; names() prints the result as 16 hex digits.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// The user's runtime folder keeps the locks and sockets; without one, a folder of the user's
// own in the system's temporary folder, where any local user could have made the name first:
// rzp_private_folder takes it only when it is a folder of this user that nobody else may enter.
bool private_folder(std::string* out, std::string* why) {
    const char* runtime = rzp_env("XDG_RUNTIME_DIR");
    char buf[512];
    // The runtime folder is used only when the variable holds an absolute path. snprintf returns
    // the length it wanted, so n >= 512 below means the path was cut.
    const int n = runtime && runtime[0] == '/'
                      ? std::snprintf(buf, sizeof buf, "%s/rezona", runtime)
                      : std::snprintf(buf, sizeof buf, "%s/rezona-%u", rzp_temp_root(), rzp_user_id());
    try {
        if (n < 0 || n >= static_cast<int>(sizeof buf)) {
            *why = "the folder for the instance lock has too long a path";
            return false;
        }
        if (!rzp_private_folder(buf)) {
            *why = std::string("the folder for the instance lock is not this user's alone: ") + buf;
            return false;
        }
        *out = buf;
    } catch (...) {
        // An allocation failure leaves *why empty, and alone_reason() then falls back to its
        // general text.
        return false;
    }
    return true;
}

// A small wide printf: %s (UTF-16), %d, %u, %x and %%. Stops at the limit.
void format_wide(char16_t* out, int size, const char16_t* format, va_list args) {
    // put() always keeps one unit for the terminator, so size must be at least 1: at size 512 at
    // most 511 units are written.
    int n = 0;
    auto put = [&](char16_t c) {
        if (n < size - 1) out[n++] = c;
    };
    for (const char16_t* p = format; p && *p; ++p) {
        // A '%' as the last character is copied as it stands.
        if (*p != u'%' || !p[1]) {
            put(*p);
            continue;
        }
        ++p;
        char num[32];
        switch (*p) {
        case u's': {
            const char16_t* s = va_arg(args, const char16_t*);
            // A null %s argument adds nothing.
            for (; s && *s; ++s)
                put(*s);
            continue;
        }
        case u'd':
            std::snprintf(num, sizeof num, "%d", va_arg(args, int));
            break;
        case u'u':
            std::snprintf(num, sizeof num, "%u", va_arg(args, unsigned));
            break;
        case u'x':
            std::snprintf(num, sizeof num, "%x", va_arg(args, unsigned));
            break;
        case u'%':
            put(u'%');
            continue;
        default:
            // An unknown conversion is copied literally and takes no argument.
            put(u'%');
            put(*p);
            continue;
        }
        // The ASCII digits from snprintf are widened one by one.
        for (const char* c = num; *c; ++c)
            put(static_cast<char16_t>(*c));
    }
    out[n] = 0;
}

} // namespace

bool relate_path_write(const qoFile2* temp, const char16_t* path) {
    if (!temp) return false;
    qoDesc* d = nullptr;
    if (!temp->open_w(&d, nullptr, u"relate", u"path")) return false;
    const int units = qoWide_get_length(path);
    unsigned char head[4];
    // The count is in bytes, little-endian: a path of 10 units gives 20, stored as 14 00 00 00,
    // then each unit low byte first.
    const uint32_t bytes = static_cast<uint32_t>(units) * 2;
    for (int i = 0; i < 4; ++i)
        head[i] = static_cast<unsigned char>(bytes >> (8 * i));
    bool ok = d->write(head, 1, 4);
    for (int i = 0; ok && i < units; ++i) {
        const unsigned char unit[2] = {static_cast<unsigned char>(path[i]),
                                       static_cast<unsigned char>(path[i] >> 8)};
        ok = d->write(unit, 1, 2);
    }
    if (!ok) {
        // A failed write abandons the descriptor instead of finishing the save.
        d->abandon();
        delete d;
        return false;
    }
    return d->close_and_delete();
}

bool relate_path_parse(const unsigned char* bytes, int size, char16_t* buffer, int buffer_bytes) {
    if (!bytes || size < 4 || !buffer || buffer_bytes <= 0) return false;
    const int32_t n = le32s(bytes);
    // n must stay strictly below buffer_bytes, and bytes past 4 + n are ignored. With
    // take_hand_over's 2 × (qoPath_buffer − 1) bytes, the last unit of its zeroed buffer stays 0,
    // so the path ends there.
    if (n < 0 || n >= buffer_bytes || size - 4 < n) return false;
    std::memcpy(buffer, bytes + 4, static_cast<size_t>(n));
    return true;
}

bool relate_path_read(const qoFile2* temp, char16_t* buffer, int buffer_bytes) {
    if (!temp || !buffer || buffer_bytes <= 0) return false;
    qoDesc* d = nullptr;
    if (!temp->open_r(&d, nullptr, u"relate", u"path")) return false;
    int size = 0;
    bool ok = d->get_size(&size) && size >= 4;
    // Nothing past the count and a buffer's worth of path is read.
    const int take = ok ? (size - 4 < buffer_bytes ? size : 4 + buffer_bytes) : 0;
    unsigned char* bytes = ok ? static_cast<unsigned char*>(std::malloc(static_cast<size_t>(take))) : nullptr;
    ok = ok && bytes && d->read(bytes, 1, take) && relate_path_parse(bytes, take, buffer, buffer_bytes);
    std::free(bytes);
    d->close_and_delete();
    return ok;
}

void qoSingleInstance_set_command_line(const char16_t* command_line) {
    // A command line without a first argument leaves no path to hand over.
    if (!command_line || !qoCmdLine_get_first_arg(command_line, g_command_line)) g_command_line[0] = 0;
}

void qoSingleInstance_set_path(const char16_t* path) {
    // A path longer than qoPath_max is dropped rather than cut.
    if (!path || qoWide_get_length(path) > qoPath_max || !qoWide_copy(g_command_line, path))
        g_command_line[0] = 0;
}

int activate_other_instance(const char* socket_path, uint32_t message, const char16_t* path) {
    return rzp_instance_hand_over(socket_path, message, path, kConnectMs, kReceiptMs, kAnswerMs);
}

qoInstanceStart qoSingleInstance_start(qoSingleInstance* instance, const qoFile2* temp, const char16_t* path,
                                       const char* mutex_name, const char* mapping_name, uint32_t message) {
    const bool has_path = path && path[0];
    instance->set_temp_folder(temp);
    // Taken before the write so no other start replaces "relate.path" before it is read. check()
    // lets it go on every return.
    instance->hold_relate();
    // Only a path that "relate.path" holds is handed over: the running program reads it there.
    const bool written = has_path && relate_path_write(temp, path);
    // Unless the file was written, the socket gets an empty path and message 0.
    qoSingleInstance_set_path(written ? path : nullptr);
    if (instance->check(mutex_name, mapping_name, written ? message : 0)) return qoINSTANCE_RUN;
    qoDebugLog_printf("handed over %d", instance->last_answer());
    // With no path to pass on, reaching or failing to reach the running program both end this
    // start.
    if (!has_path) return qoINSTANCE_HANDED_OVER;
    // Answers 0, 1 and 2 all mean the request arrived; only -1 counts as a failure.
    if (written && instance->last_answer() >= 0) return qoINSTANCE_HANDED_OVER;
    qoDebugLog_put_wide(
        written ? "hand-over failed, not taken: " : "hand-over failed, relate.path not written: ", path);
    error_box_w(nullptr, u"Can't hand over %s.", path);
    return qoINSTANCE_NOT_HANDED;
}

bool qoSingleInstance_take_hand_over(const qoFile2* temp, intptr_t sent, char16_t* path) {
    // One unit short of the buffer, so the zeroed last unit terminates the path.
    if (!relate_path_read(temp, path, static_cast<int>(sizeof(char16_t)) * (qoPath_buffer - 1))) return false;
    const auto* carried = reinterpret_cast<const char16_t*>(sent);
    // A message with no path accepts whatever the file holds.
    if (!carried || std::u16string_view(path) == std::u16string_view(carried)) return true;
    qoDebugLog_put_wide("hand-over refused, relate.path holds: ", path);
    path[0] = 0;
    return false;
}

bool qoSingleInstance::set_temp_folder(const qoFile2* temp) {
    if (!temp || !temp->get_base()) return false;
    // On failure temp_path_ keeps its earlier value.
    return os_path(temp->get_base(), &temp_path_);
}

bool qoSingleInstance::hold_relate() {
    // Without a temp folder there is no lock to wait on; qoSingleInstance_start goes on
    // regardless.
    if (temp_path_.empty()) return false;
    // Lets any lock already held go first, so a second call does not leak its descriptor.
    release_relate();
    try {
        relate_fd_ = rzp_lock_wait((temp_path_ + "/relate.lock").c_str());
    } catch (...) {
        return false;
    }
    return relate_fd_ >= 0;
}

void qoSingleInstance::release_relate() {
    rzp_lock_release(relate_fd_);
    relate_fd_ = -1;
}

bool qoSingleInstance::names(const char* mutex_name, const char* mapping_name, std::string* why) {
    if (temp_path_.empty() || !mutex_name || !mapping_name || !mutex_name[0] || !mapping_name[0])
        return false;
    std::string folder, reason;
    if (!private_folder(&folder, &reason)) {
        if (why) *why = reason;
        return false;
    }
    char hash[24];
    // Every name gets the same 16 hex digits from the temp folder's path: for mutex "m" the lock
    // is "<folder>/m-<hash>.lock", and the socket is named the same way, without ".lock".
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(hash_of(temp_path_)));
    try {
        lock_path_ = folder + "/" + mutex_name + "-" + hash + ".lock";
        socket_path_ = folder + "/" + mapping_name + "-" + hash;
    } catch (...) {
        return false;
    }
    return true;
}

void qoSingleInstance::run_alone(const std::string& why) {
    alone_ = true;
    try {
        alone_reason_ = why;
    } catch (...) {
    }
}

const char* qoSingleInstance::alone_reason() const {
    if (!alone_) return nullptr;
    return alone_reason_.empty() ? "the instance lock cannot be used" : alone_reason_.c_str();
}

bool qoSingleInstance::check(const char* mutex_name, const char* mapping_name, uint32_t message) {
    // Each call starts from "nothing arrived" and "holds the lock".
    last_answer_ = -1;
    alone_ = false;
    alone_reason_.clear();
    // A lock already held or a missing name gives false with nothing sent and last_answer -1.
    if (lock_fd_ >= 0 || !mutex_name || !mapping_name || !mutex_name[0] || !mapping_name[0]) {
        release_relate();
        return false;
    }
    // A lock that cannot be used is no sign of another start: this one runs on its own.
    if (temp_path_.empty()) {
        run_alone("no temp folder to name the instance lock by");
        release_relate();
        return true;
    }
    std::string why;
    if (!names(mutex_name, mapping_name, &why)) {
        run_alone(why);
        release_relate();
        return true;
    }
    bool busy = false;
    lock_fd_ = rzp_lock_try(lock_path_.c_str(), &busy);
    // Only a lock that another start holds (busy) leads to a hand-over. Any other failure to take
    // it lets this start run alone.
    if (lock_fd_ >= 0 || !busy) {
        if (lock_fd_ < 0) run_alone("the instance lock cannot be taken: " + lock_path_);
        release_relate();
        return true;
    }
    last_answer_ = activate_other_instance(socket_path_.c_str(), message, g_command_line);
    release_relate();
    return false;
}

bool qoSingleInstance::create(const char* mutex_name, const char* mapping_name, rzpWindow* main_window) {
    if (!main_window || server_) return false;
    // A start that runs alone has no lock and listens for nothing.
    if (alone_) return true;
    if (lock_fd_ < 0) {
        // Not checked yet: take the lock now, or fail.
        if (!names(mutex_name, mapping_name, nullptr)) return false;
        // When called without check(), a busy lock simply fails here; nothing is handed over.
        lock_fd_ = rzp_lock_try(lock_path_.c_str(), nullptr);
        if (lock_fd_ < 0) return false;
    }
    server_ = rzp_instance_listen(socket_path_.c_str(), main_window);
    if (!server_) {
        // release() also drops the lock, so a start that cannot listen holds nothing.
        release();
        return false;
    }
    return true;
}

void qoSingleInstance::release() {
    rzp_instance_close(server_);
    server_ = nullptr;
    rzp_lock_release(lock_fd_);
    lock_fd_ = -1;
    release_relate();
    alone_ = false;
    alone_reason_.clear();
}

bool qoTempFolder_init(qoFile2* temp, const char16_t* name) {
    if (!temp || !name) return false;
    // A reason of 0 means the settings folder is usable.
    const int reason = temp->init_settings(name);
    if (reason == 0) return true;
    char16_t path[qoPath_buffer];
    // When the folder's full path cannot be found, the box shows the bare name.
    if (!qoSettingsFolder_path(name, path, nullptr)) qoWide_copy(path, name);
    char16_t wide_why[128] = {};
    if (const char* ours = rzp_settings_reason_text(reason)) {
        // Our own words are ASCII.
        for (int i = 0; ours[i] && i < 127; i++)
            wide_why[i] = static_cast<char16_t>(static_cast<unsigned char>(ours[i]));
    } else {
        local_system_reason(reason, wide_why, 128);
    }
    error_box_w(nullptr,
                local_is_japanese() ? u"フォルダ %s を使えません。\n%s\n設定は保存されません。"
                                    : u"Can't use the folder %s.\n%s\nSettings will not be kept.",
                path, wide_why);
    return false;
}

int error_box_a(rzpWindow* window, const char* format, ...) {
    char text[kBoxUnits];
    va_list args;
    va_start(args, format);
    const int n = format ? std::vsnprintf(text, sizeof text, format, args) : -1;
    va_end(args);
    // A failed or null format leaves an empty text.
    if (n < 0) text[0] = 0;
    // Cut at 511 bytes: a lead byte left alone at the end is dropped rather than misread.
    int len = static_cast<int>(std::strlen(text));
    int at = 0;
    while (at < len) {
        int step = qoSjis_is_lead(static_cast<uint8_t>(text[at])) ? 2 : 1;
        // Example: with 511 bytes and a lead byte at 510, step 2 reaches 512 > 511, so the text
        // ends at 510.
        if (at + step > len) {
            text[at] = 0;
            break;
        }
        at += step;
    }
    char16_t* wide = nullptr;
    if (!qoText_acp_to_wide(text, &wide, nullptr))
        return qoMessage_box(window, u"", error_caption(), qoMB_ICONWARNING);
    const int r = qoMessage_box(window, wide, error_caption(), qoMB_ICONWARNING);
    std::free(wide);
    return r;
}

int error_box_w(rzpWindow* window, const char16_t* format, ...) {
    char16_t text[kBoxUnits];
    va_list args;
    va_start(args, format);
    // format_wide cuts at 511 units and always terminates.
    format_wide(text, kBoxUnits, format, args);
    va_end(args);
    return qoMessage_box(window, text, error_caption(), qoMB_ICONWARNING);
}
