#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// A path as typed, taken from the working folder.
juce::File fromCommandLine(const juce::String& path);

// Whether a and b are one file on disk (device and inode), whatever the paths or links lead there.
bool sameFile(const juce::File& a, const juce::File& b);

// Why `file` cannot be written as a new or replaced file, in words that start with `name`.
std::optional<juce::String> unwritableTarget(const juce::File& file, const juce::String& name);
