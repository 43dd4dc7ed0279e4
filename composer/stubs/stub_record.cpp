/*
 * Counts recorded calls and keeps the last name, for tests to read and reset; NotYet shows an
 * information box with an OK button.
 */
#include <string>

#include "composer/stubs/stubs.h"
#include "framework/base/message_presenter.h"
#include "framework/ui/words.h"

namespace {
const char* g_last = "";
int g_count = 0;
} // namespace

const char* ComposerStub_LastCall() {
    return g_last;
}

int ComposerStub_CallCount() {
    return g_count;
}

void ComposerStub_Reset() {
    g_last = "";
    g_count = 0;
}

void ComposerStub_Record(const char* name) {
    // Only the pointer is kept, so the name passed in must outlive any later read of LastCall.
    g_last = name;
    ++g_count;
}

void ComposerStub_NotYet(rzpWindow* window) {
    local_message_box(window, u"This command is not available yet.", u"information",
                      qoMB_OK | qoMB_ICONINFORMATION);
}
