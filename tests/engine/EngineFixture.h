#pragma once

#include "engine/RidoZeze.h"

#include <memory>

// Several kilobytes of filter state: engines live on the heap in tests.
inline std::unique_ptr<te1::RidoZeze> preparedEngine(double fs, int ins = 1, int outs = 1)
{
    auto e = std::make_unique<te1::RidoZeze>();
    e->prepare(fs, ins, outs);
    return e;
}
