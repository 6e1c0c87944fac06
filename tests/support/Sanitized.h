// Whether this test program runs under AddressSanitizer, whose quarantine
// keeps freed memory resident: bounds on resident memory hold only without it.
#pragma once

#include "engine/pictures/AddressSanitizer.h"

namespace test_support {

constexpr bool kSanitized = inkwave::kAddressSanitizer;

}  // namespace test_support
