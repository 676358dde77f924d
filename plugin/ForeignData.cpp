/*
 * Parses XML from outside the plugin under limits and narrows doubles to floats. Files pass
 * through the same text checks as memory blocks, and refused input comes back as a null pointer.
 */
#include "plugin/ForeignData.h"

#include <algorithm>
#include <filesystem>
#include <limits>

namespace foreign
{
std::unique_ptr<juce::XmlElement> parseXml(const void* data, size_t size)
{
    auto* bytes = static_cast<const char*>(data);
    if (size >= 3 && std::equal(bytes, bytes + 3, "\xEF\xBB\xBF"))
    {
        bytes += 3;
        size -= 3;
    }
    // Counted on the raw bytes, before any parsing; closing tags count too.
    if (static_cast<size_t>(std::count(bytes, bytes + size, '<')) > kMaxTags)
        return {};

    // The decoder may look a few bytes past a truncated sequence: give it a terminator to stop at.
    juce::MemoryBlock terminated(bytes, size);
    terminated.append("", 1);
    const auto text =
        juce::String::fromUTF8(static_cast<const char*>(terminated.getData()), static_cast<int>(size));
    if (text.containsIgnoreCase("<!DOCTYPE"))
        return {};
    return juce::parseXML(text);
}

std::unique_ptr<juce::XmlElement> parseXmlFile(const juce::File& file)
{
    std::error_code error;
    // Only regular files are opened, since reading a pipe could block.
    if (file == juce::File() ||
        !std::filesystem::is_regular_file(file.getFullPathName().toStdString(), error))
        return {};
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return {};
    juce::MemoryBlock content;
    // Asking for one byte beyond the limit tells a file of exactly that size from a larger one.
    if (in.readIntoMemoryBlock(content, kMaxFileBytes + 1) > static_cast<size_t>(kMaxFileBytes))
        return {};
    return parseXml(content.getData(), content.getSize());
}

float toFloat(double v)
{
    constexpr double most = std::numeric_limits<float>::max();
    // NaN passes through for the caller to handle; infinities become the largest finite floats.
    return static_cast<float>(std::isnan(v) ? v : std::clamp(v, -most, most));
}
} // namespace foreign
