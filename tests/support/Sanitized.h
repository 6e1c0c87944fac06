// Whether this test program runs under AddressSanitizer, whose quarantine
// keeps freed memory resident: bounds on resident memory hold only without it.
#pragma once

namespace test_support {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

}  // namespace test_support
