#pragma once
// INKWAVE_VECTOR_CLONES before a function builds it for AVX-512, AVX2 and the
// baseline; the best one the processor has is picked when the program loads.
// Left out under the address sanitizer, which does not take clones.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(INKWAVE_NO_CLONES)
#if defined(__clang__)
#if !__has_feature(address_sanitizer)
#define INKWAVE_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#endif
#else
#define INKWAVE_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#endif
#endif
#ifndef INKWAVE_VECTOR_CLONES
#define INKWAVE_VECTOR_CLONES
#endif
