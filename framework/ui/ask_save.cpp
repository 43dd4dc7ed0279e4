#include "framework/ui/ask_save.h"

#include "framework/base/message_presenter.h"
#include "framework/base/path.h"
#include "framework/base/text.h"
#include "framework/ui/words.h"

namespace {

// Room for a file name of a whole path and the question around it.
constexpr int k_text_units = qoPath_buffer + 128;

// Appends text at *at, keeping room for the terminator; false when it does not fit.
bool append(char16_t* out, int size, int* at, const char16_t* text, int count) {
    if (count < 0 || *at + count >= size) return false;
    for (int i = 0; i < count; ++i)
        out[(*at)++] = text[i];
    out[*at] = 0;
    return true;
}

} // namespace

bool qoAskSave_text(char16_t* out, int size, const char16_t* path, const char16_t* unnamed) {
    if (!out || size <= 0) return false;
    out[0] = 0;
    const char16_t* name = path && *path ? qoPath_find_file_name(path) : nullptr;
    if (path && *path && !name) name = path;
    int at = 0;
    if (!name || !*name) {
        const char16_t* text = local_word(unnamed ? unnamed : u"");
        if (append(out, size, &at, text, qoWide_get_length(text))) return true;
        out[0] = 0;
        return false;
    }
    // The name goes in as it is: a '%' in it is no conversion.
    const char16_t* format = local_word(qoAskSave_k_question);
    bool ok = true;
    for (const char16_t* p = format; ok && *p; ++p) {
        if (p[0] == u'%' && p[1] == u's') {
            ok = append(out, size, &at, name, qoWide_get_length(name));
            ++p;
        } else {
            ok = append(out, size, &at, p, 1);
        }
    }
    if (!ok) out[0] = 0;
    return ok;
}

bool qoAskSave(rzpWindow* owner, bool changed, const char16_t* path, const char16_t* unnamed,
               const char16_t* caption, qoAskSaveFn save, void* user) {
    if (!changed) return true;
    char16_t text[k_text_units];
    if (!qoAskSave_text(text, k_text_units, path, unnamed)) return false;
    switch (qoMessage_box(owner, text, caption, qoMB_YESNOCANCEL)) {
    case qoID_YES:
        return save && save(owner, user);
    case qoID_NO:
        return true;
    default:
        // Cancel, the close box and any answer the box should not give keep the work.
        return false;
    }
}
