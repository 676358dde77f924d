#pragma once

// On x86-64 the engine builds its hot loops a second time for AVX2 with FMA and picks one at prepare;
// elsewhere the baseline build is all there is.
#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target)
#define KORVANE_ENGINE_DISPATCH
#endif
#endif

namespace te1
{

// What this CPU offers the kernels built for it.
struct CpuFeatures
{
    bool avx2 = false;
    bool fma = false;
};

inline CpuFeatures cpuFeatures()
{
    CpuFeatures f;
#ifdef KORVANE_ENGINE_DISPATCH
    __builtin_cpu_init();
    f.avx2 = __builtin_cpu_supports("avx2");
    f.fma = __builtin_cpu_supports("fma");
#endif
    return f;
}

// Whether this CPU runs the loops built for AVX2 with FMA.
inline bool runsFused()
{
    const CpuFeatures f = cpuFeatures();
    return f.avx2 && f.fma;
}

} // namespace te1
