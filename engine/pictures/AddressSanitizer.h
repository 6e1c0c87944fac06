// Whether this code is built with AddressSanitizer: its heap blocks carry a
// shadow (allocating a large one writes the shadow whole) and its freed
// memory stays resident in quarantine, so a few bounds differ under it.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define INKWAVE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define INKWAVE_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef INKWAVE_ADDRESS_SANITIZER
#define INKWAVE_ADDRESS_SANITIZER 0
#endif

namespace inkwave {

constexpr bool kAddressSanitizer = INKWAVE_ADDRESS_SANITIZER != 0;

}  // namespace inkwave
