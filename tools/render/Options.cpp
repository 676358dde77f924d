/*
 * Turns the command line into a RenderOptions and holds the help text, the number parsing and the
 * extension matching that go with it. parseOptions walks the arguments once, storing each value as
 * it is read and setting aside whatever is no option; checkPositional decides what those words
 * mean only after the walk, so options and files may come in any order. Errors travel back as a
 * returned message and nullopt means success. ID=VALUE texts are only split here, so an unknown ID
 * or an impossible value passes this stage.
 */
#include "tools/render/Options.h"

namespace
{
juce::String decimal(double v)
{
    // A whole value loses its decimal point and any other is rounded to one digit: -90.0 prints as
    // -90, 0.5 as 0.5, but 0.25 could not be shown exactly.
    return juce::String(v, v == std::floor(v) ? 0 : 1);
}
} // namespace

juce::String renderUsage()
{
    using namespace render_defaults;
    // Only the values spliced between the literals follow the constants. Ranges typed into the
    // text, such as 1 to 65536 for --block or 3 to 8000 for --width, repeat the checks in
    // parseOptions and have to be changed together with them.
    return juce::String(R"(Usage: korvane-render [options] INPUT OUTPUT
       korvane-render [options] --out-dir DIR INPUT...
Puts an audio file through Korvane, block by block as a host would, and
writes it at the input's sample rate in the format OUTPUT's extension
names: .wav, .aif or .aiff as 32-bit float, .flac as 24-bit.

  --preset NAME          a factory preset by its name, in any letter case
                         (as the preset menu applies it), or a user preset
                         by the name --list-presets shows
  --preset FILE.napreset a user preset file
  --state FILE           a saved state (as a host restores it), applied
                         before the preset
  --save-state FILE      write the state as a host would save it, once
                         every setting is applied
  --save-preset FILE.napreset
                         write the settings in force as a user preset
                         file, which the panel and --preset load
  --set ID=VALUE         one parameter in real units, with or without the
                         unit --list-params shows (50%, 250ms, 3kHz,
                         30L), or a choice by its name; IDs and names in
                         any letter case (repeatable, applied in order
                         after the preset)
  --at SECONDS ID=VALUE  automation: from the block that holds that moment
                         of the input the parameter takes VALUE
                         (repeatable)
  --ramp START END ID=VALUE
                         automation: from START to END seconds the
                         parameter moves in a straight line to VALUE, one
                         new value a block (repeatable)
  --tempo BPM            the tempo the play head reports (default: none,
                         which the plug-in takes as )") +
           decimal(kTempoWithoutHost) + R"( BPM)
  --block N              block size, 1 to 65536 (default )" +
           juce::String(kBlockSize) + R"(); the last
                         block may be shorter
  --out-channels 1|2     output channels (default: the input's); mono in
                         may go to 2
  --bits 16|24           integer samples with TPDF dither instead
                         (WAV, AIFF and FLAC)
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
  --out-dir DIR          render every INPUT into DIR under its own name
  --format wav|aiff|flac the format of the files --out-dir writes
                         (default wav)
  --jobs N               renders at once with --out-dir (default: one per
                         core)
  --quiet                no hints and no progress line
  --list-presets         list the factory presets, then the user preset
                         files, and exit
  --list-params          list the parameters in the host's order, with
                         their ranges, defaults and choices, and exit
  --help                 show this help and exit

INPUT is a WAV, AIFF, FLAC or Ogg Vorbis file, mono or stereo, at any
sample rate; INPUT and OUTPUT must be different files. Ctrl-C (or
SIGTERM, SIGHUP) stops a render and leaves OUTPUT as it was.
)";
}

// Reads the longest numeric prefix and then insists that nothing is left over, so a unit makes the
// text invalid here: 250 and 2.5e2 both give 250, while 250ms gives nullopt.
std::optional<double> parseNumber(const juce::String& text)
{
    const auto t = text.trim();
    if (t.isEmpty())
        return std::nullopt;
    // This points into t's own storage, so t has to stay alive and unchanged while start and end
    // are in use.
    const auto* start = t.toRawUTF8();
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    // end equal to start means no number was read, and a character left at end means trailing
    // text. The finite test turns away inf, nan and overflow such as 1e999, which strtod returns
    // as infinity.
    if (end == start || *end != '\0' || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Judges the path by its ending alone; the file need not exist and is not opened.
std::optional<OutputFormat> outputFormatOf(const juce::String& path)
{
    const juce::File file(path);
    if (file.hasFileExtension("wav"))
        return OutputFormat::wav;
    // One call takes several extensions separated by semicolons and ignores letter case, so
    // TAKE.AIF matches as well.
    if (file.hasFileExtension("aif;aiff"))
        return OutputFormat::aiff;
    if (file.hasFileExtension("flac"))
        return OutputFormat::flac;
    return std::nullopt;
}

// Completes the message for a refused OUTPUT, so it has to name the same extensions that
// outputFormatOf accepts.
juce::String outputFormatsText()
{
    return ".wav, .aif, .aiff or .flac";
}

namespace
{
// Kept in lower case because the lookup is case-sensitive; --format lowers the typed word before
// it compares.
const juce::StringArray kBatchFormats{"wav", "aiff", "flac"};

// Splits at the first equals sign, so a=b=c gives the ID a and the value b=c. Only the ID is
// trimmed; the value stays as typed. Without an equals sign the result is nullopt, but an empty
// side still counts as an assignment.
std::optional<std::pair<juce::String, juce::String>> assignment(const juce::String& text)
{
    if (!text.containsChar('='))
        return std::nullopt;
    return std::make_pair(text.upToFirstOccurrenceOf("=", false, false).trim(),
                          text.fromFirstOccurrenceOf("=", false, false));
}

// Gives the words that belong to no option their meaning. It relies on every option having been
// read, since --out-dir, --demo and the save options may stand after the files they affect.
std::optional<juce::String> checkPositional(const juce::StringArray& positional, RenderOptions& options)
{
    if (options.outDir.isNotEmpty())
    {
        if (positional.isEmpty())
            return juce::String("--out-dir needs at least one INPUT");
        if (options.demo)
            return juce::String("--demo renders one file: it takes no --out-dir");
        // Each of these names one file, which the several renders of a batch would all have to
        // share.
        if (options.saveStateFile.isNotEmpty() || options.savePresetFile.isNotEmpty())
            return juce::String("--save-state and --save-preset take a single INPUT, not --out-dir");
        // In a batch input and output stay empty; the files to render are found in inputs alone.
        options.inputs = positional;
        return std::nullopt;
    }
    // --demo does not lower this count: its unused INPUT still needs a placeholder, as in --demo -
    // out.wav.
    if (positional.size() != 2)
        return juce::String("expected INPUT and OUTPUT (see --help)");
    options.input = positional[0];
    options.output = positional[1];
    if (options.demo && options.input != "-")
        return juce::String("with --demo, INPUT must be -");
    if (!options.demo && options.input == "-")
        return juce::String("INPUT - means the demo phrase and needs --demo");
    // render() dereferences the result of outputFormatOf for this path without testing it, so an
    // unknown extension has to be stopped here.
    if (!outputFormatOf(options.output))
        return "OUTPUT " + options.output + " must end in " + outputFormatsText();
    return std::nullopt;
}
} // namespace

// Stops at the first bad argument, leaving options filled with whatever came before it. When an
// option is repeated the last value wins, except for --set, --at and --ramp, which add an entry
// each time and keep their order.
std::optional<juce::String> parseOptions(const juce::StringArray& args, RenderOptions& options)
{
    juce::StringArray positional;
    for (int i = 0; i < args.size(); ++i)
    {
        // The reference stays bound to the option's own name even after value() has moved i on,
        // which lets needs() name the right option in its message.
        const auto& arg = args[i];
        // Together with the final i this marks the span an option took up: --ramp at index 2 with
        // its three values covers 2 to 5.
        const int first = i;
        // Set for arguments that concern the batch as a whole or are file names; they are left out
        // of options.shared.
        bool batchOption = false;
        // Consumes the next argument whatever it looks like, a leading -- included. Moving i here
        // is what keeps the loop from reading the value as an option of its own.
        const auto value = [&]() -> std::optional<juce::String>
        {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        // Missing, malformed and negative values all come back as nullopt, so callers give one
        // message for the three cases.
        const auto seconds = [&]() -> std::optional<double>
        {
            const auto v = value();
            const auto n = v ? parseNumber(*v) : std::nullopt;
            if (!n || *n < 0.0)
                return std::nullopt;
            return n;
        };
        const auto needs = [&](const char* what) { return "option " + arg + " needs " + what; };

        // Plain flags consume no value, so for them the span copied at the end of the loop is a
        // single argument.
        if (arg == "--help")
            options.help = true;
        else if (arg == "--list-presets")
            options.listPresets = true;
        else if (arg == "--list-params")
            options.listParams = true;
        else if (arg == "--demo")
            options.demo = true;
        else if (arg == "--quiet")
            options.quiet = true;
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
        else if (arg == "--save-preset")
        {
            const auto v = value();
            if (!v || !v->endsWithIgnoreCase(".napreset"))
                return needs("a file name ending in .napreset");
            options.savePresetFile = *v;
        }
        else if (arg == "--set")
        {
            const auto v = value();
            const auto a = v ? assignment(*v) : std::nullopt;
            if (!a)
                return needs("ID=VALUE");
            options.settings.push_back(*a);
        }
        else if (arg == "--at")
        {
            // Each call consumes one argument, so the time has to be taken before the assignment.
            const auto at = seconds();
            if (!at)
                return needs("a time in seconds, 0 or more, then ID=VALUE");
            const auto v = value();
            const auto a = v ? assignment(*v) : std::nullopt;
            if (!a)
                return needs("a time in seconds, then ID=VALUE");
            // A step has equal start and end times; the false is what tells it from a ramp.
            options.automation.push_back({*at, *at, false, a->first, a->second});
        }
        else if (arg == "--ramp")
        {
            const auto start = seconds();
            // END is read only once START has proved valid. END must then be strictly later, so a
            // ramp always has a length above zero: 2 2 is refused, 2 2.5 is accepted.
            const auto end = start ? seconds() : std::nullopt;
            if (!start || !end || *end <= *start)
                return needs("START and END in seconds, END after START, then ID=VALUE");
            const auto v = value();
            const auto a = v ? assignment(*v) : std::nullopt;
            if (!a)
                return needs("START and END in seconds, then ID=VALUE");
            options.automation.push_back({*start, *end, true, a->first, a->second});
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
            // The text is parsed as a double, so 512.5 has to be refused explicitly while 5e2
            // passes as 500. The range is tested before the cast, because converting a double that
            // does not fit an int is undefined.
            if (!n || *n != std::floor(*n) || *n < 1 || *n > 65536)
                return needs("a block size from 1 to 65536");
            options.blockSize = (int)*n;
        }
        else if (arg == "--out-channels")
        {
            const auto v = value();
            // Compares the text itself, so 02 or 2.0 is refused and the conversion below can only
            // yield 1 or 2.
            if (!v || (*v != "1" && *v != "2"))
                return needs("1 or 2");
            options.outChannels = v->getIntValue();
        }
        else if (arg == "--bits")
        {
            const auto v = value();
            if (!v || (*v != "16" && *v != "24"))
                return needs("16 or 24");
            options.bits = v->getIntValue();
        }
        else if (arg == "--tail")
        {
            const auto v = value();
            // Resetting matters when the option is repeated: a later auto cancels an earlier
            // number.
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
            const auto n = seconds();
            if (!n)
                return needs("a time in seconds, 0 or more");
            options.bypassFrom = *n;
        }
        else if (arg == "--out-dir")
        {
            const auto v = value();
            if (!v || v->isEmpty())
                return needs("a folder");
            options.outDir = *v;
            batchOption = true;
        }
        else if (arg == "--format")
        {
            const auto v = value();
            // Any letter case is accepted, but the lower-case form is what gets stored.
            if (!v || !kBatchFormats.contains(v->toLowerCase()))
                return needs("wav, aiff or flac");
            options.format = v->toLowerCase();
            batchOption = true;
        }
        else if (arg == "--jobs")
        {
            const auto v = value();
            const auto n = v ? parseNumber(*v) : std::nullopt;
            // Zero is refused because options.jobs uses it for "one per core", which is asked for
            // by leaving the option out.
            if (!n || *n != std::floor(*n) || *n < 1 || *n > 1024)
                return needs("a number of renders at once from 1 to 1024");
            options.jobs = (int)*n;
            batchOption = true;
        }
        else if (arg == "--snapshot")
        {
            const auto v = value();
            // Refusing a leading -- catches a forgotten file name, where the following option
            // would otherwise be taken as the file.
            if (!v || v->isEmpty() || v->startsWith("--"))
                return needs("a file name");
            options.snapshot = *v;
        }
        else if (arg == "--width")
        {
            const auto v = value();
            const auto n = v ? parseNumber(*v) : std::nullopt;
            // The height is a third of the width, so 3 is the smallest width that still gives a
            // height of one pixel.
            if (!n || *n != std::floor(*n) || *n < 3 || *n > 8000)
                return needs("a width from 3 to 8000 pixels");
            options.snapshotWidth = (int)*n;
        }
        else if (arg.startsWith("--"))
            return "unknown option " + arg;
        else
        {
            // A single dash does not make an option, so the - that stands for INPUT with --demo
            // arrives here.
            positional.add(arg);
            batchOption = true;
        }
        // Copies the option with every value it consumed, in the order typed: --block 256 at index
        // 3 adds the arguments 3 and 4. Keeping the order matters because later settings override
        // earlier ones.
        if (!batchOption)
            for (int k = first; k <= i; ++k)
                options.shared.add(args[k]);
    }

    // These requests need no files, so stray file names are ignored. A bad option anywhere on the
    // line is still reported, since the loop has already run to its end.
    if (options.help || options.listParams || options.listPresets)
        return std::nullopt;
    // Handled before checkPositional, which would otherwise demand an INPUT and an OUTPUT.
    if (options.snapshot.isNotEmpty())
        return positional.isEmpty() ? std::nullopt
                                    : std::optional<juce::String>("a snapshot takes no INPUT or OUTPUT");
    return checkPositional(positional, options);
}
