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

// Runs a stage's work out of the chunk's line, so that the stages around it keep their registers: where
// the chunk has its build for AVX2 with FMA, in one of two builds as the chunk does (fused from
// runsFused()), each compiled for its target with everything the work calls inlined.
#if defined(KORVANE_ENGINE_DISPATCH) && defined(KORVANE_CHUNK_CLONE)
template <typename Work> __attribute__((noinline)) void runBaselineBuild(const Work& work)
{
    work();
}

template <typename Work>
__attribute__((noinline, flatten, target("avx2,fma"))) void runFusedBuild(const Work& work)
{
    work();
}

template <typename Work> void runOutOfLine(bool fused, const Work& work)
{
    if (fused)
        runFusedBuild(work);
    else
        runBaselineBuild(work);
}
#else
template <typename Work> void runOutOfLine(bool, const Work& work)
{
    work();
}
#endif

} // namespace te1
