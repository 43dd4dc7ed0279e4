// Families of the renderer's inner loops. The plain loops are the reference and build with any
// compiler; on x86-64 with GCC the same loops are also built for AVX2 and for AVX-512, and the
// stretches have hand-vectorised forms for both. Every family gives the same samples, bit for
// bit.
//
// A process chooses its family once, from what the processor runs and RZ_KERNELS
// (avx512|avx2|plain); each service takes that choice when it is made and carries it into its
// playbacks, so a running render never sees the family change.
#pragma once

#include <cstdint>

enum class rznaKernels : uint8_t { plain, avx2, avx512 };
constexpr int rznaKERNEL_FAMILIES = 3;

// "plain", "avx2", "avx512".
const char* rzna_kernels_name(rznaKernels kernels);
// A family by its name; false for any other text.
bool rzna_kernels_parse(const char* text, rznaKernels* kernels);
// Whether this build has the family and this processor runs it.
bool rzna_kernels_supported(rznaKernels kernels);
// The widest family the processor runs.
rznaKernels rzna_kernels_best();

// The process's choice, made on the first call (thread-safe) and never changed.
struct rznaKernelChoice {
    rznaKernels kernels = rznaKernels::plain;
    // RZ_KERNELS was set but names no family, or one the processor lacks: the best family is
    // taken instead and refusal says why, for the program to report (nullptr otherwise).
    const char* refusal = nullptr;
};
const rznaKernelChoice& rzna_kernels_chosen();

// ---------------------------------------------------------------------------------------------
// For the engine's own kernels.

// The wide families need GCC's vector extensions (other compilers build the plain loops only).
// They are chosen by a test at run time, not by load-time resolvers, so every build has them,
// sanitised ones too.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define RZNA_RENDER_X86 1
#define RZNA_TARGET_AVX512 __attribute__((target("avx512f")))
#define RZNA_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define RZNA_TARGET_AVX512
#define RZNA_TARGET_AVX2
#endif
#if defined(__GNUC__)
#define RZNA_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define RZNA_ALWAYS_INLINE inline
#endif

// A plain loop name##_loop (an always-inline function) built once per family, as name##_avx512,
// name##_avx2 and name##_plain: the compiler vectorises each body for its family's registers.
// params and args are the parenthesised parameter and argument lists.
#define RZNA_KERNEL_FAMILIES(ret, name, params, args)                                                        \
    [[maybe_unused]] RZNA_TARGET_AVX512 ret name##_avx512 params {                                           \
        return name##_loop args;                                                                             \
    }                                                                                                        \
    [[maybe_unused]] RZNA_TARGET_AVX2 ret name##_avx2 params {                                               \
        return name##_loop args;                                                                             \
    }                                                                                                        \
    [[maybe_unused]] ret name##_plain params {                                                               \
        return name##_loop args;                                                                             \
    }

// Calls the family's build of name.
#define RZNA_KERNEL_CALL(kernels, name, ...)                                                                 \
    ((kernels) == rznaKernels::avx512 ? name##_avx512(__VA_ARGS__)                                           \
     : (kernels) == rznaKernels::avx2 ? name##_avx2(__VA_ARGS__)                                             \
                                      : name##_plain(__VA_ARGS__))
