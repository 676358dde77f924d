/*
 * Turns preset values into an XML file and back. Reading rejects a file by its root tag alone and
 * reports the product match as a flag, so the caller decides what to do with another product's
 * preset.
 */
#include "plugin/processor/PresetFile.h"

#include "plugin/processor/ForeignData.h"

namespace preset_file
{
namespace
{
constexpr const char* kRoot = "NorvePreset";
constexpr const char* kProduct = "RidoZeze";
constexpr const char* kValueTag = "param";
} // namespace

std::optional<Contents> read(const juce::File& file)
{
    const auto xml = foreign::parseXmlFile(file);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase(kRoot))
        return std::nullopt;
    Contents contents;
    contents.ours = xml->getStringAttribute("product") == kProduct;
    // Children with other tags are skipped; repeated IDs are all kept, so the caller settles which
    // one counts.
    for (auto* e : xml->getChildIterator())
        if (e->getTagName().equalsIgnoreCase(kValueTag))
            contents.values.emplace_back(e->getStringAttribute("id"), e->getDoubleAttribute("value"));
    return contents;
}

bool write(const juce::File& file, const Values& values)
{
    juce::XmlElement root(kRoot);
    root.setAttribute("product", kProduct);
    root.setAttribute("version", "1");
    for (const auto& [id, value] : values)
    {
        auto* param = root.createNewChildElement(kValueTag);
        param->setAttribute("id", id);
        param->setAttribute("value", value);
    }
    // A folder that cannot be created skips the write and gives false.
    return file.getParentDirectory().createDirectory().wasOk() && root.writeTo(file);
}
} // namespace preset_file
