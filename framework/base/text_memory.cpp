/*
 * Allocates, frees and copies plain and char16_t texts, and compares them. Allocators store a
 * block in the holder only on success and report failures through qoError_set. The free helpers
 * null the holder after freeing. Lengths are kept below INT_MAX so they can be handed back as int.
 */
#include "framework/base/text.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "framework/base/first_error.h"

// ---- memory -------------------------------------------------------------------------------

bool qoMem_zero_alloc(char** out, int size) {
    // *out is nulled before any other check, so every later failure leaves the caller a null
    // pointer; a size of 0 and a negative size get separate error texts.
    if (!out) return false;
    *out = nullptr;
    if (size == 0) {
        qoError_set("** qoMEM-z **");
        return false;
    }
    if (size < 0) {
        qoError_set("** qoMEM **");
        return false;
    }
    char* p = static_cast<char*>(std::calloc(static_cast<size_t>(size), 1));
    if (!p) {
        qoError_set("** qoMEM **");
        return false;
    }
    *out = p;
    return true;
}

bool qoMem_free(void** p) {
    // False for a null holder or an already null pointer; because the holder is nulled after
    // freeing, a second call on it returns false instead of freeing again.
    if (!p || !*p) return false;
    std::free(*p);
    *p = nullptr;
    return true;
}

bool qoMem_zero(void* block, int bytes) {
    if (!block || bytes < 0) return false;
    if (bytes) std::memset(block, 0, static_cast<size_t>(bytes));
    return true;
}

bool qoBuf_free(char** holder) {
    return qoMem_free(holder);
}

void qoStr_free(char** holder) {
    qoMem_free(holder);
}

// ---- owned copies -------------------------------------------------------------------------

bool qoStr_dup(char** holder, const char* text) {
    if (!holder) return false;
    if (!text) {
        qoError_set("** qoSTR-z **");
        return false;
    }
    size_t len = std::strlen(text);
    // An empty text is stored as a null holder rather than a one-byte block, and this counts as
    // success.
    if (len == 0) {
        *holder = nullptr;
        return true;
    }
    // On this and the later failures *holder keeps its old value.
    if (len >= INT_MAX) {
        qoError_set("** qoSTR **");
        return false;
    }
    char* p = static_cast<char*>(std::malloc(len + 1));
    if (!p) {
        qoError_set("** qoSTR **");
        return false;
    }
    std::memcpy(p, text, len + 1);
    *holder = p;
    return true;
}

namespace {

size_t wide_len(const char16_t* t) {
    size_t n = 0;
    while (t[n])
        n++;
    return n;
}

} // namespace

int qoWide_get_length(const char16_t* text) {
    if (!text) return 0;
    size_t n = wide_len(text);
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

bool qoWide_dup(char16_t** out, const char16_t* text) {
    if (!out) return false;
    *out = nullptr;
    if (!text) return false;
    size_t n = wide_len(text);
    // The limit keeps the byte count n * 2 within int, as in qoWide_get_byte_size.
    if (n >= INT_MAX / 2) {
        qoError_set("strt-alc");
        return false;
    }
    char16_t* p = static_cast<char16_t*>(std::calloc(n + 1, sizeof(char16_t)));
    if (!p) {
        qoError_set("strt-alc");
        return false;
    }
    std::memcpy(p, text, (n + 1) * sizeof(char16_t));
    *out = p;
    return true;
}

bool qoWide_copy(char16_t* dst, const char16_t* src) {
    if (!dst || !src) return false;
    size_t n = wide_len(src);
    // memmove also copies the terminator and allows dst and src to overlap; dst needs room for n +
    // 1 units.
    std::memmove(dst, src, (n + 1) * sizeof(char16_t));
    return true;
}

int qoWide_get_byte_size(const char16_t* text) {
    if (!text) return 0;
    size_t n = wide_len(text);
    return n > INT_MAX / 2 ? INT_MAX : static_cast<int>(n * 2);
}

bool qoStr_differs(const char* a, const char* b) {
    // The same pointer, including two nulls, never differs; one null against a text always does.
    if (a == b) return false;
    if (!a || !b) return true;
    return std::strcmp(a, b) != 0;
}

bool qoWide_differs(const char16_t* a, const char16_t* b) {
    if (a == b) return false;
    if (!a || !b) return true;
    for (size_t i = 0;; i++) {
        if (a[i] != b[i]) return true;
        if (!a[i]) return false;
    }
}

// Only A to Z are folded, so all other units compare exactly; a null on either side answers false.
bool qoWide_same_ascii_nocase(const char16_t* a, const char16_t* b) {
    if (!a || !b) return false;
    const auto lower = [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    };
    for (; *a && *b; a++, b++)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

// Copies src up to its first '.' or its end: "file.txt" gives "file" and true. ".txt", "" and a
// prefix needing more than dst_size - 1 bytes leave dst empty and give false.
bool qoStr_copy_until_dot(char* dst, const char* src, int dst_size) {
    if (!dst || dst_size < 1) return false;
    dst[0] = 0;
    if (!src) return false;
    int i = 0;
    while (src[i] && src[i] != '.') {
        if (i >= dst_size - 1) {
            dst[0] = 0;
            return false;
        }
        dst[i] = src[i];
        i++;
    }
    dst[i] = 0;
    return i > 0;
}
