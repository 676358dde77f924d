// The bundle's factory presets as a plain lilv host loads them: each one, restored into a fresh
// instance, must hold what the renderer's --preset of the same name holds, and sound the same.
#include "Lv2Host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace
{
namespace fs = std::filesystem;
using Audio = std::vector<std::vector<float>>;

std::string runRenderer(const std::string& arguments)
{
    const auto command = std::string(KORVANE_RENDER) + " " + arguments + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    char chunk[4096];
    while (pipe != nullptr && fread(chunk, 1, sizeof(chunk), pipe.get()) > 0)
        output += chunk;
    return output;
}

std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += (char)((v >> (8 * i)) & 0xff);
}

// Two channels of 32-bit float at 48 kHz.
void writeWav(const fs::path& path, const Audio& audio)
{
    const auto frames = (uint32_t)audio[0].size();
    std::string data;
    for (uint32_t i = 0; i < frames; ++i)
        for (const auto& channel : audio)
            data.append(reinterpret_cast<const char*>(&channel[i]), sizeof(float));
    std::string wav = "RIFF";
    put32(wav, (uint32_t)(36 + data.size()));
    wav += "WAVEfmt ";
    put32(wav, 16);
    wav += std::string("\x03\x00\x02\x00", 4);
    put32(wav, 48000);
    put32(wav, 48000 * 8);
    wav += std::string("\x08\x00\x20\x00", 4);
    wav += "data";
    put32(wav, (uint32_t)data.size());
    std::ofstream(path, std::ios::binary) << wav << data;
}

// The renderer's output: 32-bit float, the channels interleaved.
Audio readWav(const fs::path& path, size_t channels)
{
    const auto wav = readFile(path);
    Audio audio(channels);
    for (size_t at = 12; at + 8 <= wav.size();)
    {
        uint32_t size = 0;
        std::memcpy(&size, wav.data() + at + 4, 4);
        if (wav.compare(at, 4, "data") == 0)
        {
            const auto frames = std::min<size_t>(size, wav.size() - at - 8) / (4 * channels);
            for (size_t i = 0; i < frames; ++i)
                for (size_t ch = 0; ch < channels; ++ch)
                {
                    float v = 0.0f;
                    std::memcpy(&v, wav.data() + at + 8 + 4 * (i * channels + ch), 4);
                    audio[ch].push_back(v);
                }
            break;
        }
        at += 8 + size + (size & 1);
    }
    return audio;
}

// Impulses, a tone burst and a noise burst: echoes, reverb and the tone stages all answer.
Audio testSignal()
{
    Audio audio(2, std::vector<float>(24000, 0.0f));
    uint32_t seed = 12345;
    for (size_t i = 0; i < audio[0].size(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float noise = (float)(seed >> 8) / 16777216.0f - 0.5f;
        const float tone = i >= 2000 && i < 6000 ? 0.4f * std::sin(0.06f * (float)i) : 0.0f;
        audio[0][i] = (i % 6000 == 0 ? 0.8f : 0.0f) + tone + (i >= 9000 && i < 9600 ? noise : 0.0f);
        audio[1][i] = 0.7f * audio[0][i] + (i >= 12000 && i < 12400 ? 0.5f * noise : 0.0f);
    }
    return audio;
}

class Lv2Presets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(probe.ready());
        // No user preset files: the renderer lists the factory presets alone.
        fs::create_directories(dir / "home");
        setenv("HOME", (dir / "home").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir); }

    lv2test::Host probe{KORVANE_LV2_BUNDLE, KORVANE_LV2_URI};
    const fs::path dir = fs::temp_directory_path() / ("korvane-lv2-presets-" + std::to_string(getpid()));
};

TEST_F(Lv2Presets, TheBundleOffersEveryFactoryPresetTheRendererKnows)
{
    // The renderer lists a category, then its presets indented; Default stands alone.
    std::istringstream lines(runRenderer("--list-presets"));
    std::set<std::string> names;
    std::string line;
    for (bool first = true; std::getline(lines, line); first = false)
        if (first || line.rfind("  ", 0) == 0)
            names.insert(line.substr(line.find_first_not_of(' ')));
    ASSERT_EQ(names.size(), 41u);
    std::set<std::string> offered;
    for (const auto& [label, uri] : probe.presets())
        offered.insert(label);
    EXPECT_EQ(offered, names);
}

TEST_F(Lv2Presets, EachPresetHoldsTheRenderersValuesAndSoundsTheSame)
{
    const auto input = testSignal();
    writeWav(dir / "in.wav", input);
    const auto presets = probe.presets();
    ASSERT_FALSE(presets.empty());
    for (const auto& [label, uri] : presets)
    {
        SCOPED_TRACE(label);
        const auto out = dir / "out.wav", state = dir / "state.bin";
        const auto output =
            runRenderer("--preset " + quoted(label) + " --save-state " + state.string() +
                        " --preroll 0 --tail 0 --block " + std::to_string(lv2test::Host::kBlock) + " " +
                        (dir / "in.wav").string() + " " + out.string());
        const auto expected = lv2test::valuesOfState(readFile(state));
        ASSERT_EQ(expected.count("preset"), 1u) << output;

        lv2test::Host host{KORVANE_LV2_BUNDLE, KORVANE_LV2_URI};
        const auto preset = host.preset(uri);
        ASSERT_NE(preset, nullptr);
        host.restore(preset);
        const auto sound = host.render(input);

        // As stored, text for text; a skewed range's value passes through one more conversion
        // when a state is restored, which may move it in the last place of a float.
        const auto stored = host.storedValues();
        ASSERT_EQ(stored.size(), expected.size());
        for (const auto& [id, text] : expected)
        {
            if (stored.at(id) != text)
            {
                EXPECT_NEAR(std::stod(stored.at(id)), std::stod(text), 1e-6 * std::abs(std::stod(text)))
                    << id;
            }
        }
        for (const auto& [symbol, fallback] : host.parameterPorts())
            EXPECT_EQ(host.control(symbol), std::stof(expected.at(symbol))) << symbol;

        // -120 dBFS: the same processing, in the same blocks, from the same start.
        const auto reference = readWav(out, 2);
        ASSERT_EQ(reference[0].size(), input[0].size());
        float worst = 0.0f;
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < sound[ch].size(); ++i)
                worst = std::max(worst, std::abs(sound[ch][i] - reference[ch][i]));
        EXPECT_LE(worst, 1e-6f);
    }
}

// Presets leave these as they are: neither the ports nor the state of a preset may set them.
TEST_F(Lv2Presets, APresetLeavesWhatPresetsDoNotCarryAndSetsTheRest)
{
    const auto presets = probe.presets();
    ASSERT_FALSE(presets.empty());
    const auto& uri = presets.rbegin()->second;

    lv2test::Host reference{KORVANE_LV2_BUNDLE, KORVANE_LV2_URI};
    reference.restore(reference.preset(uri));
    reference.run();
    const auto expected = reference.storedValues();

    lv2test::Host host{KORVANE_LV2_BUNDLE, KORVANE_LV2_URI};
    const std::set<std::string> leftAlone{"antialias", "wetonly"};
    for (const auto& symbol : leftAlone)
        ASSERT_TRUE(host.setControl(symbol, 1.0f)) << symbol;
    host.run();
    host.restore(host.preset(uri));
    host.run();

    const auto stored = host.storedValues();
    ASSERT_EQ(stored.size(), expected.size());
    for (const auto& [id, text] : expected)
    {
        if (leftAlone.count(id) != 0)
        {
            EXPECT_EQ(std::stod(text), 0.0) << id;
            EXPECT_EQ(std::stod(stored.at(id)), 1.0) << id;
            EXPECT_EQ(host.control(id), 1.0f) << id;
        }
        else
            EXPECT_EQ(stored.at(id), text) << id;
    }
}
} // namespace
