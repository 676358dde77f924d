/*
 * Turns typed paths into files and tests how they stand on disk, without changing anything there.
 */
#include "tools/render/Paths.h"

#include <sys/stat.h>

// An absolute path is taken as it stands.
juce::File fromCommandLine(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

// False when either path does not exist, so a new output never clashes with the input.
bool sameFile(const juce::File& a, const juce::File& b)
{
    struct stat first
    {
    }, second{};
    return stat(a.getFullPathName().toRawUTF8(), &first) == 0 &&
           stat(b.getFullPathName().toRawUTF8(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::optional<juce::String> unwritableTarget(const juce::File& file, const juce::String& name)
{
    if (file.isDirectory())
        return name + " is a folder";
    if (!file.getParentDirectory().isDirectory())
        return name + " cannot be written: its folder does not exist";
    return std::nullopt;
}
