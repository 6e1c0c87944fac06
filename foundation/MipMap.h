#pragma once

namespace nk {

// Fills levels 1 and up of a mip-map chain from level 0 (packed rows of 3 or
// 4 bytes a pixel); level i+1 measures max(w/2, 1) by max(h/2, 1). The chain
// ends with a 1x1 level and the caller supplies a buffer for every level.
// Alpha rule (4 bytes a pixel only): 2 takes the top-left sample, 1 the
// largest, anything else the sample nearest to the mean.
void generateMipMap(int width, int height, unsigned char** levels, int bytesPerPixel, int alphaRule);

}  // namespace nk
