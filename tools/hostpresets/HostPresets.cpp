/*
 * Turns the factory presets into files for LV2 and VST3 hosts, and lists the values that a preset
 * gives. Each preset is applied to a new processor by Loaded, and the state captured there is what
 * both formats store, so the files follow the plug-in's own loading code. writeLv2 adds Turtle
 * text to an existing bundle, while writeVst3 rebuilds a folder of binary files. Failures leave as
 * exceptions through fail, so a caller has to catch them.
 */
#include "tools/hostpresets/HostPresets.h"

#include "plugin/processor/PluginProcessor.h"

#include <stdexcept>

namespace host_presets
{
namespace
{
const juce::String kPluginUri = JucePlugin_LV2URI;
// Where the LV2 client keeps the saved state among a state's properties.
const juce::String kStateKey = kPluginUri + ":StateString";

[[noreturn]] void fail(const juce::String& what)
{
    throw std::runtime_error(what.toStdString());
}

// A fresh instance once the preset is loaded from the panel, with both A/B slots holding it.
struct Loaded
{
    // The order matters: copying before the preset is applied would leave the old settings in the
    // other slot, and the state has to be captured after both steps to hold them.
    explicit Loaded(int index)
    {
        processor.presets().applyFactory(index);
        processor.history().copyToOther();
        processor.getPresetState(state);
    }
    RidoZezeProcessor processor;
    // What a host restores when its menu loads the preset.
    juce::MemoryBlock state;
};

juce::MemoryBlock stateWith(int index)
{
    return Loaded(index).state;
}

// Lower-cases the text and turns whatever is not a letter or digit into hyphens: "Dub / Wide 2"
// becomes "dub---wide-2", then "dub-wide-2". The loop is needed because one replace pass turns
// three hyphens into two. Names that differ just in case or punctuation get the same slug, and so
// the same URI.
juce::String slug(const juce::String& text)
{
    juce::String out;
    for (const auto c : text.toLowerCase())
        out << (juce::CharacterFunctions::isLetterOrDigit(c) ? juce::String::charToString(c) : "-");
    while (out.contains("--"))
        out = out.replace("--", "-");
    return out.trimCharactersAtEnd("-");
}

juce::String presetUri(const te_presets::Preset& p)
{
    return kPluginUri + ":preset:" + slug(p.name);
}

juce::String bankUri(const juce::String& category)
{
    return kPluginUri + ":bank:" + slug(category);
}

// Backslashes are doubled first; done after the quotes, the step would double the ones that escape
// them.
juce::String quoted(const juce::String& text)
{
    return "\"" + text.replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
}

void write(const juce::File& file, const juce::String& text, bool append)
{
    if (!file.getParentDirectory().createDirectory())
        fail("cannot create " + file.getParentDirectory().getFullPathName());
    // The stream opens an existing file with its position at the end, which is what appending
    // needs. Replacing therefore has to go back to the start and cut off the old content.
    juce::FileOutputStream out(file);
    if (!out.openedOk())
        fail("cannot write " + file.getFullPathName());
    if (!append)
    {
        out.setPosition(0);
        out.truncate();
    }
    if (!out.writeText(text, false, false, "\n"))
        fail("cannot write " + file.getFullPathName());
}

// One preset's complete Turtle block, closed with a full stop so that blocks can simply be joined.
// The index must lie within kPresets.
juce::String lv2Preset(int index)
{
    const auto& preset = te_presets::kPresets[(size_t)index];
    juce::String ttl;
    ttl << "<" << presetUri(preset) << ">\n"
        << "\ta pset:Preset ;\n"
        << "\tlv2:appliesTo <" << kPluginUri << "> ;\n"
        << "\trdfs:label " << quoted(preset.name) << " ;\n";
    // A preset without a category gets no bank line. writeLv2 makes the same test when it gathers
    // the banks, so a bank named here is also described there.
    if (juce::String(preset.category).isNotEmpty())
        ttl << "\tpset:bank <" << bankUri(preset.category) << "> ;\n";
    // The control ports, for the host's own controls; the state, for all that the panel's load does.
    // Neither holds what presets leave as it is, the host's bypass among it.
    const Loaded loaded(index);
    ttl << "\tlv2:port ";
    bool first = true;
    for (const auto& p : kParameters)
    {
        if (!p.inPresets)
            continue;
        // Six decimals without an exponent, so 0.5 is written as 0.500000. The separator goes
        // before each port but the first, which keeps a comma from trailing when later parameters
        // are skipped.
        ttl << (first ? "" : " , ") << "[\n\t\tlv2:symbol \"" << p.id << "\" ;\n\t\tpset:value "
            << juce::String(loaded.processor.value(p.param), 6, false) << "\n\t]";
        first = false;
    }
    // toBase64Encoding writes JUCE's own form, with the byte count and a dot in front, so a
    // standard Base64 decoder does not read it.
    ttl << " ;\n\tstate:state [\n"
        << "\t\t<" << kStateKey << "> " << quoted(loaded.state.toBase64Encoding()) << "\n"
        << "\t] .\n\n";
    return ttl;
}
} // namespace

juce::String values(const juce::String& presetName)
{
    const auto row = std::find_if(te_presets::kPresets.begin(), te_presets::kPresets.end(),
                                  [&](const te_presets::Preset& p) { return presetName == p.name; });
    if (row == te_presets::kPresets.end())
        fail("no factory preset is named " + presetName);
    RidoZezeProcessor processor;
    const auto state = stateWith((int)std::distance(te_presets::kPresets.begin(), row));
    // The state goes into a second, untouched processor, so the values listed are those that
    // restoring the state brings back, not those left behind by applying the preset.
    processor.setStateInformation(state.getData(), (int)state.getSize());
    juce::String out;
    for (const auto& p : kParameters)
    {
        const auto& parameter = processor.parameter(p.param);
        const char* kind = p.type == ParamType::choice   ? "choice"
                           : p.type == ParamType::toggle ? "toggle"
                                                         : "number";
        out << p.id << "\t" << p.name << "\t" << kind << "\t" << processor.value(p.param) << "\t"
            << parameter.getValue() << "\n";
    }
    return out;
}

juce::String fileName(const juce::String& presetName)
{
    return presetName.replaceCharacter('/', '-');
}

void writeLv2(const juce::File& bundle)
{
    const juce::String prefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                                  "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                  "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";
    // The key the presets' states use, described so that linters know it.
    juce::String presets = prefixes;
    presets << "<" << kStateKey << ">\n"
            << "\ta rdf:Property ;\n"
            << "\trdfs:label \"Saved state\" ;\n"
            << "\trdfs:comment \"Everything the plug-in saves, in its own encoding\" ;\n"
            << "\trdfs:range atom:String .\n\n";
    // Begins with a line break so that the appended text cannot run into the manifest's last line.
    // It declares no prefixes and relies on those already in the manifest.
    juce::String manifest = "\n";
    juce::StringArray banks;
    for (int i = 0; i < te_presets::kNumPresets; ++i)
    {
        const auto& preset = te_presets::kPresets[(size_t)i];
        presets << lv2Preset(i);
        manifest << "<" << presetUri(preset) << ">\n"
                 << "\ta pset:Preset ;\n"
                 << "\tlv2:appliesTo <" << kPluginUri << "> ;\n"
                 << "\trdfs:label " << quoted(preset.name) << " ;\n"
                 << "\trdfs:seeAlso <presets.ttl> .\n\n";
        if (juce::String(preset.category).isNotEmpty())
            banks.addIfNotAlreadyThere(preset.category);
    }
    for (const auto& category : banks)
        presets << "<" << bankUri(category) << ">\n"
                << "\ta pset:Bank ;\n"
                << "\tlv2:appliesTo <" << kPluginUri << "> ;\n"
                << "\trdfs:label " << quoted(category) << " .\n\n";

    const auto manifestFile = bundle.getChildFile("manifest.ttl");
    // A missing file reads as an empty string, so it fails the first check below. The second check
    // stops a repeated run from appending the same entries twice. Both come before the first
    // write, so a refusal leaves the bundle as it was.
    const auto written = manifestFile.loadFileAsString();
    if (!written.contains("<" + kPluginUri + ">"))
        fail(manifestFile.getFullPathName() + " is no manifest of the plug-in");
    if (written.contains("pset:Preset"))
        fail(manifestFile.getFullPathName() + " lists presets already");
    // The manifest comes last: if writing presets.ttl fails, no entry points to it.
    write(bundle.getChildFile("presets.ttl"), presets, false);
    write(manifestFile, manifest, true);
}

void writeVst3(const juce::File& folder)
{
    const auto component =
        juce::VST3ClientExtensions::convertJucePluginId(JucePlugin_ManufacturerCode, JucePlugin_PluginCode,
                                                        juce::VST3ClientExtensions::InterfaceType::component);
    // The class ID as the format's files spell it: the sixteen bytes in hex, in order.
    const auto classId = juce::String::toHexString(component.data(), (int)component.size(), 0).toUpperCase();
    // Sixteen bytes give 32 hex digits, the exact length that the header below copies.
    jassert(classId.length() == 32);

    // The folder is deleted with all it holds, so files of renamed or dropped presets do not stay
    // behind. It must therefore be one that holds nothing else.
    if (folder.exists() && !folder.deleteRecursively())
        fail("cannot clear " + folder.getFullPathName());
    for (int i = 0; i < te_presets::kNumPresets; ++i)
    {
        const auto& preset = te_presets::kPresets[(size_t)i];
        const auto state = stateWith(i);

        // Header (magic, version, class, where the chunk list is), the component's state, then
        // the list of chunks: one, the component state.
        juce::MemoryOutputStream file;
        // 48 bytes, which is both the header's length and the offset where the component's state
        // starts. With a state of 1000 bytes the chunk list begins at 1048. The stream's writeInt
        // and writeInt64 store the low byte first.
        constexpr juce::int64 kHeaderSize = 4 + 4 + 32 + 8;
        file.write("VST3", 4);
        file.writeInt(1);
        file.write(classId.toRawUTF8(), 32);
        file.writeInt64(kHeaderSize + (juce::int64)state.getSize());
        file.write(state.getData(), state.getSize());
        file.write("List", 4);
        file.writeInt(1);
        file.write("Comp", 4);
        file.writeInt64(kHeaderSize);
        file.writeInt64((juce::int64)state.getSize());

        const auto target = folder.getChildFile(fileName(preset.name) + ".vstpreset");
        if (!folder.createDirectory() || !target.replaceWithData(file.getData(), file.getDataSize()))
            fail("cannot write " + target.getFullPathName());
    }
}
} // namespace host_presets
