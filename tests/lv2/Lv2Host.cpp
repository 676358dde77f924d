/*
 * Drives one plug-in instance through lilv for the tests. The constructor builds the host
 * features, loads the bundle, connects a buffer to the plug-in's ports and activates it. From then
 * on an atom sequence is open, which sendSet() and sendGet() append to; run() closes it, processes
 * one block, opens the next one and decodes what the plug-in wrote. Saving and restoring go
 * through callbacks on `controls`, the same array the control ports are connected to. Host and
 * plug-in share one URI table, so a number means the same on both sides.
 */
#include "Lv2Host.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>

namespace lv2test
{
namespace
{
// 8192 words of 8 bytes make 65536 bytes per buffer; counting in uint64_t also gives the 8-byte
// alignment that atoms need.
constexpr size_t kAtomBufferWords = 8192;
constexpr double kSampleRate = 48000.0;

// Frees a node at the end of its scope, also on the constructor's early returns.
struct NodeFree
{
    void operator()(LilvNode* n) const { lilv_node_free(n); }
};
using Node = std::unique_ptr<LilvNode, NodeFree>;
} // namespace

Host::Host(const std::string& bundlePath, const std::string& pluginUri)
{
    // Mapped once, in the order of the struct's fields, so that the const readNotifications() can
    // compare numbers without calling map(), which may grow the table.
    keys = {map(LV2_PATCH__property), map(LV2_PATCH__value), map(LV2_ATOM__URID), map(LV2_ATOM__Float)};
    const auto maxBlockKey = map(LV2_BUF_SIZE__maxBlockLength);
    // The option points at the member `maxBlock`, which lives as long as the host. The zeroed
    // second entry ends the list.
    options = {{LV2_OPTIONS_INSTANCE, 0, maxBlockKey, sizeof(int32_t), map(LV2_ATOM__Int), &maxBlock},
               {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    featureData = {{LV2_URID__map, &mapFeatureData},
                   {LV2_URID__unmap, &unmapFeatureData},
                   {LV2_OPTIONS__options, options.data()},
                   {LV2_BUF_SIZE__boundedBlockLength, nullptr}};
    // `features` holds addresses inside `featureData`, so that vector must not grow or be
    // reassigned afterwards. The null pointer ends the list.
    for (auto& f : featureData)
        features.push_back(&f);
    features.push_back(nullptr);

    world = lilv_world_new();
    // The URI of a bundle directory has to end in a slash, or relative names in its data resolve
    // one level too high. The path must not be empty, as back() reads its last character.
    const auto dir = bundlePath.back() == '/' ? bundlePath : bundlePath + "/";
    const Node bundle{lilv_new_file_uri(world, nullptr, dir.c_str())};
    lilv_world_load_bundle(world, bundle.get());
    const Node uri{lilv_new_uri(world, pluginUri.c_str())};
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri.get());
    // Both early returns leave `instance` null, which ready() reports as false.
    if (plugin == nullptr)
        return;
    instance = lilv_plugin_instantiate(plugin, kSampleRate, features.data());
    if (instance == nullptr)
        return;

    const Node audioClass{lilv_new_uri(world, LV2_CORE__AudioPort)};
    const Node atomClass{lilv_new_uri(world, LV2_ATOM__AtomPort)};
    const Node inputClass{lilv_new_uri(world, LV2_CORE__InputPort)};
    const Node controlClass{lilv_new_uri(world, LV2_CORE__ControlPort)};
    // These vectors get their final size before any port is connected: the plug-in keeps raw
    // pointers into them, and a later resize would leave those dangling.
    controlIn.assign(kAtomBufferWords, 0);
    notifyOut.assign(kAtomBufferWords, 0);
    const auto numPorts = lilv_plugin_get_num_ports(plugin);
    audio.assign(numPorts, {});
    controls.assign(numPorts, 0.0f);
    std::vector<float> defaults(numPorts, 0.0f);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index(plugin, i);
        // Stays null for a port of another class. All atom inputs would share `controlIn` and all
        // atom outputs `notifyOut`, so this suits a plug-in with one of each.
        void* data = nullptr;
        if (lilv_port_is_a(plugin, port, audioClass.get()))
        {
            audio[i].assign(kBlock, 0.0f);
            data = audio[i].data();
        }
        else if (lilv_port_is_a(plugin, port, atomClass.get()))
            data = lilv_port_is_a(plugin, port, inputClass.get()) ? controlIn.data() : notifyOut.data();
        else if (lilv_port_is_a(plugin, port, controlClass.get()))
        {
            // lilv reports a missing default as NaN, which must not reach the plug-in as a control
            // value.
            controls[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
            data = &controls[i];
        }
        lilv_instance_connect_port(instance, i, data);
    }
    const Node enabledDesignation{lilv_new_uri(world, LV2_CORE__enabled)};
    // Without a port of this designation `enabledPort` stays -1 and setEnabled() does nothing.
    if (const auto* port =
            lilv_plugin_get_port_by_designation(plugin, inputClass.get(), enabledDesignation.get()))
        enabledPort = (int)lilv_port_get_index(plugin, port);
    lv2_atom_forge_init(&forge, &mapFeatureData);
    // The sequence must be open before the first sendSet() or run(), since run() starts by popping
    // it.
    startControlSequence();
    lilv_instance_activate(instance);
}

Host::~Host()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
    lilv_world_free(world);
}

// Rewinds the forge to the start of `controlIn`, which drops the events of the last block. The
// frame is kept in the member `sequence` because it stays open across calls until run() pops it.
void Host::startControlSequence()
{
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(controlIn.data()),
                              controlIn.size() * sizeof(uint64_t));
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
}

void Host::setEnabled(bool on)
{
    if (enabledPort >= 0)
        controls[(size_t)enabledPort] = on ? 1.0f : 0.0f;
}

std::vector<Event> Host::run()
{
    lv2_atom_forge_pop(&forge, &sequence);
    auto* out = reinterpret_cast<LV2_Atom_Sequence*>(notifyOut.data());
    // An atom output is handed over as a Chunk whose size is the room after the header, here 65536
    // - 8 = 65528 bytes; the plug-in replaces it with its sequence. This is needed before each
    // block, as the last one left its own size there.
    out->atom.type = map(LV2_ATOM__Chunk);
    out->atom.size = (uint32_t)(notifyOut.size() * sizeof(uint64_t) - sizeof(LV2_Atom));
    lilv_instance_run(instance, kBlock);
    // Only after the block, because the plug-in reads `controlIn` while it runs.
    startControlSequence();
    return readNotifications();
}

void Host::sendSet(const std::string& property, float value)
{
    LV2_Atom_Forge_Frame object;
    // Frame 0 for every message: they all take effect at the start of the block, in the order
    // sent.
    lv2_atom_forge_frame_time(&forge, 0);
    lv2_atom_forge_object(&forge, &object, 0, map(LV2_PATCH__Set));
    lv2_atom_forge_key(&forge, map(LV2_PATCH__property));
    lv2_atom_forge_urid(&forge, map(property));
    lv2_atom_forge_key(&forge, map(LV2_PATCH__value));
    lv2_atom_forge_float(&forge, value);
    lv2_atom_forge_pop(&forge, &object);
}

void Host::sendGet(const std::string& property)
{
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time(&forge, 0);
    lv2_atom_forge_object(&forge, &object, 0, map(LV2_PATCH__Get));
    // Without a property key the Get asks for all values at once.
    if (!property.empty())
    {
        lv2_atom_forge_key(&forge, map(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, map(property));
    }
    lv2_atom_forge_pop(&forge, &object);
}

std::vector<Event> Host::readNotifications() const
{
    std::vector<Event> events;
    const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*>(notifyOut.data());
    LV2_ATOM_SEQUENCE_FOREACH(seq, ev)
    {
        Event e;
        // An event that is no object keeps its atom type here, with an empty property and the
        // value 0.
        e.type = unmap(ev->body.type);
        if (e.type == LV2_ATOM__Object)
        {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
            e.type = unmap(object->body.otype);
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            // A key that the object lacks leaves its pointer null. The types are checked before
            // the casts, so a value that is not a float stays 0 instead of being read from foreign
            // bytes.
            lv2_atom_object_get(object, keys.property, &property, keys.value, &value, 0);
            if (property != nullptr && property->type == keys.urid)
                e.property = unmap(reinterpret_cast<const LV2_Atom_URID*>(property)->body);
            if (value != nullptr && value->type == keys.floatType)
                e.value = reinterpret_cast<const LV2_Atom_Float*>(value)->body;
        }
        events.push_back(e);
    }
    return events;
}

State Host::save()
{
    // Control port values are fetched through portValue(); the null directories mean that no file
    // locations are given. The returned State owns the result.
    return State{lilv_state_new_from_instance(plugin, instance, &mapFeatureData, nullptr, nullptr, nullptr,
                                              nullptr, portValue, this,
                                              LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data())};
}

void Host::restore(const State& state)
{
    lilv_state_restore(state.get(), instance, setPortValue, this, 0, features.data());
}

// Reads the loaded bundle data, not the running instance, so changed values don't show. A property
// without a default is still listed, as NAN.
std::map<std::string, float> Host::parameterDefaults() const
{
    std::map<std::string, float> result;
    const Node writable{lilv_new_uri(world, LV2_PATCH__writable)};
    const Node defaultKey{lilv_new_uri(world, LV2_CORE__default)};
    auto* properties = lilv_world_find_nodes(world, lilv_plugin_get_uri(plugin), writable.get(), nullptr);
    LILV_FOREACH(nodes, i, properties)
    {
        const auto* property = lilv_nodes_get(properties, i);
        const Node value{lilv_world_get(world, property, defaultKey.get(), nullptr)};
        result[lilv_node_as_uri(property)] = value ? lilv_node_as_float(value.get()) : NAN;
    }
    lilv_nodes_free(properties);
    return result;
}

// The URID is the position in `uris`. Position 0 is occupied from the start, so a newly added URI
// gets 1 or higher, as LV2 reserves 0. The deque matters: push_back leaves earlier strings in
// place, and unmapFn() hands out pointers to them.
LV2_URID Host::map(const std::string& uri)
{
    const auto it = std::find(uris.begin(), uris.end(), uri);
    if (it != uris.end())
        return (LV2_URID)(it - uris.begin());
    uris.push_back(uri);
    return (LV2_URID)(uris.size() - 1);
}

// An unknown number yields the entry at position 0 instead of reading past the end.
const std::string& Host::unmap(LV2_URID urid) const
{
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

// Returns a pointer into `controls`, so the value outlives this call. Size and type are filled in
// even when the symbol names no port.
const void* Host::portValue(const char* symbol, void* self, uint32_t* size, uint32_t* type)
{
    auto& host = *static_cast<Host*>(self);
    const Node sym{lilv_new_string(host.world, symbol)};
    const auto* port = lilv_plugin_get_port_by_symbol(host.plugin, sym.get());
    *size = sizeof(float);
    *type = host.map(LV2_ATOM__Float);
    return port != nullptr ? &host.controls[lilv_port_get_index(host.plugin, port)] : nullptr;
}

// Takes floats only and ignores other types and unknown symbols. The value lands in the connected
// buffer, so the plug-in sees it in the next block.
void Host::setPortValue(const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
{
    auto& host = *static_cast<Host*>(self);
    const Node sym{lilv_new_string(host.world, symbol)};
    const auto* port = lilv_plugin_get_port_by_symbol(host.plugin, sym.get());
    if (port != nullptr && size == sizeof(float) && type == host.map(LV2_ATOM__Float))
        host.controls[lilv_port_get_index(host.plugin, port)] = *static_cast<const float*>(value);
}
} // namespace lv2test
