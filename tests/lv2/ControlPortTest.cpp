// The parameters as an LV2 host meets them: control ports that drive the plug-in, and states
// (saved by this version or by the one that had properties instead) that restore through them.
#include "Lv2Host.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class Lv2ControlPorts : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(host.ready()); }

    float stored(const std::string& id) { return std::stof(host.storedValues().at(id)); }

    lv2test::Host host{KORVANE_LV2_BUNDLE, KORVANE_LV2_URI};
};

// The plug-in's own defaults are what a fresh instance stores; the ports must offer the same.
TEST_F(Lv2ControlPorts, EveryParameterButTheBypassIsAPortWithThePluginsDefault)
{
    host.run();
    auto values = host.storedValues();
    ASSERT_EQ(values.count("bypass"), 1u);
    values.erase("bypass");
    values.erase("preset");
    const auto ports = host.parameterPorts();
    ASSERT_EQ(ports.size(), values.size());
    for (const auto& [id, text] : values)
    {
        ASSERT_EQ(ports.count(id), 1u) << id;
        // The data file writes a float as its shortest text, which a skewed range's default may
        // round in the last place.
        EXPECT_NEAR(ports.at(id), std::stof(text), 1e-6f * std::max(1.0f, std::abs(ports.at(id)))) << id;
    }
}

TEST_F(Lv2ControlPorts, APortTheHostChangesDrivesItsParameter)
{
    host.run();
    const std::map<std::string, float> changes{{"feedback", 6.5f}, {"mode", 9.0f},     {"mix", 70.0f},
                                               {"sync", 1.0f},     {"lowcut", 150.0f}, {"echopan", -40.0f}};
    for (const auto& [id, value] : changes)
        ASSERT_TRUE(host.setControl(id, value)) << id;
    host.run();
    for (const auto& [id, value] : changes)
        // Stored as the parameter holds it; a skewed range's round trip is exact to a float's precision.
        EXPECT_NEAR(stored(id), value, 1e-5f * std::max(1.0f, std::abs(value))) << id;

    host.setEnabled(false);
    host.run();
    EXPECT_EQ(stored("bypass"), 1.0f);
    host.setEnabled(true);
    host.run();
    EXPECT_EQ(stored("bypass"), 0.0f);
}

// Hosts restore one instance again and again (presets, undo, snapshots); the states they save
// carry the port values, and restoring them in turn brings each one back whole.
TEST_F(Lv2ControlPorts, StatesSavedAndRestoredInTurnOnOneInstanceCarryThePortValues)
{
    host.run();
    const std::vector<std::map<std::string, float>> sounds{
        {{"mode", 7.0f}, {"feedback", 6.5f}, {"mix", 70.0f}, {"sync", 1.0f}},
        {{"mode", 3.0f}, {"bass", 8.0f}, {"mix", 35.0f}, {"duck", 30.0f}}};
    std::vector<lv2test::State> saved;
    for (const auto& sound : sounds)
    {
        for (const auto& [id, value] : host.parameterPorts())
            host.setControl(id, sound.count(id) ? sound.at(id) : value);
        host.run();
        saved.push_back(host.save());
        ASSERT_NE(saved.back(), nullptr);
    }
    for (const int index : {0, 1, 0, 1})
    {
        SCOPED_TRACE("restore of sound " + std::to_string(index));
        host.restore(saved[(size_t)index]);
        host.run();
        for (const auto& [id, fallback] : host.parameterPorts())
        {
            const auto expected = sounds[(size_t)index].count(id) ? sounds[(size_t)index].at(id) : fallback;
            EXPECT_EQ(host.control(id), expected) << id;
            EXPECT_NEAR(stored(id), expected, 1e-5f * std::max(1.0f, std::abs(expected))) << id;
        }
    }
}

// The fixture was saved by the version whose parameters were properties: its state holds the
// values, no port does. Ports the host leaves as they were must not undo it; a port the host
// then moves changes that parameter alone.
TEST_F(Lv2ControlPorts, AStateSavedWhenParametersWerePropertiesRestoresAndPortsLeftAloneKeepIt)
{
    host.setControl("mode", 9.0f);
    host.setControl("bass", 2.0f);
    host.run();
    const auto legacy = host.loadState(KORVANE_LV2_TEST_DATA "/property-version-state/state.ttl");
    ASSERT_NE(legacy, nullptr);
    host.restore(legacy);
    for (int block = 0; block < 3; ++block)
        host.run();
    const std::map<std::string, float> saved{{"feedback", 6.5f}, {"mode", 3.0f}, {"mix", 70.0f},
                                             {"lowcut", 150.0f}, {"sync", 1.0f}, {"note", 6.0f},
                                             {"bass", 5.0f}};
    for (const auto& [id, value] : saved)
        EXPECT_NEAR(stored(id), value, 1e-5f * value) << id;

    host.setControl("mix", 20.0f);
    host.run();
    EXPECT_EQ(stored("mix"), 20.0f);
    EXPECT_EQ(stored("mode"), 3.0f);
    EXPECT_EQ(stored("feedback"), 6.5f);
}
} // namespace
