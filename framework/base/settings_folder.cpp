/*
 * Builds and prepares the per-user settings folder of a program. qoSettingsFolder_path picks the
 * folder: "<RZ_BASE_DIR>/<name>" when that variable is non-empty, else "<state
 * home>/rezona/<name>". qoSettingsFolder_open calls it first and converts the result to the
 * system's form. It then passes that path to rzp_settings_folder_open, together with the old
 * folder beside the executable when not in portable mode.
 */
#include "framework/base/settings_folder.h"

#include <cerrno>
#include <cstdlib>

#include "framework/base/path.h"
#include "framework/base/text.h"
#include "framework/platform/os/environment.h"
#include "framework/platform/os/user_folders.h"

namespace {

// An empty RZ_BASE_DIR counts as unset.
bool portable() {
    const char* base = rzp_env("RZ_BASE_DIR");
    return base && base[0];
}

} // namespace

bool qoSettingsFolder_path(const char16_t* name, char16_t* out, int* reason) {
    int why = 0;
    bool ok = false;
    // Every failure leaves out empty. The reason is EINVAL here, ENAMETOOLONG when the path cannot
    // be built, or the state-home lookup's own number.
    if (!out || !name || !name[0]) {
        why = EINVAL;
    } else if (portable()) {
        char16_t dir[qoPath_buffer];
        // Example: folder "/opt/app" and name "temp_rzk" give "/opt/app/temp_rzk".
        ok = qoPath_get_module_dir(dir) && qoWide_format_path(out, u"%s/%s", dir, name);
        if (!ok) why = ENAMETOOLONG;
    } else {
        char* state = nullptr;
        char16_t home[qoPath_buffer];
        if (rzp_state_home(&state, &why)) {
            ok = qoPath_from_os(state, home) && qoWide_format_path(out, u"%s/rezona/%s", home, name);
            if (!ok) why = ENAMETOOLONG;
        }
        std::free(state);
    }
    if (!ok && out) out[0] = 0;
    if (reason) *reason = ok ? 0 : why;
    return ok;
}

int qoSettingsFolder_open(const char16_t* name, char16_t** holder) {
    if (!holder) return EINVAL;
    *holder = nullptr;
    char16_t path[qoPath_buffer];
    int reason = 0;
    if (!qoSettingsFolder_path(name, path, &reason)) return reason;
    // The folder a build or an earlier version kept beside the executable; none when
    // RZ_BASE_DIR names the folder, where the settings folder is that folder itself.
    char16_t dir[qoPath_buffer];
    char16_t old[qoPath_buffer];
    const bool has_old =
        !portable() && qoPath_get_module_dir(dir) && qoWide_format_path(old, u"%s/%s", dir, name);
    char* os = nullptr;
    char* os_old = nullptr;
    if (!qoPath_to_os(path, &os)) return ENAMETOOLONG;
    // An old folder whose path cannot be converted is dropped, and the new folder is still opened.
    if (has_old && !qoPath_to_os(old, &os_old)) os_old = nullptr;
    reason = rzp_settings_folder_open(os, os_old);
    std::free(os);
    std::free(os_old);
    // The holder gets its copy only once the folder is ready; a failed copy turns success into
    // ENOMEM.
    if (reason == 0 && !qoWide_dup(holder, path)) reason = ENOMEM;
    return reason;
}
