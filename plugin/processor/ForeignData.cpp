#include "plugin/processor/ForeignData.h"

#include <algorithm>
#include <filesystem>
#include <limits>

namespace foreign
{
namespace
{
// Strict UTF-8: shortest forms only, continuation bytes where they belong, no surrogates.
bool isUtf8(const unsigned char* p, const unsigned char* end)
{
    while (p < end)
    {
        const unsigned char c = *p++;
        if (c < 0x80)
            continue;
        int more = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            more = 1;
        else if (c >= 0xE0 && c <= 0xEF)
        {
            more = 2;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            more = 3;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        }
        else
            return false;
        if (end - p < more || *p < low || *p > high)
            return false;
        for (++p; --more > 0; ++p)
            if ((*p & 0xC0) != 0x80)
                return false;
    }
    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXml(const void* data, size_t size)
{
    auto* bytes = static_cast<const char*>(data);
    if (size >= 3 && std::equal(bytes, bytes + 3, "\xEF\xBB\xBF"))
    {
        bytes += 3;
        size -= 3;
    }
    // The text ends at its first zero byte. The framework's parser steps over a multi-byte sequence
    // by its first byte alone, so a broken one could carry it past the end: such text is refused.
    size = static_cast<size_t>(std::find(bytes, bytes + size, '\0') - bytes);
    const auto* unsignedBytes = reinterpret_cast<const unsigned char*>(bytes);
    if (!isUtf8(unsignedBytes, unsignedBytes + size) ||
        static_cast<size_t>(std::count(bytes, bytes + size, '<')) > kMaxTags)
        return {};

    const auto text = juce::String::fromUTF8(bytes, static_cast<int>(size));
    // After the declaration, a processing instruction followed by text sends the framework's parser
    // into an endless loop; none belongs in a document of ours.
    const auto afterDeclaration =
        text.trimStart().startsWith("<?xml") ? text.fromFirstOccurrenceOf("?>", false, false) : text;
    if (text.containsIgnoreCase("<!DOCTYPE") || afterDeclaration.contains("<?"))
        return {};
    auto root = juce::parseXML(text);
    // The framework's parser takes text that ends inside the root's start tag for a whole, empty
    // document, so data cut there would read as a state with nothing set: the text must end
    // where the root element does.
    const auto end = text.trimEnd();
    const bool closed = root != nullptr && (end.endsWith("</" + root->getTagName() + ">") ||
                                            (end.endsWith("/>") && root->getFirstChildElement() == nullptr));
    return closed ? std::move(root) : nullptr;
}

std::unique_ptr<juce::XmlElement> parseXmlFile(const juce::File& file)
{
    std::error_code error;
    if (file == juce::File() ||
        !std::filesystem::is_regular_file(file.getFullPathName().toStdString(), error))
        return {};
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return {};
    juce::MemoryBlock content;
    if (in.readIntoMemoryBlock(content, kMaxFileBytes + 1) > static_cast<size_t>(kMaxFileBytes))
        return {};
    return parseXml(content.getData(), content.getSize());
}

float toFloat(double v)
{
    constexpr double most = std::numeric_limits<float>::max();
    return static_cast<float>(std::isnan(v) ? v : std::clamp(v, -most, most));
}
} // namespace foreign
