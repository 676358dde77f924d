// A small LV2 host on lilv alone, as plain hosts are written: it instantiates the built
// bundle, sets its control ports, runs blocks of audio, and saves and restores state (a
// preset's too) on the same instance.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lv2test
{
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

    // Runs one block of silence.
    void run();
    // Runs the input (one vector a channel, two channels) through in blocks; returns the output.
    std::vector<std::vector<float>> render(const std::vector<std::vector<float>>& input);

    // A control input port by its symbol; false for no such port.
    bool setControl(const std::string& symbol, float value);
    float control(const std::string& symbol) const;
    void setEnabled(bool on);
    // The input control ports but the host's own (enabled, free-wheeling), each with its default.
    std::map<std::string, float> parameterPorts() const;

    State save();
    void restore(const State& state);
    State loadState(const std::string& path);
    // The bundle's presets, label to URI.
    std::map<std::string, std::string> presets();
    State preset(const std::string& uri);

    // What the plug-in itself stores as its state: each PARAM's id and value as written, and the
    // name of the current preset under "preset".
    std::map<std::string, std::string> storedValues();

    LV2_URID map(const std::string& uri);
    const std::string& unmap(LV2_URID urid) const;

private:
    static LV2_URID mapFn(LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapFn(LV2_URID_Unmap_Handle handle, LV2_URID urid);
    static const void* portValue(const char* symbol, void* self, uint32_t* size, uint32_t* type);
    static void setPortValue(const char* symbol, void* self, const void* value, uint32_t size, uint32_t type);
    int portIndex(const std::string& symbol) const;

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
    std::vector<int> audioIn, audioOut;
    std::vector<uint64_t> controlIn, notifyOut;
    std::vector<float> controls;
    int enabledPort = -1;
};
// The values of a saved state's XML as the processor writes it: the sound's PARAMs and the
// current preset's name under "preset".
std::map<std::string, std::string> valuesOfState(const std::string& xml);

} // namespace lv2test
