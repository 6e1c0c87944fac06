#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/Image.h"
#include "engine/ImageBufferPool.h"

namespace inkwave {
namespace {

class ImageBufferPoolTest : public testing::Test {
protected:
    void SetUp() override { ImageBufferPool::release(); }
    void TearDown() override
    {
        ImageBufferPool::setBounds(ImageBufferPool::kDefaultMaxBuffers, ImageBufferPool::kDefaultMaxBytes);
        ImageBufferPool::release();
    }
};

TEST_F(ImageBufferPoolTest, HandsOutABufferOnlyWhenNobodyElseHoldsIt)
{
    const ImageBufferPool::Counters before = ImageBufferPool::counters();
    std::shared_ptr<Image> a = ImageBufferPool::acquire(64, 48, 3);
    ASSERT_TRUE(a && a->isOk());
    EXPECT_EQ(a->m_iWidth, 64);
    EXPECT_EQ(a->m_iHeight, 48);
    EXPECT_EQ(a->m_iChannels, 3);
    const Image* first = a.get();

    // Held: the next request gets another buffer.
    std::shared_ptr<Image> b = ImageBufferPool::acquire(64, 48, 3);
    EXPECT_NE(b.get(), first);
    // Let go of: it serves again, but not for another channel count.
    a.reset();
    std::shared_ptr<Image> rgba = ImageBufferPool::acquire(64, 48, 4);
    EXPECT_NE(rgba.get(), first);
    EXPECT_EQ(rgba->m_iChannels, 4);
    std::shared_ptr<Image> again = ImageBufferPool::acquire(64, 48, 3);
    EXPECT_EQ(again.get(), first);

    ImageBufferPool::Counters after = ImageBufferPool::counters();
    EXPECT_EQ(after.allocations - before.allocations, 3u);
    EXPECT_EQ(after.reuses - before.reuses, 1u);
    EXPECT_EQ(after.keptBuffers, 3u);
    EXPECT_EQ(after.keptBytes, 2u * 64 * 48 * 3 + 64 * 48 * 4);

    // A reader on another thread keeps its buffer from being handed out
    // until it lets go.
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false, done = false;
    std::thread reader([&, held = again]() mutable {
        std::unique_lock<std::mutex> lock(mutex);
        holding = true;
        changed.notify_all();
        changed.wait(lock, [&] { return done; });
        held.reset();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return holding; });
    }
    again.reset();
    std::shared_ptr<Image> whileRead = ImageBufferPool::acquire(64, 48, 3);
    EXPECT_NE(whileRead.get(), first);
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    changed.notify_all();
    reader.join();
    EXPECT_EQ(ImageBufferPool::acquire(64, 48, 3).get(), first);

    // A copy is exact and lands in a pooled buffer.
    Image source(64, 48, 4);
    for (size_t i = 0; i < 64u * 48 * 4; ++i) source.m_pData[i] = static_cast<unsigned char>(i * 7);
    const size_t made = ImageBufferPool::counters().allocations;
    rgba.reset();
    std::shared_ptr<Image> copy = ImageBufferPool::copy(source);
    EXPECT_EQ(ImageBufferPool::counters().allocations, made);
    ASSERT_EQ(copy->m_iChannels, 4);
    EXPECT_EQ(std::memcmp(copy->m_pData, source.m_pData, 64u * 48 * 4), 0);
    EXPECT_FALSE(ImageBufferPool::copy(Image())->isOk());
}

TEST_F(ImageBufferPoolTest, SizeChangesAndBoundsLetMemoryGo)
{
    // Another picture size drops what was kept for the old one; a buffer
    // still held stays its holder's, untouched.
    std::shared_ptr<Image> held = ImageBufferPool::acquire(64, 48, 3);
    std::memset(held->m_pData, 9, 64 * 48 * 3);
    ImageBufferPool::acquire(64, 48, 4);
    ImageBufferPool::acquire(64, 48, 1);
    EXPECT_EQ(ImageBufferPool::counters().keptBuffers, 3u);
    std::shared_ptr<Image> small = ImageBufferPool::acquire(32, 32, 3);
    ImageBufferPool::Counters c = ImageBufferPool::counters();
    EXPECT_EQ(c.keptBuffers, 1u);
    EXPECT_EQ(c.keptBytes, 32u * 32 * 3);
    EXPECT_EQ(held->m_iWidth, 64);
    EXPECT_EQ(held->m_pData[64 * 48 * 3 - 1], 9);

    // The bounds hold however many buffers are asked for at once; one
    // bigger than the byte bound is never kept.
    ImageBufferPool::setBounds(3, 100000);
    std::vector<std::shared_ptr<Image>> inUse;
    for (int i = 0; i < 6; ++i) inUse.push_back(ImageBufferPool::acquire(100, 100, 3));
    c = ImageBufferPool::counters();
    EXPECT_EQ(c.keptBuffers, 3u);
    EXPECT_LE(c.keptBytes, 100000u);
    std::shared_ptr<Image> big = ImageBufferPool::acquire(100, 100, 11);
    EXPECT_TRUE(big->isOk());
    EXPECT_EQ(ImageBufferPool::counters().keptBuffers, 3u);
    inUse.clear();
    big.reset();
    // Every request served from the kept three, none made.
    const size_t made = ImageBufferPool::counters().allocations;
    for (int i = 0; i < 3; ++i) inUse.push_back(ImageBufferPool::acquire(100, 100, 3));
    EXPECT_EQ(ImageBufferPool::counters().allocations, made);
    inUse.clear();

    // Lowering the bounds lets the free buffers beyond them go.
    ImageBufferPool::setBounds(1, 100000);
    EXPECT_EQ(ImageBufferPool::counters().keptBuffers, 1u);
    ImageBufferPool::release();
    c = ImageBufferPool::counters();
    EXPECT_EQ(c.keptBuffers, 0u);
    EXPECT_EQ(c.keptBytes, 0u);
}

}  // namespace
}  // namespace inkwave
