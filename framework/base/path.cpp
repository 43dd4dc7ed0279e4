/*
 * Converts paths between the OS byte form and the framework's UTF-16 form: '/'-separated, at most
 * qoPath_max units. Joins, printf-like formatting, module-folder lookups, file calls and a
 * file-name sanitiser are built on that conversion. Each operating-system call goes through
 * with_os, which encodes, runs the call and frees the bytes. A null, empty or over-long path
 * therefore fails like the call itself. The module, special-folder and link lookups decode into a
 * local buffer. They copy a whole qoPath_buffer into out only on success.
 */
#include "framework/base/path.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "framework/base/file_size.h"
#include "framework/base/first_error.h"
#include "framework/platform/os/environment.h"
#include "framework/platform/os/files.h"
#include "framework/platform/os/path_bytes.h"
#include "framework/platform/os/path_resolve.h"
#include "framework/base/text.h"

namespace {

// Unbounded; used only for %s arguments, whose output the formatter bounds itself.
int wlen(const char16_t* s) {
    int n = 0;
    while (s[n])
        n++;
    return n;
}

// Length of a path, or -1 when it is longer than a path may be.
int bounded_len(const char16_t* s) {
    int n = 0;
    while (s[n]) {
        if (++n > qoPath_max) return -1;
    }
    return n;
}

bool present(const char16_t* s) {
    return s && s[0];
}

// Runs an operating-system call on the UTF-8 form of a path.
template <typename F> bool with_os(const char16_t* path, F f) {
    char* os = nullptr;
    if (!qoPath_to_os(path, &os)) return false;
    bool ok = f(os);
    std::free(os);
    return ok;
}

} // namespace

// Null, empty and over-long paths fail with *out null. Three bytes per unit is the most UTF-8
// needs, and the encoder's returned count marks where the terminator goes.
bool qoPath_to_os(const char16_t* path, char** out) {
    if (!out) return false;
    *out = nullptr;
    const int n = present(path) ? bounded_len(path) : -1;
    if (n <= 0) return false;
    // A name that is not UTF-8 came in with its bytes escaped: they go out as they came.
    char* bytes = static_cast<char*>(std::malloc(static_cast<size_t>(3 * n + 1)));
    if (!bytes) return false;
    bytes[rzp_path_encode(path, n, bytes)] = 0;
    *out = bytes;
    return true;
}

bool qoPath_from_os(const char* os_path, char16_t* out) {
    if (!os_path || !out) return false;
    const size_t n = std::strlen(os_path);
    // No unit takes more than three bytes: a longer name gives more units than a path holds.
    if (n > static_cast<size_t>(3 * qoPath_max)) return false;
    // Sized for one unit per byte of the longest accepted input; the qoPath_max limit is checked
    // only after decoding, and out is written only then.
    char16_t units[3 * qoPath_max + 1];
    const int64_t length = rzp_path_decode(os_path, static_cast<int64_t>(n), units);
    if (length > qoPath_max) return false;
    std::memcpy(out, units, static_cast<size_t>(length) * sizeof(char16_t));
    out[length] = 0;
    return true;
}

namespace {

// Drops "." segments, empty segments and each ".." with the segment before it, in place, as a
// shell's "cd" reads a path: "/a/./b/../c" becomes "/a/c", and ".." at the root stays at the
// root. The path is absolute.
void collapse_dots(char* path) {
    // The write position never passes the read position: a kept segment writes its '/' and bytes
    // only after at least one '/' was skipped.
    char* out = path; // writes behind the reading position
    const char* in = path;
    while (*in) {
        while (*in == '/')
            in++;
        const char* end = in;
        while (*end && *end != '/')
            end++;
        const size_t n = static_cast<size_t>(end - in);
        if (n == 0 || (n == 1 && in[0] == '.')) {
            // nothing to keep
        } else if (n == 2 && in[0] == '.' && in[1] == '.') {
            // Backs out to the previous '/' and leaves out on it, so the next kept segment
            // overwrites the dropped one. For "/a/../.." the first ".." returns to the start and
            // the second stays there.
            while (out > path && *--out != '/') {
            }
        } else {
            *out++ = '/';
            std::memmove(out, in, n);
            out += n;
        }
        in = end;
    }
    // Everything collapsed away, as in "/a/..": the result is the root.
    if (out == path) *out++ = '/';
    *out = 0;
}

} // namespace

// Relative arguments are joined to the current folder and collapsed as text, without looking at
// the disk. So "link/.." names the folder holding link even when link is a symbolic link
// elsewhere.
bool qoPath_from_os_argument(const char* os_path, char16_t* out) {
    if (!os_path || !out || !os_path[0]) return false;
    if (os_path[0] == '/') return qoPath_from_os(os_path, out);
    char* folder = nullptr;
    if (!rzp_current_folder(&folder)) return false;
    const size_t a = std::strlen(folder), b = std::strlen(os_path);
    char* joined = static_cast<char*>(std::malloc(a + b + 2));
    bool ok = joined != nullptr;
    if (ok) {
        std::memcpy(joined, folder, a);
        joined[a] = '/';
        std::memcpy(joined + a + 1, os_path, b + 1);
        collapse_dots(joined);
        ok = qoPath_from_os(joined, out);
    }
    std::free(joined);
    std::free(folder);
    return ok;
}

// Returns 0 with the path in out, or an error with out empty. The error is qoPath_k_too_long when
// a path does not fit or the resolver reports ENAMETOOLONG, else the resolver's own number. The
// resolver is asked only after the textual reading fails.
int qoPath_from_os_argument_or_resolved(const char* os_path, char16_t* out) {
    if (!out) return qoPath_k_too_long;
    out[0] = 0;
    if (qoPath_from_os_argument(os_path, out)) return 0;
    out[0] = 0;
    char* resolved = nullptr;
    int error = 0;
    if (!rzp_resolve_path(os_path, &resolved, &error))
        return error == ENAMETOOLONG ? qoPath_k_too_long : error;
    const bool fits = qoPath_from_os(resolved, out);
    std::free(resolved);
    if (fits) return 0;
    out[0] = 0;
    return qoPath_k_too_long;
}

// A path that cannot be converted counts as a different file.
bool qoPath_is_same_file(const char16_t* a, const char16_t* b) {
    char* os_b = nullptr;
    if (!qoPath_to_os(b, &os_b)) return false;
    const bool same = with_os(a, [os_b](const char* os_a) { return rzp_same_file(os_a, os_b); });
    std::free(os_b);
    return same;
}

// A non-empty RZ_BASE_DIR is taken as the folder as it stands. Otherwise the executable's folder
// is used, and an executable path without '/' gives the empty text.
bool qoPath_get_module_dir(char16_t* out) {
    if (!out) return false;
    char* os = nullptr;
    const char* base = rzp_env("RZ_BASE_DIR");
    if (base && base[0]) {
        os = static_cast<char*>(std::malloc(std::strlen(base) + 1));
        if (!os) return false;
        std::strcpy(os, base);
    } else {
        if (!rzp_executable_path(&os)) return false;
        char* slash = std::strrchr(os, '/');
        if (slash)
            *slash = 0;
        else
            os[0] = 0;
    }
    // No separator at the end: "/a/b/" is "/a/b" and the root "/" is the empty text.
    size_t n = std::strlen(os);
    while (n > 0 && os[n - 1] == '/')
        os[--n] = 0;
    char16_t tmp[qoPath_buffer];
    bool ok = n == 0 ? (tmp[0] = 0, true) : qoPath_from_os(os, tmp);
    std::free(os);
    if (ok) std::memcpy(out, tmp, sizeof tmp);
    return ok;
}

// Null and empty parts are skipped, and one '/' goes between kept parts with no normalising.
// ("/a", null, "b") gives "/a/b"; ("/a/", "b") gives "/a//b". Fails with no part or past
// qoPath_max units; the caller frees the result.
bool qoPath_join(char16_t** out, const char16_t* a, const char16_t* b, const char16_t* c) {
    if (!out) return false;
    *out = nullptr;
    const char16_t* parts[3] = {a, b, c};
    char16_t buf[qoPath_buffer];
    int n = 0;
    bool any = false;
    for (const char16_t* p : parts) {
        if (!present(p)) continue;
        if (any) {
            if (n >= qoPath_max) return false;
            buf[n++] = u'/';
        }
        any = true;
        for (int i = 0; p[i]; i++) {
            if (n >= qoPath_max) return false;
            buf[n++] = p[i];
        }
    }
    if (!any) return false;
    buf[n] = 0;
    return qoWide_dup(out, buf);
}

// Creation errors are not checked: the folder test afterwards decides, so an existing folder
// passes without create. The caller frees *holder with free.
bool qoPath_make_module_subdir(char16_t** holder, const char16_t* sub_folder, bool create) {
    if (!holder) return false;
    *holder = nullptr;
    char16_t dir[qoPath_buffer];
    if (!qoPath_get_module_dir(dir)) return false;
    char16_t* path = nullptr;
    bool ok;
    if (present(sub_folder)) {
        // The root folder is the empty text; the joined path must still start with '/'.
        char16_t tmp[qoPath_buffer];
        ok = dir[0] ? qoPath_join(&path, dir, sub_folder)
                    : qoWide_format_path(tmp, u"/%s", sub_folder) && qoWide_dup(&path, tmp);
    } else {
        ok = qoWide_dup(&path, dir[0] ? dir : u"/");
    }
    if (!ok) return false;
    if (create) qoFolder_ensure(path);
    if (!qoPath_is_folder(path)) {
        std::free(path);
        return false;
    }
    *holder = path;
    return true;
}

bool qoPath_is_absolute(const char16_t* path) {
    return path && path[0] == u'/';
}

bool qoPath_is_drive_root(const char16_t* text) {
    return text && text[0] == u'/' && text[1] == 0;
}

// Null when there is no '/', so a bare name gives null and "/a/" gives the empty text.
const char16_t* qoPath_find_file_name(const char16_t* path) {
    if (!path) return nullptr;
    const char16_t* found = nullptr;
    for (const char16_t* p = path; *p; p++)
        if (*p == u'/') found = p + 1;
    return found;
}

// Only the file name is searched, or the whole text without a '/'. "/d/x.tar.gz" gives "gz",
// "/d.e/f" gives null, and ".profile" gives "profile".
const char16_t* qoPath_find_extension(const char16_t* path) {
    if (!path) return nullptr;
    const char16_t* name = qoPath_find_file_name(path);
    if (!name) name = path;
    const char16_t* found = nullptr;
    for (const char16_t* p = name; *p; p++)
        if (*p == u'.') found = p + 1;
    return found;
}

bool qoPath_store(char16_t* buffer, const char16_t* path) {
    if (!buffer) return false;
    // Measured before anything is written: emptying the buffer first would erase a path that
    // is the buffer itself.
    if (!path || qoWide_get_length(path) > qoPath_max) {
        buffer[0] = 0;
        return false;
    }
    // A move: the path may overlap the buffer.
    return qoWide_copy(buffer, path);
}

// "/a/b" becomes "/a" and "/a" becomes the empty text, the form qoPath_get_module_dir gives the
// root; without a '/' nothing changes and null is returned.
char16_t* qoPath_remove_file_name(char16_t* path) {
    if (!path) return nullptr;
    char16_t* last = nullptr;
    for (char16_t* p = path; *p; p++)
        if (*p == u'/') last = p;
    if (!last) return nullptr;
    *last = 0;
    return path;
}

// ---- formatting ---------------------------------------------------------------------------

namespace {

// Writes up to qoPath_max units; the next one sets over instead, so the buffer needs one unit more
// for the terminator.
struct Out {
    char16_t* buf;
    int n = 0;
    bool over = false;
    void put(char16_t c) {
        if (n >= qoPath_max)
            over = true;
        else
            buf[n++] = c;
    }
};

// The fill is measured on the whole text before a '-' is moved ahead of zero padding: "-42" at
// width 5 with '0' gives "-0042". Left alignment always pads with spaces.
void put_padded(Out& o, const char16_t* text, int len, int width, bool left, char16_t pad) {
    int fill = width > len ? width - len : 0;
    if (!left && pad == u'0' && len > 0 && text[0] == u'-') {
        o.put(u'-');
        text++;
        len--;
    }
    if (!left)
        for (int i = 0; i < fill; i++)
            o.put(pad);
    for (int i = 0; i < len; i++)
        o.put(text[i]);
    if (left)
        for (int i = 0; i < fill; i++)
            o.put(u' ');
}

} // namespace

// Understands %%, %s (UTF-16), %hs (UTF-8, converted), %c, %d, %i, %u, %x and %X, with the '-' and
// '0' flags and a width. Certain inputs leave out empty and answer false: a null string, an
// unknown conversion, a '%' ending the format, or output past qoPath_max units.
bool qoWide_format_path(char16_t* out, const char16_t* format, ...) {
    if (!out) return false;
    out[0] = 0;
    if (!format) return false;
    Out o{out};
    va_list ap;
    va_start(ap, format);
    bool ok = true;
    for (const char16_t* f = format; *f && ok && !o.over; f++) {
        if (*f != u'%') {
            o.put(*f);
            continue;
        }
        f++;
        bool left = false;
        char16_t pad = u' ';
        for (;; f++) {
            if (*f == u'-')
                left = true;
            else if (*f == u'0')
                pad = u'0';
            else
                break;
        }
        int width = 0;
        // Reading stops once the width reaches 1000, so "%10000d" leaves a '0' where the
        // conversion belongs and the format fails.
        while (*f >= u'0' && *f <= u'9' && width < 1000)
            width = width * 10 + (*f++ - u'0');
        bool narrow = false;
        if (*f == u'h') {
            narrow = true;
            f++;
        }
        char16_t num[24];
        switch (*f) {
        case u'%':
            o.put(u'%');
            break;
        case u's': {
            if (narrow) {
                const char* s = va_arg(ap, const char*);
                char16_t* w = nullptr;
                int len = 0;
                if (!s || !qoText_utf8_to_wide_n(s, static_cast<int>(std::strlen(s)), &w, &len)) {
                    ok = false;
                    break;
                }
                put_padded(o, w, len, width, left, u' ');
                std::free(w);
            } else {
                const char16_t* s = va_arg(ap, const char16_t*);
                if (!s) {
                    ok = false;
                    break;
                }
                put_padded(o, s, wlen(s), width, left, u' ');
            }
            break;
        }
        case u'c': {
            char16_t c = static_cast<char16_t>(va_arg(ap, int));
            put_padded(o, &c, 1, width, left, u' ');
            break;
        }
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X': {
            char tmp[24];
            if (*f == u'd' || *f == u'i')
                std::snprintf(tmp, sizeof tmp, "%d", va_arg(ap, int));
            else if (*f == u'u')
                std::snprintf(tmp, sizeof tmp, "%u", va_arg(ap, unsigned));
            else
                std::snprintf(tmp, sizeof tmp, *f == u'x' ? "%x" : "%X", va_arg(ap, unsigned));
            int len = 0;
            for (; tmp[len]; len++)
                num[len] = static_cast<char16_t>(tmp[len]);
            put_padded(o, num, len, width, left, pad);
            break;
        }
        default:
            ok = false; // also the end of the format after a '%'
        }
        // When the format ended inside a conversion, f is on the terminator and the loop's f++
        // would step past it.
        if (!*f) break;
    }
    va_end(ap);
    if (!ok || o.over) {
        out[0] = 0;
        return false;
    }
    out[o.n] = 0;
    return true;
}

// ---- files and folders --------------------------------------------------------------------

bool qoPath_is_folder(const char16_t* path) {
    return with_os(path, [](const char* os) { return rzp_is_folder(os); });
}

bool qoFolder_ensure(const char16_t* path) {
    return with_os(path, [](const char* os) { return rzp_ensure_folder(os); });
}

bool qoFile_delete(const char16_t* path) {
    return with_os(path, [](const char* os) { return rzp_delete_file(os); });
}

FILE* qoFile_open_r(const char16_t* path) {
    FILE* f = nullptr;
    with_os(path, [&f](const char* os) {
        f = rzp_open_regular_r(os);
        return f != nullptr;
    });
    return f;
}

// Measures from the end (whence 2) and restores the saved position (whence 0). Sizes above
// qoDesc_max_size fail, so the cast to int loses nothing.
bool qoFile_get_size(FILE* file, int* out) {
    if (!file || !out) return false;
    int64_t at = 0, end = 0;
    if (!rzp_tell(file, &at)) return false;
    if (!rzp_seek(file, 0, 2) || !rzp_tell(file, &end)) {
        rzp_seek(file, at, 0);
        return false;
    }
    if (!rzp_seek(file, at, 0) || end > qoDesc_max_size) return false;
    *out = static_cast<int>(end);
    return true;
}

// One leading quote is skipped and units are copied to the next quote or the end. Spaces do not
// end the argument: unquoted "a b" gives "a b". An empty or over-long result fails.
bool qoCmdLine_get_first_arg(const char16_t* command_line, char16_t* out) {
    if (!out) return false;
    out[0] = 0;
    if (!command_line) return false;
    const char16_t* p = command_line;
    if (*p == u'"') p++;
    int n = 0;
    while (p[n] && p[n] != u'"') {
        if (n >= qoPath_max) {
            out[0] = 0;
            return false;
        }
        out[n] = p[n];
        n++;
    }
    out[n] = 0;
    return n > 0;
}

// kind 0 is the desktop and 1 the documents folder, read from the XDG user-directory lookup; other
// kinds fail, and out is untouched on failure.
bool qoShell_get_special_folder(char16_t* out, int kind) {
    if (!out) return false;
    const char* key = kind == 0 ? "DESKTOP" : kind == 1 ? "DOCUMENTS" : nullptr;
    if (!key) return false;
    char* os = nullptr;
    if (!rzp_xdg_user_dir(key, &os)) return false;
    char16_t tmp[qoPath_buffer];
    bool ok = qoPath_from_os(os, tmp);
    std::free(os);
    if (ok) std::memcpy(out, tmp, sizeof tmp);
    return ok;
}

bool qoShell_get_desktop_folder(char16_t* out) {
    return qoShell_get_special_folder(out, 0);
}

// True only when rzp_read_folder_link succeeds and its target decodes within the limit; out then
// holds that target.
bool qoShell_is_link_to_folder(const char16_t* link_path, char16_t* out) {
    if (!out) return false;
    char* target = nullptr;
    if (!with_os(link_path, [&target](const char* os) { return rzp_read_folder_link(os, &target); }))
        return false;
    char16_t tmp[qoPath_buffer];
    bool ok = qoPath_from_os(target, tmp);
    std::free(target);
    if (ok) std::memcpy(out, tmp, sizeof tmp);
    return ok;
}

// ---- file-name sanitiser ------------------------------------------------------------------

bool qoPath_is_lead_byte(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF);
}

// A lead byte keeps the next byte when that byte is in a trail range. So 0x81 then 0x5C stays,
// though 0x5C alone is '\\' and would become 'x'.
void qoPath_sanitize_file_name(char* text) {
    if (!text) return;
    uint8_t* s = reinterpret_cast<uint8_t*>(text);
    for (size_t i = 0; s[i]; i++) {
        uint8_t b = s[i];
        if (qoPath_is_lead_byte(b)) {
            uint8_t t = s[i + 1]; // the terminator at worst
            if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)) i++;
            continue;
        }
        if (std::strchr("\"*,/:;<>?\\|", b)) s[i] = 'x';
    }
    // "." and ".." name folders, never a file.
    if (std::strcmp(text, ".") == 0)
        text[0] = 'x';
    else if (std::strcmp(text, "..") == 0)
        text[0] = text[1] = 'x';
}
