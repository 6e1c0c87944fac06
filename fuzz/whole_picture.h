#pragma once
// A decoded picture's every byte lies within its allocation: one look at
// the sanitizer's shadow memory (an eighth of the picture's size, untouched
// pages reading as zero) instead of a read of every byte. A picture of 64
// megapixels that a few bytes can claim (a GIF's screen) then costs a unit
// what its decoding costs, not seconds of reading back.
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdlib>

inline void checkWholePicture(const unsigned char* pixels, size_t bytes) {
    if (!pixels || __asan_region_is_poisoned(const_cast<unsigned char*>(pixels), bytes)) abort();
}
