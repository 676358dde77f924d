/*
 * Holds the factory presets as text and parses one on demand into a map from parameter ID to value
 * in real units. A preset's text need not name all parameters: what it leaves out is missing from
 * the map, and applyValues then sets that parameter to its default. The table's order is also the
 * order of the preset menu and of the arrows, while a saved session refers to a preset by its
 * name.
 */
#include "presets/FactoryPresets.h"

namespace te_presets
{
// Entry 0 stands apart: the menu puts it above the categories. From entry 1 on, presets of one
// category must be neighbours, since the menu starts a new submenu whenever the category changes.
// Names must be unique, because factoryIndex takes the first match, and a session saved under a
// name that is later changed no longer finds its preset. Values are in real units, with a choice
// given as its index. An ID that matches no parameter is ignored without notice, so a misspelt one
// leaves its parameter at the default. A "mix" has no effect while the mix lock is on.
const std::array<Preset, kNumPresets> kPresets{{
    {"", "Default", ""},
    {"Vocals", "Vocal Slap", "mode=0 rate=8 feedback=1 echo=4.5 bass=4 wowdepth=70"},
    {"Vocals", "Ballad Throw",
     "mode=6 rate=1 feedback=3.5 echo=5.5 reverb=2 duck=40 duckrel=400 lowcut=200 highcut=5000"},
    {"Vocals", "Pop Vocal Eighths",
     "sync=1 note=6 mode=2 feedback=3.5 echo=5.5 duck=35 lowcut=250 highcut=7000 wowdepth=60"},
    {"Vocals", "Vocal Halo",
     "mode=8 rate=3 feedback=4 echo=3.5 reverb=3 duck=35 duckrel=500 lowcut=180 highcut=6000"},
    {"Guitar", "Rockabilly Slap", "mode=0 rate=9 feedback=1.5 echo=6 treble=6 age=0 input=6 output=4.5"},
    {"Guitar", "Surf Spring", "mode=4 rate=8 feedback=1 echo=3 reverb=5 treble=6"},
    {"Guitar", "Lead Solo Echo",
     "mode=7 rate=3 feedback=4 echo=5 reverb=2.5 lowcut=150 highcut=6000 duck=30 duckrel=300"},
    {"Guitar", "Arpeggio Bloom",
     "mode=9 rate=4 feedback=4.5 echo=4.5 reverb=3.5 lowcut=150 highcut=7000 wowdepth=110"},
    {"Synth", "Synth Lead Echo", "mode=3 rate=4 feedback=4 echo=5 lowcut=120 highcut=8000 wowdepth=80"},
    {"Synth", "Wide Arp Echo", "sync=1 note=4 mode=5 feedback=4 echo=5 reverb=2 echopan=-70 revpan=70"},
    {"Synth", "Analog Drift", "mode=1 rate=4 feedback=4.5 echo=5 age=2 wowdepth=170 highcut=5000"},
    {"Synth", "Glass Pluck", "mode=0 rate=6 feedback=4 echo=5 treble=8 age=0 lowcut=300 wowdepth=40"},
    {"Bass", "Dub Bass Echo", "mode=2 rate=2 feedback=4.5 echo=5.5 bass=4 lowcut=250 highcut=2500"},
    {"Bass", "Rubber Bass Slap", "mode=0 rate=7 feedback=2 echo=6 bass=3.5 treble=6.5 input=7 output=4"},
    {"Drums", "Drum Room Slap", "mode=4 rate=10 feedback=1 echo=3.5 reverb=2.5"},
    {"Drums", "Ducked Drum Echo", "sync=1 note=4 mode=1 feedback=4 echo=5.5 duck=70 duckrel=120 lowcut=150"},
    {"Drums", "Tape Smash Drums",
     "mode=7 rate=8 feedback=3 echo=5 reverb=1.5 input=7.5 output=3.8 age=2 highcut=4500 wowdepth=130"},
    {"Tempo Sync", "Dotted Eighth",
     "sync=1 note=3 mode=2 feedback=4.5 echo=5 lowcut=150 highcut=8000 wowdepth=50"},
    {"Tempo Sync", "Eighth Notes", "sync=1 note=6 mode=2 feedback=4.5 echo=5 wowdepth=50"},
    {"Tempo Sync", "Eighth Triplets", "sync=1 note=6 mode=1 feedback=4.5 echo=5 wowdepth=50"},
    {"Tempo Sync", "Sixteenth Ripple", "sync=1 note=4 mode=0 feedback=5.5 echo=4.5 highcut=6000 wowdepth=20"},
    {"Tempo Sync", "Cross Rhythm", "sync=1 note=4 mode=10 feedback=3.5 echo=4.5 reverb=2 wowdepth=50"},
    {"Dub", "Dub Spiral", "mode=3 rate=3 feedback=6.2 echo=5.5 lowcut=200 highcut=2500 wowdepth=120"},
    {"Dub", "Skank Chops",
     "sync=1 note=3 mode=2 feedback=5 echo=5 lowcut=300 highcut=3000 duck=30 duckrel=200"},
    {"Dub", "Steppers Throw",
     "mode=1 rate=2 feedback=5.8 echo=6 lowcut=250 highcut=2000 duck=35 duckrel=600"},
    {"Ambient", "Pad Wash", "mode=10 rate=2 feedback=5 echo=4 reverb=5 wowdepth=110 lowcut=120 mix=60"},
    {"Ambient", "Cloud Bank",
     "mode=10 rate=0 feedback=6 echo=4.5 reverb=6 lowcut=200 highcut=4000 wowdepth=130 mix=65"},
    {"Ambient", "Slow Bloom",
     "mode=8 rate=1 feedback=5.5 echo=5 reverb=5 duck=80 duckrel=1000 lowcut=150 highcut=6000"},
    {"Ambient", "Distant Shore",
     "mode=9 rate=1 feedback=5 echo=5 reverb=4 mix=75 highcut=3000 wowdepth=150 revpan=-30 echopan=30"},
    {"Lo-Fi", "Worn Out Tape",
     "mode=1 rate=4 feedback=4 echo=5 age=2 wowdepth=140 treble=4 highcut=4500 input=6 output=4.5"},
    {"Lo-Fi", "Telephone Echo",
     "mode=1 rate=5 feedback=3.5 echo=5.5 bass=1.5 treble=6.5 lowcut=600 highcut=3000"},
    {"Lo-Fi", "Saturated Loop", "mode=3 rate=5 feedback=5 echo=4.5 input=8.5 output=3.4"},
    {"Bus", "Echo Return",
     "mix=100 mode=1 rate=4 feedback=3.5 echo=8 output=6 lowcut=150 highcut=7000 age=0 wowdepth=40"},
    {"Bus", "Spring Return", "mix=100 mode=11 reverb=6"},
    {"Bus", "Subtle Ambience", "mix=20 mode=4 rate=8 feedback=1.5 echo=5 reverb=4"},
    {"FX", "Runaway Loop", "mode=3 rate=4 feedback=7.6 echo=5 lowcut=200 highcut=3000"},
    {"FX", "Siren Spiral", "mode=0 rate=6 feedback=8.5 echo=4 lowcut=700 highcut=1200"},
    {"FX", "Dark Drone", "mode=10 rate=1 feedback=7.2 echo=4 reverb=3 highcut=1000"},
    {"FX", "Melting Tape", "mode=10 rate=2 feedback=5.5 echo=5 reverb=3 age=2 wowdepth=200 highcut=5000"},
    {"FX", "Echo L / Spring R",
     "mode=7 rate=5 feedback=4 echo=4.5 reverb=3.5 echopan=-100 revpan=100 output=4.5"},
}};

// Splits at spaces and reads each token as ID=value, so "mode=0 rate=9" gives mode 0 and rate 9.
// Spaces around "=" would break a pair apart. Text without a usable token gives an empty map.
Values parseValues(const juce::String& text)
{
    Values values;
    const auto tokens = juce::StringArray::fromTokens(text, " ", "");
    for (const auto& token : tokens)
    {
        const int equals = token.indexOfChar('=');
        // The index is -1 without a "=" and 0 with nothing before it. Both are skipped, which also
        // drops the empty tokens between doubled spaces, so no key is empty.
        if (equals <= 0)
            continue;
        // For "echo=4.5" the sign is at 4: the first four characters are the ID and the rest gives
        // 4.5. Text that does not start with a number reads as 0, and a repeated ID keeps its last
        // value.
        values[token.substring(0, equals)] = token.substring(equals + 1).getFloatValue();
    }
    return values;
}

// The index is not checked here and must lie from 0 to kNumPresets - 1; applyFactory tests it
// before calling. Each call parses anew, so the caller owns the map and may change it.
Values parseFactory(int index)
{
    return parseValues(kPresets[static_cast<size_t>(index)].values);
}
} // namespace te_presets
