// A TGA file has no signature: this tells one from other bytes by its header
// alone, strictly (a known map type and image type, sizes of map entries and
// pixels that type has, non-zero sides, no interleaving, the colour map
// within the file), so that it is asked only after no other format's
// signature matched and still rarely takes a file of another kind.
#pragma once

#include <cstddef>

namespace inkwave {

bool looksLikeTga(const unsigned char* data, size_t size);

}  // namespace inkwave
