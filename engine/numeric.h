// Numeric helpers shared by the engine and everything above it.
//
// Every float-to-int conversion in the tree goes through rzna_f2i: truncation toward zero,
// saturation to the int32 range, NaN to 0. A plain cast is undefined outside the range and
// values from files reach these conversions.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <limits>
#include <new>

// The base rate: voices are prepared at it, and the files' sample counts, pan delays and
// noise lengths are counted in its frames whatever the output rate.
constexpr int rznaBASE_SPS = 44100;

inline int32_t rzna_f2i(double v) {
    if (!(v == v)) return 0; // NaN
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

inline int32_t rzna_f2i(float v) {
    return rzna_f2i(static_cast<double>(v));
}

// Same rule for 64-bit targets (positions and sizes computed from floats).
inline int64_t rzna_f2i64(double v) {
    if (!(v == v)) return 0;
    if (v >= 9223372036854775807.0) return INT64_MAX;
    if (v <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(v);
}

// Stores a 64-bit intermediate into 32-bit state.
inline int32_t rzna_sat32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

inline int16_t rzna_sat16(int64_t v) {
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return static_cast<int16_t>(v);
}

inline int64_t rzna_clamp64(int64_t v, int64_t lo, int64_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// 32-bit float fields travel as their four little-endian bytes, never through a double.
inline uint32_t rzna_float_bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

inline float rzna_bits_float(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Allocation helpers: never throw, answer null on failure or on a count that cannot be held.
template <typename T> T* rzna_new_array(int64_t count) {
    if (count < 0 || static_cast<uint64_t>(count) > SIZE_MAX / sizeof(T)) return nullptr;
    return new (std::nothrow) T[count == 0 ? 1 : static_cast<size_t>(count)]();
}

// The same left uninitialised (scalars and plain records only), for scratch that is always
// written before it is read: its pages are not touched until then.
template <typename T> T* rzna_new_scratch(int64_t count) {
    static_assert(std::is_trivially_default_constructible_v<T>);
    if (count < 0 || static_cast<uint64_t>(count) > SIZE_MAX / sizeof(T)) return nullptr;
    return new (std::nothrow) T[count == 0 ? 1 : static_cast<size_t>(count)];
}

template <typename T> void rzna_delete_array(T*& p) {
    delete[] p;
    p = nullptr;
}

// Scratch arrays carved out of one allocation, each on a 64-byte boundary. One block costs the
// allocator one header instead of one per array (each header write touches a page of its own),
// and a large block is mapped lazily by the system: pages a render never uses are never
// touched. A carver without a base only counts; the same takes in the same order over the
// block then hand out the arrays, uninitialised.
class rznaScratchCarver {
  public:
    static constexpr size_t k_align = 64;
    explicit rznaScratchCarver(unsigned char* base = nullptr) : base(base) {}
    // count is a size fixed by the engine, never one read from a file.
    template <typename T> T* take(int64_t count) {
        static_assert(std::is_trivially_default_constructible_v<T> && alignof(T) <= k_align);
        const size_t at = used;
        used += (static_cast<size_t>(count > 0 ? count : 1) * sizeof(T) + k_align - 1) & ~(k_align - 1);
        return base ? reinterpret_cast<T*>(base + at) : nullptr;
    }
    size_t size() const { return used; }

  private:
    unsigned char* base;
    size_t used = 0;
};

inline unsigned char* rzna_new_block(size_t bytes) {
    return static_cast<unsigned char*>(
        ::operator new[](bytes, std::align_val_t{rznaScratchCarver::k_align}, std::nothrow));
}

inline void rzna_delete_block(unsigned char*& p) {
    if (p) ::operator delete[](p, std::align_val_t{rznaScratchCarver::k_align});
    p = nullptr;
}

// One block for the arrays take_all carves: it runs once over a counting carver, then, with the
// block allocated, again over the block, so the arrays are counted and handed out by the very
// same takes. Answers the block, or nullptr when it cannot be had (the arrays then hold the
// counting pass's nulls).
template <typename F> unsigned char* rzna_carve_block(F&& take_all) {
    rznaScratchCarver count;
    take_all(count);
    unsigned char* block = rzna_new_block(count.size());
    if (!block) return nullptr;
    rznaScratchCarver carve(block);
    take_all(carve);
    return block;
}

template <typename T, typename... Args> T* rzna_new(Args&&... args) {
    return new (std::nothrow) T(static_cast<Args&&>(args)...);
}
