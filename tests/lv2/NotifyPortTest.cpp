// What an LV2 host learns from the plug-in's notify port: every value at start, on request
// and after every restore of the same instance, and nothing while nothing changes.
#include "Lv2Host.h"

#include <gtest/gtest.h>
#include <lv2/patch/patch.h>

#include <cmath>

namespace
{
using Values = std::map<std::string, float>;

std::string property(const std::string& id)
{
    return std::string(KORVANE_LV2_URI) + ":" + id;
}

// The patch:Set values among the events; a property set twice in one block is a fault.
Values sets(const std::vector<lv2test::Event>& events)
{
    Values values;
    for (const auto& e : events)
        if (e.type == LV2_PATCH__Set && !values.emplace(e.property, e.value).second)
            ADD_FAILURE() << e.property << " reported twice in one block";
    return values;
}

void expectValues(const Values& expected, const Values& actual)
{
    EXPECT_EQ(actual.size(), expected.size());
    for (const auto& [key, value] : expected)
    {
        const auto it = actual.find(key);
        if (it == actual.end())
            ADD_FAILURE() << key << " not reported";
        else
            EXPECT_NEAR(it->second, value, 1e-4f * std::max(1.0f, std::abs(value))) << key;
    }
}

Values with(Values values, const Values& changes)
{
    for (const auto& [id, value] : changes)
        values[property(id)] = value;
    return values;
}

class Lv2NotifyPort : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.ready());
        ASSERT_EQ(defaults.size(), 25u);
    }

    // Sends every value and runs the block that takes them.
    void apply(const Values& values)
    {
        for (const auto& [key, value] : values)
            host.sendSet(key, value);
        host.run();
    }

    Values askAll()
    {
        host.sendGet();
        return sets(host.run());
    }

    lv2test::Host host{KORVANE_LV2_BUNDLE, KORVANE_LV2_URI};
    const Values defaults = host.parameterDefaults();
};

TEST_F(Lv2NotifyPort, FirstBlockReportsEveryParameterAtItsDefaultThenTheBlocksAreQuiet)
{
    expectValues(defaults, sets(host.run()));
    for (int block = 0; block < 4; ++block)
        EXPECT_TRUE(host.run().empty()) << "block " << block;
}

TEST_F(Lv2NotifyPort, AnswersGetForEveryPropertyOrTheOneAsked)
{
    host.run();
    const auto values = with(defaults, {{"mix", 70.0f}, {"mode", 9.0f}});
    apply(values);
    host.sendGet(property("mix"));
    expectValues({{property("mix"), 70.0f}}, sets(host.run()));
    expectValues(values, askAll());
}

TEST_F(Lv2NotifyPort, ReportsBypassOnceWhenTheEnabledPortChanges)
{
    host.run();
    for (const bool on : {false, true})
    {
        host.setEnabled(on);
        expectValues({{property("bypass"), on ? 0.0f : 1.0f}}, sets(host.run()));
        EXPECT_TRUE(host.run().empty());
    }
}

// Hosts restore one instance again and again (presets, undo, snapshots); each restore
// must reach the host whole, also the values that the restored state leaves at default.
TEST_F(Lv2NotifyPort, EveryRestoreOnOneInstanceReportsEveryParameter)
{
    host.run();
    const std::vector<Values> sounds{
        {{"mode", 7.0f}, {"feedback", 6.5f}, {"mix", 70.0f}, {"lowcut", 150.0f}, {"sync", 1.0f}},
        {{"mode", 3.0f}, {"bass", 8.0f}, {"mix", 35.0f}, {"duck", 30.0f}}};
    std::vector<lv2test::State> saved;
    for (const auto& sound : sounds)
    {
        apply(with(defaults, sound));
        saved.push_back(host.save());
        ASSERT_NE(saved.back(), nullptr);
    }
    for (const int index : {0, 1, 0, 1, 0})
    {
        SCOPED_TRACE("restore of sound " + std::to_string(index));
        const auto expected = with(defaults, sounds[(size_t)index]);
        host.restore(saved[(size_t)index]);
        expectValues(expected, sets(host.run()));
        expectValues(expected, askAll());
    }
}
} // namespace
