/*
 * Keeps the editor's playing velocity in memory, clamped to 0..128, and moves it to and from a
 * 4-byte little-endian file in the folder set by Velocity_SetFolder; with no folder set, loading
 * and saving fail.
 */
#include "voice_editor/document/velocity.h"

#include "engine/bytes_le.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"

namespace {

int32_t g_velocity = Velocity_k_default;
const qoFile2* g_folder = nullptr;

constexpr const char16_t* k_name = u"rzv-velo";
constexpr const char16_t* k_extension = u"bin";

} // namespace

int32_t Velocity_Get() {
    return g_velocity;
}

int32_t Velocity_Set(int32_t value) {
    // Example: 200 gives 128, -5 gives 0.
    g_velocity = value < 0 ? 0 : value > 128 ? 128 : value;
    return g_velocity;
}

void Velocity_SetFolder(const qoFile2* temp) {
    g_folder = temp;
}

bool Velocity_Load() {
    // Reset first, so every failure leaves 104.
    g_velocity = Velocity_k_default;
    qoDesc* desc = nullptr;
    if (!g_folder || !g_folder->open_r(&desc, nullptr, k_name, k_extension)) return false;
    uint8_t bytes[4] = {};
    // One 4-byte item; a short file fails the read.
    const bool read = desc->read(bytes, 1, 4);
    desc->close_and_delete();
    if (!read) return false;
    Velocity_Set(le32s(bytes));
    return true;
}

bool Velocity_Save() {
    qoDesc* desc = nullptr;
    if (!g_folder || !g_folder->open_w(&desc, nullptr, k_name, k_extension)) return false;
    uint8_t bytes[4];
    // The cast keeps the bits, so le32s reads the same value back.
    put_le32(bytes, static_cast<uint32_t>(g_velocity));
    if (!desc->write(bytes, 1, 4)) {
        desc->abandon();
        delete desc;
        return false;
    }
    return desc->close_and_delete();
}
