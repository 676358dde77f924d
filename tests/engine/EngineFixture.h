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

// The playback stage alone at fs, matching where the engine would, designed for tape age `age` and the
// tape at `speed`.
inline te1::PlaybackColour playbackAt(double fs, int age, double speed)
{
    te1::rm::Matcher matcher;
    matcher.fs = fs;
    te1::PlaybackColour c;
    c.prepare(fs, matcher, te1::rm::matchesAt(fs));
    c.reset(age);
    c.design(age, speed);
    return c;
}
