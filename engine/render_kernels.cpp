/*
 * Names the kernel families, tests which ones this build and processor run, and makes the
 * process's single choice. rzna_kernels_chosen builds that choice once through make_choice, which
 * starts from the widest supported family and replaces it only when RZ_KERNELS names a family that
 * is supported; any other value keeps the best family and sets refusal.
 */
#include "render_kernels.h"

#include <cstdlib>
#include <cstring>

namespace {

const char* const k_names[rznaKERNEL_FAMILIES] = {"plain", "avx2", "avx512"};

rznaKernelChoice make_choice() {
    rznaKernelChoice c;
    c.kernels = rzna_kernels_best();
    const char* asked = std::getenv("RZ_KERNELS");
    // Unset or empty: the best family, with no refusal.
    if (!asked || !*asked) return c;
    rznaKernels k;
    if (!rzna_kernels_parse(asked, &k))
        c.refusal = "RZ_KERNELS names no kernel family (avx512, avx2 or plain)";
    else if (!rzna_kernels_supported(k))
#ifdef RZNA_RENDER_X86
        c.refusal = k == rznaKernels::avx512 ? "RZ_KERNELS=avx512: this processor has no AVX-512"
                                             : "RZ_KERNELS=avx2: this processor has no AVX2";
#else
        // The processor may well have them: blaming it would send the user after the wrong fault.
        c.refusal = k == rznaKernels::avx512 ? "RZ_KERNELS=avx512: this build has no AVX-512 kernels"
                                             : "RZ_KERNELS=avx2: this build has no AVX2 kernels";
#endif
    else
        c.kernels = k;
    return c;
}

} // namespace

const char* rzna_kernels_name(rznaKernels kernels) {
    const int i = static_cast<int>(kernels);
    // A value outside the table answers "plain" rather than reading past k_names.
    return i >= 0 && i < rznaKERNEL_FAMILIES ? k_names[i] : "plain";
}

bool rzna_kernels_parse(const char* text, rznaKernels* kernels) {
    if (!text) return false;
    for (int i = 0; i < rznaKERNEL_FAMILIES; i++) {
        // An exact, case-sensitive match: "AVX2" or "avx2 " is refused.
        if (std::strcmp(text, k_names[i]) == 0) {
            *kernels = static_cast<rznaKernels>(i);
            return true;
        }
    }
    return false;
}

bool rzna_kernels_supported(rznaKernels kernels) {
    switch (kernels) {
    case rznaKernels::plain:
        return true;
#ifdef RZNA_RENDER_X86
    case rznaKernels::avx2:
        // Initialised first so the feature test holds even when called before the runtime has set
        // up its processor data, as from a static initialiser.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
    case rznaKernels::avx512:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f");
#endif
    // Without RZNA_RENDER_X86 the wide families land here and count as unsupported, whatever the
    // processor.
    default:
        return false;
    }
}

rznaKernels rzna_kernels_best() {
    if (rzna_kernels_supported(rznaKernels::avx512)) return rznaKernels::avx512;
    if (rzna_kernels_supported(rznaKernels::avx2)) return rznaKernels::avx2;
    return rznaKernels::plain;
}

const rznaKernelChoice& rzna_kernels_chosen() {
    // A function-local static, so make_choice and its getenv run once, with initialisation
    // thread-safe under C++11.
    static const rznaKernelChoice choice = make_choice();
    return choice;
}
