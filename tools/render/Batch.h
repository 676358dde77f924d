#pragma once

#include "tools/render/Options.h"

#include <functional>

// `--out-dir DIR INPUT...`: renders every INPUT into DIR under its own name, `--jobs` at once, each
// by a run of this program of its own with the shared options, so that every output is exactly what
// that single render writes and one input's failure touches no other. Passes on what each run says,
// ends with a summary, and returns the exit status: 0 when all succeeded.
int renderBatch(const RenderOptions& options, const std::function<void(const juce::String&)>& say);
