/*
 * Turns the command line into a RenderOptions and supplies the help text. parseOptions() walks the
 * arguments once, lets each option that takes a value fetch it, and checks syntax and ranges as it
 * goes, stopping at the first fault. Only after the whole list has been read does it check which
 * positional arguments the chosen job needs. Numbers go through parseNumber(), while names, files
 * and settings are stored as typed. When an option is repeated the last one counts, except that
 * --set entries add up.
 */
#include "tools/render/Options.h"

namespace
{
// Prints whole values without a decimal point, so 120.0 reads 120, and others with one decimal
// place.
juce::String decimal(double v)
{
    return juce::String(v, v == std::floor(v) ? 0 : 1);
}
} // namespace

juce::String renderUsage()
{
    using namespace render_defaults;
    // The defaults are spliced in from render_defaults, so a changed constant shows up here by
    // itself; ranges such as 1 to 65536 are plain text and must be kept in step with the checks in
    // parseOptions().
    return juce::String(R"(Usage: korvane-render [options] INPUT OUTPUT
Puts an audio file through Korvane, block by block as a host would, and
writes a 32-bit float WAV at the input's sample rate.

  --preset NAME          a factory preset by its name, in any letter case
                         (as the preset menu applies it), or a user preset
                         by the name --list-presets shows
  --preset FILE.napreset a user preset file
  --state FILE           a saved state (as a host restores it), applied
                         before the preset
  --save-state FILE      write the state as a host would save it, once
                         every setting is applied
  --set ID=VALUE         one parameter in real units, or a choice by its
                         name (repeatable, applied in order after the
                         preset; see --list-params)
  --tempo BPM            the tempo the play head reports (default: none,
                         which the plug-in takes as )") +
           decimal(kTempoWithoutHost) + R"( BPM)
  --block N              block size, 1 to 65536 (default )" +
           juce::String(kBlockSize) + R"(); the last
                         block may be shorter
  --out-channels 1|2     output channels (default: the input's); mono in
                         may go to 2
  --preroll SECONDS      run the plug-in on silence first and write none
                         of it (default: until the tape runs at its set
                         speed, at most )" +
           decimal(kPrerollCapSeconds) + R"( s; 0 starts from the tape at
                         rest, as just after loading)
  --tail auto|SECONDS    what follows the input: auto (the default) rings
                         out until the output stays below )" +
           decimal(kQuietDb) + " dBFS for " + decimal(kQuietSeconds) + R"( s,
                         at most )" +
           decimal(kTailCapSeconds) + R"( s; a number appends that much silence
                         (0 keeps the length)
  --bypass-from SECONDS  every block that starts at or after that time
                         runs bypassed
  --demo                 ignore INPUT (write - for it) and use a built-in
                         test phrase
  --snapshot FILE        draw the panel, after the preset and the
                         settings, into a PNG or JPEG file as its
                         extension says, instead of rendering (INPUT and
                         OUTPUT are then left out)
  --width W              the snapshot's width in pixels, 3 to 8000
                         (default )" +
           juce::String(kSnapshotWidth) + R"(; height W / 3)
  --list-presets         list the factory presets, then the user preset
                         files, and exit
  --list-params          list the parameters in the host's order, with
                         their ranges, defaults and choices, and exit
  --help                 show this help and exit

INPUT is a WAV or AIFF file, mono or stereo, at any sample rate; INPUT
and OUTPUT must be different files.
)";
}

// Accepts what strtod reads, provided that it uses up the trimmed text: 12 with blanks around it
// gives 12 and 1e3 gives 1000, while 12x, an empty text, inf and nan give nothing.
std::optional<double> parseNumber(const juce::String& text)
{
    const auto t = text.trim();
    if (t.isEmpty())
        return std::nullopt;
    // Points into t, which must therefore live until the test of end is done.
    const auto* start = t.toRawUTF8();
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    // A number too large for a double, such as 1e999, comes back as infinity and is refused here
    // as well.
    if (end == start || *end != '\0' || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<juce::String> parseOptions(const juce::StringArray& args, RenderOptions& options)
{
    juce::StringArray positional;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Moves i on to the value, so the loop does not meet it again as an argument of its own.
        // The next word is taken whatever it looks like: --preset --demo asks for a preset called
        // --demo.
        const auto value = [&]() -> std::optional<juce::String>
        {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        // arg refers to the option's own string, so the message names the option even after
        // value() has advanced i.
        const auto needs = [&](const char* what) { return "option " + arg + " needs " + what; };

        if (arg == "--help")
            options.help = true;
        else if (arg == "--list-presets")
            options.listPresets = true;
        else if (arg == "--list-params")
            options.listParams = true;
        else if (arg == "--demo")
            options.demo = true;
        else if (arg == "--preset")
        {
            const auto v = value();
            if (!v)
                return needs("a preset name");
            options.preset = *v;
        }
        else if (arg == "--state" || arg == "--save-state")
        {
            const auto v = value();
            if (!v)
                return needs("a file");
            (arg == "--state" ? options.stateFile : options.saveStateFile) = *v;
        }
        else if (arg == "--set")
        {
            const auto v = value();
            if (!v || !v->containsChar('='))
                return needs("ID=VALUE");
            // Split at the first equals sign, so a value may contain more of them: A=b=c gives the
            // ID A and the value b=c.
            options.settings.emplace_back(v->upToFirstOccurrenceOf("=", false, false),
                                          v->fromFirstOccurrenceOf("=", false, false));
        }
        else if (arg == "--tempo")
        {
            const auto v = value();
            const auto n = v ? parseNumber(*v) : std::nullopt;
            if (!n || *n <= 0.0)
                return needs("a tempo in beats per minute above 0");
            options.tempo = *n;
        }
        else if (arg == "--block")
        {
            const auto v = value();
            const auto n = v ? parseNumber(*v) : std::nullopt;
            // The whole-number test comes before the cast, which would otherwise turn 512.5 into
            // 512 unnoticed.
            if (!n || *n != std::floor(*n) || *n < 1 || *n > 65536)
                return needs("a block size from 1 to 65536");
            options.blockSize = (int)*n;
        }
        else if (arg == "--out-channels")
        {
            const auto v = value();
            if (!v || (*v != "1" && *v != "2"))
                return needs("1 or 2");
            // Only the exact texts 1 and 2 get this far, so 0, which stands for the input's own
            // count, cannot be typed.
            options.outChannels = v->getIntValue();
        }
        else if (arg == "--tail")
        {
            const auto v = value();
            // Clears a number set by an earlier --tail, so --tail 5 --tail auto rings out.
            if (v && v->trim().equalsIgnoreCase("auto"))
                options.tailSeconds.reset();
            else
            {
                const auto n = v ? parseNumber(*v) : std::nullopt;
                if (!n || *n < 0.0 || *n > 3600.0)
                    return needs("auto or a number of seconds from 0 to 3600");
                options.tailSeconds = *n;
            }
        }
        else if (arg == "--preroll")
        {
            const auto v = value();
            const auto n = v ? parseNumber(*v) : std::nullopt;
            if (!n || *n < 0.0 || *n > 3600.0)
                return needs("a number of seconds from 0 to 3600");
            options.prerollSeconds = *n;
        }
        else if (arg == "--bypass-from")
        {
            const auto v = value();
            const auto n = v ? parseNumber(*v) : std::nullopt;
            if (!n || *n < 0.0)
                return needs("a time in seconds, 0 or more");
            options.bypassFrom = *n;
        }
        else if (arg == "--snapshot")
        {
            const auto v = value();
            // Without the test for dashes, --snapshot --width 600 would take --width as the file
            // and leave 600 as a stray positional argument.
            if (!v || v->isEmpty() || v->startsWith("--"))
                return needs("a file name");
            options.snapshot = *v;
        }
        else if (arg == "--width")
        {
            const auto v = value();
            const auto n = v ? parseNumber(*v) : std::nullopt;
            if (!n || *n != std::floor(*n) || *n < 3 || *n > 8000)
                return needs("a width from 3 to 8000 pixels");
            options.snapshotWidth = (int)*n;
        }
        else if (arg.startsWith("--"))
            return "unknown option " + arg;
        else
            positional.add(arg);
    }

    // These runs need no paths, so --help alone passes; an unknown option beside it has already
    // been refused in the loop.
    if (options.help || options.listParams || options.listPresets)
        return std::nullopt;
    if (options.snapshot.isNotEmpty())
        return positional.isEmpty() ? std::nullopt
                                    : std::optional<juce::String>("a snapshot takes no INPUT or OUTPUT");
    if (positional.size() != 2)
        return juce::String("expected INPUT and OUTPUT (see --help)");
    options.input = positional[0];
    options.output = positional[1];
    // The dash and --demo are accepted only together: --demo song.wav out.wav is refused rather
    // than quietly leaving song.wav unread, and a dash without --demo is not looked up as a file.
    if (options.demo && options.input != "-")
        return juce::String("with --demo, INPUT must be -");
    if (!options.demo && options.input == "-")
        return juce::String("INPUT - means the demo phrase and needs --demo");
    return std::nullopt;
}
