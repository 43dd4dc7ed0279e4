// Path helpers over arbitrary text: the sanitiser leaves no unsafe byte, the finders agree
// with one another, joins and argument copies never pass 259 units.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "framework/base/file2.h"
#include "framework/base/path.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// Made once in LLVMFuzzerInitialize with the base folder /tmp; make_path below builds on it.
qoFile2* g_folder = nullptr;

void sanitiser(const uint8_t* data, size_t size) {
    // The input may hold zero bytes, so the name ends at the first one: "ab\0cd" becomes "ab", and
    // the sanitiser must keep that length.
    std::unique_ptr<char[]> name(new char[size + 1]);
    if (size) std::memcpy(name.get(), data, size);
    name[size] = 0;
    qoPath_sanitize_file_name(name.get());
    const uint8_t* s = reinterpret_cast<const uint8_t*>(name.get());
    size_t n = std::strlen(name.get());
    check(n == (size ? strnlen(reinterpret_cast<const char*>(data), size) : 0));
    for (size_t i = 0; i < n; i++) {
        // After a lead byte, a following byte in 0x40..0x7E or 0x80..0xFC is its trail and is
        // skipped, so it is not tested against the forbidden characters; the terminator keeps s[i
        // + 1] inside the buffer.
        if (qoPath_is_lead_byte(s[i])) {
            uint8_t t = s[i + 1];
            if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)) i++;
            continue;
        }
        check(std::strchr("\"*,/:;<>?\\|", s[i]) == nullptr);
    }
    check(std::strcmp(name.get(), ".") != 0 && std::strcmp(name.get(), "..") != 0);
}

// For "a/b.c" the name is "b.c", the extension "c", and removing the name leaves "a", which
// rebuilds "a/b.c" with "/" and the name.
void finders(const std::u16string& p) {
    const char16_t* name = qoPath_find_file_name(p.c_str());
    check((name != nullptr) == (p.find(u'/') != std::u16string::npos));
    const char16_t* ext = qoPath_find_extension(p.c_str());
    if (ext) {
        check(ext > p.c_str() && ext[-1] == u'.');
        check(std::u16string(ext).find(u'/') == std::u16string::npos);
    }
    std::u16string buf = p;
    char16_t* dir = qoPath_remove_file_name(buf.data());
    check((dir != nullptr) == (name != nullptr));
    if (dir) check(std::u16string(dir) + u"/" + name == p);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("RZ_BASE_DIR", "/tmp", 1);
    g_folder = new qoFile2;
    if (!g_folder->init(nullptr, false)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    sanitiser(data, size);

    std::u16string text;
    // Bytes pair into little-endian UTF-16 units: 41 00 gives u'A'. Zero units are dropped and an
    // odd last byte is ignored.
    for (size_t i = 0; i + 1 < size; i += 2) {
        char16_t u = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (u) text.push_back(u);
    }
    finders(text);

    char16_t out[qoPath_buffer];
    // A failed read of the first argument must leave out empty.
    if (qoCmdLine_get_first_arg(text.c_str(), out)) {
        std::u16string arg(out);
        check(!arg.empty() && arg.size() <= 259 && arg.find(u'"') == std::u16string::npos);
    } else {
        check(out[0] == 0);
    }

    // Split the text into folder, name and extension at the first two unit 1s.
    std::u16string parts[3];
    // k stops at 2, so later unit 1s stay in the extension: "a\1b\1c\1d" gives "a", "b" and
    // "c\1d".
    int k = 0;
    for (char16_t u : text) {
        if (u == 1 && k < 2)
            k++;
        else
            parts[k].push_back(u);
    }
    // An empty part is passed as null.
    auto arg = [&](int i) { return parts[i].empty() ? nullptr : parts[i].c_str(); };
    char16_t* path = nullptr;
    if (g_folder->make_path(&path, arg(0), arg(1), arg(2))) {
        std::u16string made(path);
        check(made.size() <= 259 && !made.empty());
        // An absolute folder is the whole result; anything else is placed under the /tmp base.
        if (!parts[0].empty() && parts[0][0] == u'/')
            check(made == parts[0]);
        else
            check(made.rfind(u"/tmp", 0) == 0);
    }
    std::free(path);
    char16_t* joined = nullptr;
    if (qoPath_join(&joined, arg(0), arg(1), arg(2))) check(std::u16string(joined).size() <= 259);
    std::free(joined);
    char* os = nullptr;
    // Conversion succeeds only for non-empty text of at most 259 units.
    if (qoPath_to_os(text.c_str(), &os)) check(!text.empty() && text.size() <= 259);
    std::free(os);

    // Any bytes the system gives as a path come back as they were.
    std::string bytes;
    if (size)
        bytes.assign(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    char16_t ours[qoPath_buffer];
    // The bytes run to the first zero byte; a path taken from them converts back to the same
    // bytes.
    if (!bytes.empty() && qoPath_from_os(bytes.c_str(), ours)) {
        char* back = nullptr;
        check(qoPath_to_os(ours, &back) && bytes == back);
        std::free(back);
    }
    return 0;
}
