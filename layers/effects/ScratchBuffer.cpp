#include "layers/effects/ScratchBuffer.h"

namespace inkwave {
namespace scratch {

namespace {
constexpr int kSlots = 8;
thread_local std::vector<float> t_blocks[kSlots];  // floats keep the blocks aligned for every element type used
}  // namespace

unsigned char* threadBlock(int slot, size_t bytes)
{
    std::vector<float>& block = t_blocks[slot];
    const size_t floats = (bytes + sizeof(float) - 1) / sizeof(float);
    if (block.size() < floats) block.resize(floats);
    return reinterpret_cast<unsigned char*>(block.data());
}

void trimThreadBlock(int slot, size_t keep)
{
    std::vector<float>& block = t_blocks[slot];
    if (block.size() * sizeof(float) > keep) std::vector<float>().swap(block);
}

}  // namespace scratch
}  // namespace inkwave
