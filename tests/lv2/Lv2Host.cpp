/*
 * Loads one LV2 plug-in from its bundle through lilv and plays the host for it inside the test
 * process. The constructor builds the feature list, the port buffers and the connections. After
 * that, tests write values into control slots, and the plug-in reads them on the next processed
 * block. Saving and restoring go through lilv, with callbacks that copy port values out of and
 * into the same slots. A separate path calls the plug-in's own save function and unpacks the text
 * it stores into parameter ids and values. All of it shares one URI table, so numbers handed out
 * at any point keep their meaning.
 */
#include "Lv2Host.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>
#include <regex>

namespace lv2test
{
namespace
{
// Counted in 64-bit words, which keeps the atoms aligned: 8192 words are 65536 bytes.
constexpr size_t kAtomBufferWords = 8192;
constexpr double kSampleRate = 48000.0;

struct NodeFree
{
    void operator()(LilvNode* n) const { lilv_node_free(n); }
};
using Node = std::unique_ptr<LilvNode, NodeFree>;

// The framework's own base64: the byte count, a dot, then six bits a character, lowest bit first.
std::vector<uint8_t> decodeFrameworkBase64(const std::string& text)
{
    // A character's position is its six-bit value. For "1.BC", B is 2 and sets bit 1, C is 3 and
    // sets bits 6 and 7, so the single byte is 194.
    static const std::string table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    // The dot is also a digit of the alphabet, so only the first one separates the count from the
    // data.
    const auto dot = text.find('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    // Starts zeroed because the loop below only sets bits. A count that is not a number makes
    // stoul throw.
    std::vector<uint8_t> bytes(std::stoul(text.substr(0, dot)), 0);
    size_t bit = 0;
    for (const char c : text.substr(dot + 1))
    {
        const auto value = table.find(c);
        // The bit position advances even for an unknown character, which therefore counts as six
        // zero bits. The size check drops the padding bits of the last character.
        for (int b = 0; b < 6; ++b, ++bit)
            if (value != std::string::npos && ((value >> b) & 1) != 0 && bit / 8 < bytes.size())
                bytes[bit / 8] |= (uint8_t)(1u << (bit % 8));
    }
    return bytes;
}

struct Stored
{
    // Has to be set before the save begins; the text stays empty if the plug-in never stores this
    // key.
    LV2_URID key = 0;
    std::string text;
};

LV2_State_Status store(LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t,
                       uint32_t)
{
    // Other keys are skipped but still reported as stored, so the plug-in carries on with its
    // save. The last byte, a string's terminator, is left out, and the size check keeps the
    // subtraction from wrapping at zero.
    auto& stored = *static_cast<Stored*>(handle);
    if (key == stored.key && size > 0)
        stored.text.assign(static_cast<const char*>(value), size - 1);
    return LV2_STATE_SUCCESS;
}
} // namespace

Host::Host(const std::string& bundlePath, const std::string& pluginUri)
{
    const auto maxBlockKey = map(LV2_BUF_SIZE__maxBlockLength);
    // The option points at the maxBlock member and the features point at other members, so the
    // Host must stay at one address while the instance lives. The zeroed entry ends the list.
    options = {{LV2_OPTIONS_INSTANCE, 0, maxBlockKey, sizeof(int32_t), map(LV2_ATOM__Int), &maxBlock},
               {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    featureData = {{LV2_URID__map, &mapFeatureData},
                   {LV2_URID__unmap, &unmapFeatureData},
                   {LV2_OPTIONS__options, options.data()},
                   {LV2_BUF_SIZE__boundedBlockLength, nullptr}};
    // Takes addresses of the elements, so featureData must not grow after this.
    for (auto& f : featureData)
        features.push_back(&f);
    features.push_back(nullptr);

    world = lilv_world_new();
    // A bundle URI has to end in a slash for the relative paths in its data files to resolve
    // inside the bundle. The path must not be empty, since back() needs a character.
    const auto dir = bundlePath.back() == '/' ? bundlePath : bundlePath + "/";
    const Node bundle{lilv_new_file_uri(world, nullptr, dir.c_str())};
    lilv_world_load_bundle(world, bundle.get());
    const Node uri{lilv_new_uri(world, pluginUri.c_str())};
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri.get());
    if (plugin == nullptr)
        return;
    instance = lilv_plugin_instantiate(plugin, kSampleRate, features.data());
    if (instance == nullptr)
        return;

    const Node audioClass{lilv_new_uri(world, LV2_CORE__AudioPort)};
    const Node atomClass{lilv_new_uri(world, LV2_ATOM__AtomPort)};
    const Node inputClass{lilv_new_uri(world, LV2_CORE__InputPort)};
    const Node controlClass{lilv_new_uri(world, LV2_CORE__ControlPort)};
    controlIn.assign(kAtomBufferWords, 0);
    notifyOut.assign(kAtomBufferWords, 0);
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(controlIn.data());
    // A size of just the body means a sequence without events. Neither run() nor render() writes
    // to this buffer, so the plug-in gets no events from them.
    sequence->atom = {sizeof(LV2_Atom_Sequence_Body), map(LV2_ATOM__Sequence)};
    const auto numPorts = lilv_plugin_get_num_ports(plugin);
    // Sized in full before the loop, because the ports keep raw pointers into these vectors and a
    // later reallocation would leave them dangling.
    audio.assign(numPorts, {});
    controls.assign(numPorts, 0.0f);
    std::vector<float> defaults(numPorts, 0.0f);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index(plugin, i);
        const bool input = lilv_port_is_a(plugin, port, inputClass.get());
        // Stays null for a port of none of the kinds below, which is then connected to nothing.
        void* data = nullptr;
        if (lilv_port_is_a(plugin, port, audioClass.get()))
        {
            audio[i].assign(kBlock, 0.0f);
            data = audio[i].data();
            (input ? audioIn : audioOut).push_back((int)i);
        }
        else if (lilv_port_is_a(plugin, port, atomClass.get()))
            data = input ? controlIn.data() : notifyOut.data();
        else if (lilv_port_is_a(plugin, port, controlClass.get()))
        {
            // lilv reports a missing default as NaN, which must not reach the plug-in as a control
            // value.
            controls[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
            data = &controls[i];
        }
        lilv_instance_connect_port(instance, i, data);
    }
    // Found by its role, so the symbol the plug-in gives this port does not matter.
    const Node enabledDesignation{lilv_new_uri(world, LV2_CORE__enabled)};
    if (const auto* port =
            lilv_plugin_get_port_by_designation(plugin, inputClass.get(), enabledDesignation.get()))
        enabledPort = (int)lilv_port_get_index(plugin, port);
    lilv_instance_activate(instance);
}

Host::~Host()
{
    // The instance goes before the world, which owns the plug-in description it was made from.
    if (instance != nullptr)
    {
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
    lilv_world_free(world);
}

int Host::portIndex(const std::string& symbol) const
{
    const Node sym{lilv_new_string(world, symbol.c_str())};
    const auto* port = lilv_plugin_get_port_by_symbol(plugin, sym.get());
    return port != nullptr ? (int)lilv_port_get_index(plugin, port) : -1;
}

bool Host::setControl(const std::string& symbol, float value)
{
    const auto index = portIndex(symbol);
    if (index < 0)
        return false;
    // The port is connected to this slot, so the value is seen at the next run. It is not clamped
    // to the port's range.
    controls[(size_t)index] = value;
    return true;
}

float Host::control(const std::string& symbol) const
{
    const auto index = portIndex(symbol);
    // NaN compares unequal to everything, so a mistyped symbol fails an equality check.
    return index >= 0 ? controls[(size_t)index] : NAN;
}

void Host::setEnabled(bool on)
{
    if (enabledPort >= 0)
        controls[(size_t)enabledPort] = on ? 1.0f : 0.0f;
}

// Gives the defaults declared in the plug-in's data, not the current slot values. Ports with a
// designation, such as the enabled switch, are left out because they belong to the host.
std::map<std::string, float> Host::parameterPorts() const
{
    std::map<std::string, float> result;
    const Node inputClass{lilv_new_uri(world, LV2_CORE__InputPort)};
    const Node controlClass{lilv_new_uri(world, LV2_CORE__ControlPort)};
    const Node designation{lilv_new_uri(world, LV2_CORE__designation)};
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index(plugin, i);
        auto* designations = lilv_port_get_value(plugin, port, designation.get());
        const bool hosts = lilv_nodes_size(designations) > 0;
        lilv_nodes_free(designations);
        if (hosts || !lilv_port_is_a(plugin, port, inputClass.get()) ||
            !lilv_port_is_a(plugin, port, controlClass.get()))
            continue;
        LilvNode* def = nullptr;
        lilv_port_get_range(plugin, port, &def, nullptr, nullptr);
        result[lilv_node_as_string(lilv_port_get_symbol(plugin, port))] = def ? lilv_node_as_float(def) : NAN;
        lilv_node_free(def);
    }
    return result;
}

void Host::run()
{
    // Clears what an earlier render() may have left in the inputs, so this block is silent.
    for (const auto i : audioIn)
        std::fill(audio[(size_t)i].begin(), audio[(size_t)i].end(), 0.0f);
    auto* out = reinterpret_cast<LV2_Atom_Sequence*>(notifyOut.data());
    // The plug-in overwrites this header when it writes its output, so it is reset before each
    // block. A chunk's size tells the plug-in its room: 65536 bytes less the 8-byte header, 65528.
    out->atom.type = map(LV2_ATOM__Chunk);
    out->atom.size = (uint32_t)(notifyOut.size() * sizeof(uint64_t) - sizeof(LV2_Atom));
    lilv_instance_run(instance, kBlock);
}

// Continues from the instance's present state, so echoes from earlier blocks can still sound.
// Every input channel must be at least as long as the first, which sets the length.
std::vector<std::vector<float>> Host::render(const std::vector<std::vector<float>>& input)
{
    const auto length = input.empty() ? 0 : input[0].size();
    std::vector<std::vector<float>> output(audioOut.size(), std::vector<float>(length, 0.0f));
    for (size_t start = 0; start < length; start += kBlock)
    {
        // The last block may be short: 2 * kBlock + 10 frames run as two full blocks and one of
        // 10.
        const auto n = std::min<size_t>(kBlock, length - start);
        for (size_t ch = 0; ch < audioIn.size(); ++ch)
        {
            auto& buffer = audio[(size_t)audioIn[ch]];
            std::fill(buffer.begin(), buffer.end(), 0.0f);
            // Ports beyond the given channels repeat the last one, so a mono input feeds both
            // sides of a stereo plug-in.
            std::copy_n(input[std::min(ch, input.size() - 1)].begin() + (long)start, n, buffer.begin());
        }
        auto* out = reinterpret_cast<LV2_Atom_Sequence*>(notifyOut.data());
        out->atom.type = map(LV2_ATOM__Chunk);
        out->atom.size = (uint32_t)(notifyOut.size() * sizeof(uint64_t) - sizeof(LV2_Atom));
        lilv_instance_run(instance, (uint32_t)n);
        for (size_t ch = 0; ch < audioOut.size(); ++ch)
            std::copy_n(audio[(size_t)audioOut[ch]].begin(), n, output[ch].begin() + (long)start);
    }
    return output;
}

State Host::save()
{
    // Collects the port values through portValue and the plug-in's own properties through its
    // state interface.
    return State{lilv_state_new_from_instance(plugin, instance, &mapFeatureData, nullptr, nullptr, nullptr,
                                              nullptr, portValue, this,
                                              LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data())};
}

void Host::restore(const State& state)
{
    // The plug-in's properties are handed over during this call, but port values only land in the
    // slots and take effect at the next run. Ports the state does not mention keep their values.
    lilv_state_restore(state.get(), instance, setPortValue, this, 0, features.data());
}

State Host::loadState(const std::string& path)
{
    return State{lilv_state_new_from_file(world, &mapFeatureData, nullptr, path.c_str())};
}

std::map<std::string, std::string> Host::presets()
{
    std::map<std::string, std::string> result;
    const Node presetClass{lilv_new_uri(world, LV2_PRESETS__Preset)};
    const Node label{lilv_new_uri(world, "http://www.w3.org/2000/01/rdf-schema#label")};
    auto* related = lilv_plugin_get_related(plugin, presetClass.get());
    LILV_FOREACH(nodes, i, related)
    {
        const auto* preset = lilv_nodes_get(related, i);
        // A preset's label may sit in a file of its own, which must be loaded before the query
        // below can find it.
        lilv_world_load_resource(world, preset);
        const Node name{lilv_world_get(world, preset, label.get(), nullptr)};
        if (name)
            result[lilv_node_as_string(name.get())] = lilv_node_as_uri(preset);
    }
    lilv_nodes_free(related);
    return result;
}

State Host::preset(const std::string& uri)
{
    const Node node{lilv_new_uri(world, uri.c_str())};
    lilv_world_load_resource(world, node.get());
    return State{lilv_state_new_from_world(world, &mapFeatureData, node.get())};
}

std::map<std::string, std::string> Host::storedValues()
{
    const auto* iface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    Stored stored;
    // The key is built from the plug-in's URI and must match the one it saves under, or the result
    // is empty.
    stored.key = map(std::string(lilv_node_as_uri(lilv_plugin_get_uri(plugin))) + ":StateString");
    if (iface == nullptr || iface->save(lilv_instance_get_handle(instance), store, &stored, LV2_STATE_IS_POD,
                                        features.data()) != LV2_STATE_SUCCESS)
        return {};
    // The framework's binary wrapping: magic, length, then the XML text.
    const auto bytes = decodeFrameworkBase64(stored.text);
    // Eight header bytes and one final byte are cut off, so nine bytes give an empty text and
    // fewer would make the range invalid.
    if (bytes.size() < 9)
        return {};
    return valuesOfState(std::string(bytes.begin() + 8, bytes.end() - 1));
}

std::map<std::string, std::string> valuesOfState(const std::string& xml)
{
    // When an id occurs twice, the later value wins.
    std::map<std::string, std::string> values;
    // The saved slot's values follow ABOTHER; only the sound itself counts here.
    const auto sound = xml.substr(0, xml.find("<ABOTHER"));
    static const std::regex param(R"re(<PARAM id="([^"]+)" value="([^"]+)")re");
    for (std::sregex_iterator it(sound.begin(), sound.end(), param), end; it != end; ++it)
        values[(*it)[1]] = (*it)[2];
    // Unlike a parameter's value, the preset may be empty and is still reported. Without the
    // attribute there is no entry at all.
    static const std::regex preset(R"re(<RidoZeze[^>]* preset="([^"]*)")re");
    std::smatch match;
    if (std::regex_search(sound, match, preset))
        values["preset"] = match[1];
    return values;
}

LV2_URID Host::map(const std::string& uri)
{
    // A URI's number is its position, and asking again returns the same one. LV2 reserves 0 for no
    // URI, so that position must be taken before the first real URI arrives.
    const auto it = std::find(uris.begin(), uris.end(), uri);
    if (it != uris.end())
        return (LV2_URID)(it - uris.begin());
    uris.push_back(uri);
    return (LV2_URID)(uris.size() - 1);
}

const std::string& Host::unmap(LV2_URID urid) const
{
    // An unknown number falls back to the entry at 0 instead of reading past the end.
    return uris[urid < uris.size() ? urid : 0];
}

LV2_URID Host::mapFn(LV2_URID_Map_Handle handle, const char* uri)
{
    return static_cast<Host*>(handle)->map(uri);
}

const char* Host::unmapFn(LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    return static_cast<Host*>(handle)->unmap(urid).c_str();
}

const void* Host::portValue(const char* symbol, void* self, uint32_t* size, uint32_t* type)
{
    auto& host = *static_cast<Host*>(self);
    const auto index = host.portIndex(symbol);
    *size = sizeof(float);
    *type = host.map(LV2_ATOM__Float);
    // Null tells lilv that there is no value for this symbol.
    return index >= 0 ? &host.controls[(size_t)index] : nullptr;
}

void Host::setPortValue(const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
{
    auto& host = *static_cast<Host*>(self);
    const auto index = host.portIndex(symbol);
    // A value of another type or size is ignored and the slot keeps what it had, since the bytes
    // are read as a float.
    if (index >= 0 && size == sizeof(float) && type == host.map(LV2_ATOM__Float))
        host.controls[(size_t)index] = *static_cast<const float*>(value);
}
} // namespace lv2test
