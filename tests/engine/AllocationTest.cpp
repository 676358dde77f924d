#include "AllocationCounter.h"
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<std::size_t> allocations{0};

void* allocate(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
} // namespace

std::size_t allocation_counter::total()
{
    return allocations.load(std::memory_order_relaxed);
}

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t align)
{
    return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    return allocateAligned(size, align);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

TEST(AllocationCounter, SeesAHeapAllocation)
{
    const allocation_counter::Scoped scope;
    auto* p = new int(3);
    const std::size_t seen = scope.count();
    delete p;
    EXPECT_EQ(seen, 1u);
}

TEST(EngineAllocation, NothingAfterPrepareAllocates)
{
    // 48 kHz: direct designs only; 44.1 and 96 kHz: every matched design and the dry-fit winners.
    for (double fs : {48000.0, 44100.0, 96000.0, 8000.0})
    {
        SCOPED_TRACE(fs);
        auto e = preparedEngine(fs, 2, 2);
        const allocation_counter::Scoped scope;
        e->reset();
        e->bass = 0.1;
        e->age = 2;
        e->updateFilters();
        for (double t = 0.0; t <= 1.0; t += 0.05)
        {
            e->treble.current = t;
            e->setTrebleShelf();
        }
        for (double speed : {1.0, 1.326, 2.559, 0.5})
        {
            e->speedNow = speed;
            e->setLoopLowpass();
        }
        e->syncOn = true;
        e->noteKnob = 0.7;
        e->updateTransport();
        e->syncOn = false;
        e->updateTransport();
        e->mode = 10;
        e->reset();
        EXPECT_EQ(scope.count(), 0u);
    }
}

TEST(EngineAllocation, PrepareAgainAtTheSameSizeKeepsTheTapeStorage)
{
    auto e = preparedEngine(44100.0);
    const float* tape = e->tape.data();
    const double* stamps = e->tapeStamp.data();
    e->prepare(96000.0, 2, 2);
    EXPECT_EQ(e->tape.data(), tape);
    EXPECT_EQ(e->tapeStamp.data(), stamps);
}
