#pragma once

#include <cstdint>
#include <istream>

namespace nk {

// How many bytes remain from the stream's read position to its end, when the
// stream can seek; false (stream state and position kept) when it can't.
// Readers of stored data use it to refuse counts the data can't hold.
bool streamBytesLeft(std::istream& in, std::uint64_t& left);

}  // namespace nk
