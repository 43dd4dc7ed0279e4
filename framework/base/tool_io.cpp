/*
 * Provides thin stream callbacks over a C FILE*, turns the compiled-in version and build date into
 * numbers and an about-box line, and keeps a once-per-frame counter plus a few per-program
 * globals: the settings folder, the main window's title and its active flag. The title is kept as
 * three pieces: caption, file name and notice. Whenever one of them changes, show_title rebuilds
 * the whole text and hands it to the installed sink, so titles set before a sink is installed are
 * built and dropped. The frame counter and title state are plain globals for the main thread; the
 * settings folder and active flag are atomics.
 */
#include "framework/base/tool_io.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/base/clock.h"
#include "framework/base/path.h"
#include "framework/platform/os/files.h"
#include "framework/base/text.h"
#include "framework/base/version.h"

bool io_read(void* file, void* destination, int size, int count) {
    // Negative sizes or counts fail here, before the casts to size_t could turn them into huge
    // values.
    if (!file || size < 0 || count < 0) return false;
    // Nothing to move counts as success even with a null buffer, so a zero-length read at end of
    // file does not fail.
    if (size == 0 || count == 0) return true;
    if (!destination) return false;
    // Success means every element arrived whole; end of file or a partial element answers false.
    return std::fread(destination, static_cast<size_t>(size), static_cast<size_t>(count),
                      static_cast<FILE*>(file)) == static_cast<size_t>(count);
}

bool io_write(void* file, const void* source, int size, int count) {
    if (!file || size < 0 || count < 0) return false;
    if (size == 0 || count == 0) return true;
    if (!source) return false;
    return std::fwrite(source, static_cast<size_t>(size), static_cast<size_t>(count),
                       static_cast<FILE*>(file)) == static_cast<size_t>(count);
}

bool io_seek(void* file, int origin, int offset) {
    if (!file) return false;
    // The two arguments go to rzp_seek as offset then origin, the reverse of this function's own
    // order.
    return rzp_seek(static_cast<FILE*>(file), offset, origin);
}

bool io_pos(void* file, int* position) {
    if (!file || !position) return false;
    int64_t p = 0;
    if (!rzp_tell(static_cast<FILE*>(file), &p)) return false;
    *position = static_cast<int>(static_cast<uint32_t>(p));
    return true;
}

// ---- build date and version ---------------------------------------------------------------

bool BuildDate_Parse(const char* text, int* year, int* month, int* day) {
    if (!text) return false;
    char name[8] = {};
    int d = 0, y = 0;
    // All three fields are required: "Dec 13 2021" gives name "Dec", d 13 and y 2021. The %7s
    // keeps the name within the 8-char buffer.
    if (std::sscanf(text, "%7s %d %d", name, &d, &y) != 3) return false;
    static const char* const k_months[11] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov"};
    // December is the default: the table stops at "Nov", so "Dec" and any unknown text both leave
    // m at 12. Only the first three letters are compared.
    int m = 12;
    for (int i = 0; i < 11; i++) {
        if (std::strncmp(name, k_months[i], 3) == 0) {
            m = i + 1;
            break;
        }
    }
    if (year) *year = y;
    if (month) *month = m;
    if (day) *day = d;
    return true;
}

void BuildDate_Get(int* year, int* month, int* day) {
    // A date text that does not parse sets every given output to 0.
    if (!BuildDate_Parse(qoApp_build_date_text(), year, month, day)) {
        if (year) *year = 0;
        if (month) *month = 0;
        if (day) *day = 0;
    }
}

bool About_FormatVersion(char16_t* out, int size, const qoVersionParts& v, const qoBuildDate& d) {
    if (!out || size <= 0) return false;
    char text[128];
    const int n = std::snprintf(text, sizeof text, "version.%d.%d.%d.%d - %04d/%02d/%02d", v.major, v.minor,
                                v.build, v.revision, d.year, d.month, d.day);
    const int written = qoWide_from_ascii(out, size, text);
    // True only when the converter reports as many units as snprintf produced, so a cut text or a
    // formatting failure answers false.
    return n >= 0 && written == n;
}

bool About_VersionText(char16_t* out, int size) {
    qoVersionParts v{};
    qoBuildDate d{};
    Version_Get(&v.major, &v.minor, &v.build, &v.revision);
    BuildDate_Get(&d.year, &d.month, &d.day);
    return About_FormatVersion(out, size, v, d);
}

int Version_Get(int* major, int* minor, int* build, int* revision) {
    int a = 0, b = 0, c = 0, d = 0;
    qoApp_version_parts(&a, &b, &c, &d);
    if (major) *major = a;
    if (minor) *minor = b;
    if (build) *build = c;
    if (revision) *revision = d;
    return a * 1000 + b * 100 + c * 10 + d;
}

// ---- frame counter ------------------------------------------------------------------------

namespace {

// Touched only by the main thread's frames.
struct FpsState {
    // True until the first call takes start from the clock.
    bool first = true;
    // Millisecond tick at which the current one-second window began.
    uint32_t start = 0;
    // Frames counted in the current window. reported holds the count of the last completed window.
    int count = 0;
    int reported = 0;
} g_fps;

} // namespace

int Fps_Count() {
    // A 32-bit millisecond tick, as the frame loop has always counted; unsigned differences
    // keep working across its wrap.
    uint32_t now = static_cast<uint32_t>(qoClock_get().monotonic_ms());
    if (g_fps.first) {
        g_fps.first = false;
        g_fps.start = now;
    }
    // Unsigned subtraction stays right across the 32-bit wrap. Example: with start 5000, a call at
    // 6010 moves start to 6000 and publishes count, and the increment below counts this frame in
    // the new window.
    if (now - g_fps.start >= 1000u) {
        g_fps.start += 1000u;
        g_fps.reported = g_fps.count;
        g_fps.count = 0;
    }
    g_fps.count++;
    return g_fps.reported;
}

void Fps_Reset() {
    // Restores first as well, so the next call takes a fresh start.
    g_fps = FpsState{};
}

// ---- settings folder, title, active flag --------------------------------------------------

namespace {

// Not owned; atomic so any thread may read it.
std::atomic<qoFile2*> g_settings{nullptr};
std::atomic<bool> g_active{false};

// The title belongs to the main thread.
MainTitleSink g_title_sink = nullptr;
void* g_title_user = nullptr;
char16_t* g_caption = nullptr;
// The file-name part of the last title, and the notice after it.
char16_t g_title_name[qoPath_buffer] = u"-";
char16_t g_title_notice[qoPath_buffer] = {};

// Stops at the text's end or when n reaches qoPath_max, so the buffer needs qoPath_max + 1 units
// to hold the terminator.
void append(char16_t* out, int* n, const char16_t* text) {
    for (int i = 0; text[i] && *n < qoPath_max; i++)
        out[(*n)++] = text[i];
}

} // namespace

void SetSettingsFolder(qoFile2* folder) {
    g_settings.store(folder);
}

qoFile2* GetSettingsFolder() {
    return g_settings.load();
}

void Main_SetTitleSink(MainTitleSink sink, void* user) {
    g_title_sink = sink;
    g_title_user = user;
}

bool Main_SetCaption(const char16_t* caption) {
    char16_t* copy = nullptr;
    // Null clears the caption; a failed copy keeps the old one and answers false.
    if (caption && !qoWide_dup(&copy, caption)) return false;
    std::free(g_caption);
    g_caption = copy;
    return true;
}

const char16_t* Main_GetCaption() {
    return g_caption;
}

namespace {

void show_title() {
    char16_t title[qoPath_buffer];
    int n = 0;
    // Built as caption, " [", name, "]", then a space and the notice when one is set. Each append
    // stops silently at the limit.
    append(title, &n, g_caption ? g_caption : u"");
    append(title, &n, u" [");
    append(title, &n, g_title_name);
    append(title, &n, u"]");
    if (g_title_notice[0]) {
        append(title, &n, u" ");
        append(title, &n, g_title_notice);
    }
    // A cut title must not end in half a surrogate pair.
    if (n > 0 && title[n - 1] >= 0xD800 && title[n - 1] <= 0xDBFF) n--;
    title[n] = 0;
    // Without a sink the built title is dropped.
    if (g_title_sink) g_title_sink(title, g_title_user);
}

// Copies at most qoPath_max units.
void copy_title_part(char16_t* out, const char16_t* text) {
    int n = 0;
    append(out, &n, text);
    out[n] = 0;
}

} // namespace

void Main_SetTitle(const char16_t* path) {
    const char16_t* name = u"-";
    if (path && path[0]) {
        // name ends up just past the last '/': "dir/a.png" gives "a.png". A path ending in '/'
        // leaves it empty, which falls back to "-".
        name = path;
        for (const char16_t* p = path; *p; p++)
            if (*p == u'/') name = p + 1;
        if (!name[0]) name = u"-";
    }
    // The copy may cut a surrogate pair at the limit; the loop below then replaces the lone high
    // half.
    copy_title_part(g_title_name, name);
    // A byte of a name that is not UTF-8 is kept as a lone surrogate: shown, it is U+FFFD.
    for (int i = 0; g_title_name[i]; i++) {
        const char16_t u = g_title_name[i];
        const bool high = u >= 0xD800 && u <= 0xDBFF;
        const bool low_next = g_title_name[i + 1] >= 0xDC00 && g_title_name[i + 1] <= 0xDFFF;
        // A high surrogate followed by a low one is a valid pair, and both are skipped. Any other
        // surrogate becomes U+FFFD: {0xD800, 'b'} becomes {0xFFFD, 'b'}.
        if (high && low_next)
            i++;
        else if (u >= 0xD800 && u <= 0xDFFF)
            g_title_name[i] = 0xFFFD;
    }
    show_title();
}

void Main_SetTitleNotice(const char16_t* notice) {
    // Null clears the notice; the title is rebuilt at once with the current name.
    copy_title_part(g_title_notice, notice ? notice : u"");
    show_title();
}

void Main_Activate() {
    g_active.store(true);
}

void Main_Deactivate() {
    g_active.store(false);
}

bool Main_IsActive() {
    return g_active.load();
}
