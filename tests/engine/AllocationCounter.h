#pragma once

#include <cstddef>

// Heap allocations seen by the replaced global operator new of AllocationTest.cpp (the one file of this
// executable that replaces it). Counts every thread.
namespace allocation_counter
{
std::size_t total();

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
