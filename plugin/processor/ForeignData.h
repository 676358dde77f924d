#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Readers for data that comes from outside: saved states from the host and
// preset files from disk. Whatever they are handed, they return nothing rather
// than crash, recurse deeply or allocate beyond the input's own size.
namespace foreign
{
// More tags than this is no document of ours; the bound keeps the parser's recursion shallow.
constexpr size_t kMaxTags = 1000;
// Far above any preset file; a larger file is not read at all.
constexpr juce::int64 kMaxFileBytes = 1 << 20;

// Parses UTF-8 XML up to its first zero byte. Refuses text that is not valid
// UTF-8, a document type declaration (so no entity is defined and nothing is
// loaded from elsewhere), processing instructions after the XML declaration and
// more than kMaxTags tags.
std::unique_ptr<juce::XmlElement> parseXml(const void* data, size_t size);

// Parses a regular file of at most kMaxFileBytes; null for anything else.
std::unique_ptr<juce::XmlElement> parseXmlFile(const juce::File& file);

// A double as float, clamped to the float range so the conversion stays defined.
float toFloat(double v);
} // namespace foreign
