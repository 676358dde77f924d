#pragma once

#include <cstddef>

// Heap allocations seen by the test executable's replaced malloc family, which operator new
// and JUCE's heap blocks both go through, on the calling thread. Under AddressSanitizer or
// ThreadSanitizer the sanitizer keeps the allocator and nothing is counted.
namespace allocation_counter
{
std::size_t total();
bool available();

// Allocations made since construction.
class Scoped
{
public:
    Scoped() : start(total()) {}
    std::size_t count() const { return total() - start; }

private:
    std::size_t start;
};
} // namespace allocation_counter

#define ALLOCATION_COUNTER_REQUIRED()                                                                        \
    if (!allocation_counter::available())                                                                    \
    GTEST_SKIP() << "allocations are not counted under the sanitizer"
