// A small LV2 host on lilv alone, as plain hosts are written: it instantiates the built
// bundle, runs blocks, writes patch messages to the control port, reads what the plug-in
// sends on its notify port, and saves and restores state on the same instance.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lv2test
{
// One event from the notify port: the object's type, and for a patch:Set its property and value.
struct Event
{
    std::string type;
    std::string property;
    float value = 0.0f;
};

struct LilvStateFree
{
    void operator()(LilvState* s) const { lilv_state_free(s); }
};
using State = std::unique_ptr<LilvState, LilvStateFree>;

class Host
{
public:
    static constexpr uint32_t kBlock = 256;

    Host(const std::string& bundlePath, const std::string& pluginUri);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    bool ready() const { return instance != nullptr; }

    // Runs one block of silence and returns the events the plug-in sent during it.
    std::vector<Event> run();

    // Queued for the next block's control port.
    void sendSet(const std::string& property, float value);
    void sendGet(const std::string& property = {});
    void setEnabled(bool on);

    State save();
    void restore(const State& state);

    // The patch:writable properties in the plug-in's data, each with its lv2:default.
    std::map<std::string, float> parameterDefaults() const;

    LV2_URID map(const std::string& uri);
    const std::string& unmap(LV2_URID urid) const;

private:
    static LV2_URID mapFn(LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapFn(LV2_URID_Unmap_Handle handle, LV2_URID urid);
    static const void* portValue(const char* symbol, void* self, uint32_t* size, uint32_t* type);
    static void setPortValue(const char* symbol, void* self, const void* value, uint32_t size, uint32_t type);
    void startControlSequence();
    std::vector<Event> readNotifications() const;

    std::deque<std::string> uris{""};
    LV2_URID_Map mapFeatureData{this, mapFn};
    LV2_URID_Unmap unmapFeatureData{this, unmapFn};
    int32_t maxBlock = (int32_t)kBlock;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureData;
    std::vector<const LV2_Feature*> features;

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;

    std::vector<std::vector<float>> audio;
    std::vector<uint64_t> controlIn, notifyOut;
    LV2_Atom_Forge forge{};
    LV2_Atom_Forge_Frame sequence{};
    std::vector<float> controls;
    int enabledPort = -1;
    struct
    {
        LV2_URID property, value, urid, floatType;
    } keys{};
};
} // namespace lv2test
