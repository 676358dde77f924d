// The bundle's data as hosts and linters read it.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/core/lv2.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Loads the built bundle into a lilv world and checks its Turtle data: number types, class and
// licence, port comments, choices and switches, and the verdict of lv2_validate. Each test gets a
// fresh fixture with its own world, and SetUp must find the plug-in before a body runs. Helpers
// hand out borrowed node pointers, which the fixture keeps alive until TearDown. The validator
// test runs an external command on the bundle's files and reads only its text.
constexpr const char* kRdfs = "http://www.w3.org/2000/01/rdf-schema#";
constexpr const char* kDoap = "http://usefulinc.com/ns/doap#";

class Lv2Metadata : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only this bundle is loaded, so plug-ins installed on the machine play no part. The
        // trailing slash makes the URI name a directory, as lilv requires of a bundle.
        const auto bundle = lilv_new_file_uri(world, nullptr, KORVANE_LV2_BUNDLE "/");
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri(KORVANE_LV2_URI));
        // A fatal failure here keeps the test body from running, so the bodies use plugin without
        // checking it; TearDown still runs.
        ASSERT_NE(plugin, nullptr);
        // Queries on the world itself, such as lilv_world_ask, see only what is loaded, so the
        // files the plug-in's seeAlso links name are read in here.
        lilv_world_load_resource(world, lilv_plugin_get_uri(plugin));
    }

    void TearDown() override
    {
        // Nodes and collections go before the world they were made from.
        for (auto* n : owned)
            lilv_nodes_free(n);
        for (auto* n : nodes)
            lilv_node_free(n);
        lilv_world_free(world);
    }

    const LilvNode* uri(const std::string& text)
    {
        // The fixture keeps the node, so callers must not free it. Growth of the vector moves only
        // the pointers, and those returned earlier stay valid.
        nodes.push_back(lilv_new_uri(world, text.c_str()));
        return nodes.back();
    }

    std::vector<std::string> objects(const LilvNode* subject, const std::string& predicate)
    {
        std::vector<std::string> found;
        auto* all = lilv_world_find_nodes(world, subject, uri(predicate), nullptr);
        LILV_FOREACH(nodes, i, all)
        found.push_back(lilv_node_as_string(lilv_nodes_get(all, i)));
        lilv_nodes_free(all);
        return found;
    }

    // The numbers hosts read as ranges: those of the ports and their scale points.
    std::vector<std::pair<std::string, const LilvNode*>> numbers()
    {
        std::vector<std::pair<std::string, const LilvNode*>> found;
        // The pointers found belong to their collection, so the collection is parked in owned
        // rather than freed here. A port without the key adds no entry.
        const auto keep = [&](const std::string& what, LilvNodes* values)
        {
            LILV_FOREACH(nodes, i, values)
            found.emplace_back(what, lilv_nodes_get(values, i));
            owned.push_back(values);
        };
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index(plugin, i);
            const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
            for (const auto* key : {LV2_CORE__minimum, LV2_CORE__maximum, LV2_CORE__default})
                keep(symbol + " " + key, lilv_port_get_value(plugin, port, uri(key)));
            auto* points = lilv_port_get_value(plugin, port, uri(LV2_CORE__scalePoint));
            // A scale point is a node of its own; its number hangs one step further on, under
            // rdf:value.
            LILV_FOREACH(nodes, p, points)
            keep(symbol + " scale point",
                 lilv_world_find_nodes(world, lilv_nodes_get(points, p),
                                       uri("http://www.w3.org/1999/02/22-rdf-syntax-ns#value"), nullptr));
            owned.push_back(points);
        }
        return found;
    }

    bool portIs(const LilvPort* port, const char* property)
    {
        return lilv_port_has_property(plugin, port, uri(property));
    }

    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    // Single nodes and collections need different free functions, hence two lists.
    std::vector<LilvNode*> nodes;
    std::vector<LilvNodes*> owned;
};

TEST_F(Lv2Metadata, RangesDefaultsAndScalePointsAreFloatLiterals)
{
    const auto all = numbers();
    // A lower bound: each control port owes a minimum, a maximum and a default, so 2 ports need at
    // least 6 entries, and scale points come on top.
    EXPECT_GE(all.size(),
              3 * (size_t)lilv_plugin_get_num_ports_of_class(plugin, uri(LV2_CORE__ControlPort), nullptr));
    // The literal's type counts, not its size: in Turtle 1.0 passes, while a bare 1 is an integer
    // and fails.
    for (const auto& [what, node] : all)
        EXPECT_TRUE(lilv_node_is_float(node)) << what << " is " << lilv_node_as_string(node);
}

TEST_F(Lv2Metadata, NamesTheClassLicenceAndDescriptionAndLeavesNoEmptyMakerAddress)
{
    const auto* self = lilv_plugin_get_uri(plugin);
    EXPECT_TRUE(lilv_world_ask(world, self, uri("http://www.w3.org/1999/02/22-rdf-syntax-ns#type"),
                               uri(LV2_CORE__DelayPlugin)));
    auto* licence = lilv_world_get(world, self, uri(std::string(kDoap) + "license"), nullptr);
    // The checks on these nodes are EXPECT, not ASSERT, so the free below runs after a failure
    // too; freeing null does nothing.
    EXPECT_TRUE(licence != nullptr && lilv_node_is_uri(licence));
    lilv_node_free(licence);
    auto* shortdesc = lilv_world_get(world, self, uri(std::string(kDoap) + "shortdesc"), nullptr);
    EXPECT_TRUE(shortdesc != nullptr && std::string(lilv_node_as_string(shortdesc)).size() > 10);
    lilv_node_free(shortdesc);

    // An empty IRI resolves to the data file itself, which is what hosts then show as the maker's.
    for (auto* node : {lilv_plugin_get_author_email(plugin), lilv_plugin_get_author_homepage(plugin)})
    {
        // No address at all is accepted.
        if (node != nullptr)
        {
            EXPECT_NE(std::string(lilv_node_as_uri(node)).rfind("file:", 0), 0u) << lilv_node_as_uri(node);
            lilv_node_free(node);
        }
    }
}

TEST_F(Lv2Metadata, EveryPortCarriesAComment)
{
    const auto* comment = uri(std::string(kRdfs) + "comment");
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index(plugin, i);
        auto* values = lilv_port_get_value(plugin, port, comment);
        // Exactly one: a missing comment and a second one both fail.
        EXPECT_EQ(lilv_nodes_size(values), 1u) << lilv_node_as_string(lilv_port_get_symbol(plugin, port));
        lilv_nodes_free(values);
    }
}

// Generic host panels build menus from enumerations and switches from toggled ports.
TEST_F(Lv2Metadata, ChoicesAreEnumerationsWithAScalePointEachAndSwitchesAreToggled)
{
    // Symbol to exact number of scale points; a choice added to or dropped from the plug-in's data
    // must be matched here.
    const std::map<std::string, size_t> choices{{"note", 11}, {"mode", 12}, {"age", 3}};
    const std::set<std::string> switches{"sync", "splice", "wetonly", "echoin"};
    for (const auto& [symbol, count] : choices)
    {
        auto* sym = lilv_new_string(world, symbol.c_str());
        const auto* port = lilv_plugin_get_port_by_symbol(plugin, sym);
        // The name is needed only for the lookup; the port belongs to the plug-in and is not
        // freed.
        lilv_node_free(sym);
        ASSERT_NE(port, nullptr) << symbol;
        EXPECT_TRUE(portIs(port, LV2_CORE__enumeration) && portIs(port, LV2_CORE__integer)) << symbol;
        auto* points = lilv_port_get_scale_points(plugin, port);
        EXPECT_EQ(lilv_scale_points_size(points), count) << symbol;
        lilv_scale_points_free(points);
    }
    for (const auto& symbol : switches)
    {
        auto* sym = lilv_new_string(world, symbol.c_str());
        const auto* port = lilv_plugin_get_port_by_symbol(plugin, sym);
        lilv_node_free(sym);
        ASSERT_NE(port, nullptr) << symbol;
        EXPECT_TRUE(portIs(port, LV2_CORE__toggled)) << symbol;
        EXPECT_FALSE(portIs(port, LV2_CORE__enumeration)) << symbol;
    }
}

TEST_F(Lv2Metadata, TheValidatorReportsNothingOnTheBundle)
{
    const std::string dir = KORVANE_LV2_BUNDLE "/";
    const auto command = "lv2_validate " + dir + "manifest.ttl " + dir + "dsp.ttl " + dir + "ui.ttl " + dir +
                         "presets.ttl 2>&1";
    // The pointer's deleter runs pclose on every way out of the test. Its exit status is dropped,
    // so the output text alone decides.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[4096];
    while (const auto n = fread(chunk, 1, sizeof(chunk), pipe.get()))
        output.append(chunk, n);
    // The search is case-sensitive: a shell's "not found" does not match "Found", so a machine
    // without the tool skips the test, with the shell's message shown because stderr is merged in.
    if (output.find("Found") == std::string::npos)
        GTEST_SKIP() << "no lv2_validate: " << output;
    EXPECT_EQ(output.find("error:"), std::string::npos) << output.substr(0, 4000);
    EXPECT_EQ(output.find("warning:"), std::string::npos) << output.substr(0, 4000);
}
} // namespace
