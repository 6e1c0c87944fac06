#pragma once
// Instruction sets beyond the build's baseline, asked of the processor once:
// the vector paths that use them keep a scalar path with the same bytes.

namespace inkwave {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
inline bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

inline bool hasAvx512()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    return has;
}

inline bool hasAvx512Bw()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl");
    return has;
}

inline bool hasVbmi()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has;
}
#endif

}  // namespace inkwave
