/*
 * Measures the bytes left by seeking to the end and back to the saved read position, so reading
 * goes on from where it was.
 */
#include "foundation/StreamBytesLeft.h"

namespace nk {

bool streamBytesLeft(std::istream& in, std::uint64_t& left) {
    if (!in) return false;
    const std::istream::pos_type here = in.tellg();
    if (here == std::istream::pos_type(-1)) return false;
    in.seekg(0, std::ios::end);
    const std::istream::pos_type end = in.tellg();
    // A failed seek to the end sets failbit, which would stop the seek back from running.
    in.clear(in.rdstate() & ~std::ios::failbit);
    in.seekg(here);
    if (!in || end == std::istream::pos_type(-1) || end < here) {
        in.clear(in.rdstate() & ~std::ios::failbit);
        return false;
    }
    left = static_cast<std::uint64_t>(end - here);
    return true;
}

}  // namespace nk
