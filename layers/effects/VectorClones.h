#pragma once
// INKWAVE_VECTOR_CLONES before a function builds it for AVX-512, AVX2 and the
// baseline; the best one the processor has is picked when the program loads.
// Left out under the address and thread sanitizers: the clones' resolvers
// run while the program loads, before the sanitizer's runtime is ready.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define INKWAVE_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define INKWAVE_SANITIZED_BUILD 1
#endif
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(INKWAVE_SANITIZED_BUILD) && \
    !defined(INKWAVE_NO_CLONES)
#define INKWAVE_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#endif
#ifndef INKWAVE_VECTOR_CLONES
#define INKWAVE_VECTOR_CLONES
#endif
