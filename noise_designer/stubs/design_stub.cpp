/*
 * Keeps in file-scope variables what the design and history windows' entry points receive: the
 * creation path, each hand-over path with a running count, and whether each window exists. The
 * NoiseStub_ accessors read these back for the tests.
 */
#include "framework/base/debug_log.h"
#include "noise_designer/design.h"
#include "noise_designer/stubs/stubs.h"

namespace {
char16_t g_last[260] = {};
char16_t g_command[260] = {};
int g_count = 0;

// At most 259 characters are copied and the result is terminated, so the 260-slot buffers never
// overrun; a null path gives an empty string.
void copy(char16_t* out, const char16_t* path) {
    int i = 0;
    for (; path && path[i] && i < 259; ++i)
        out[i] = path[i];
    out[i] = 0;
}
bool g_design = false;
bool g_history = false;
} // namespace

void NoiseDesign_SetFolder(qoFile2*) {}

bool NoiseDesign_Create(rzpWindow*, const char16_t* command_path) {
    copy(g_command, command_path);
    g_design = true;
    return true;
}

void NoiseDesign_Destroy() {
    g_design = false;
}

void NoiseDesign_LoadHandOver(const char16_t* path) {
    qoDebugLog_put_wide("design hand-over: ", path);
    copy(g_last, path);
    ++g_count;
}

bool History_Create(rzpWindow*) {
    g_history = true;
    return true;
}

void History_Destroy() {
    g_history = false;
}

int NoiseStub_HandOverCount() {
    return g_count;
}

const char16_t* NoiseStub_LastHandOver() {
    return g_last;
}

const char16_t* NoiseStub_CommandPath() {
    return g_command;
}

bool NoiseStub_DesignCreated() {
    return g_design;
}

bool NoiseStub_HistoryCreated() {
    return g_history;
}

// Clears the paths and the count but leaves both created flags as they are.
void NoiseStub_Reset() {
    g_last[0] = 0;
    g_command[0] = 0;
    g_count = 0;
}
