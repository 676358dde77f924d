// korvane-validate: loads the built bundles as a host does and runs the battery on them.
#include "tools/validate/Battery.h"
#include "tools/validate/Display.h"
#include "tools/validate/Rendering.h"
#include "tools/validate/Soak.h"

#include <iostream>

namespace
{
// The text main prints to stderr, with exit code 2, when parse meets an unknown option or no
// bundle is named. An option added to parse needs its line here too.
const char* kUsage = R"(usage: korvane-validate [options] [--vst3 BUNDLE] [--lv2 BUNDLE]
  --quick          the short form (shorter runs; what `make test` uses)
  --only A,B       only the checks whose names contain A or B
  --seed N         seed of the random block sizes, automation and damage
  --list           print the names of the checks and exit
  --trace-locks    print the call stack of each lock the audit sees, with whose it is
  --soak MINUTES   instead of the battery, the soak on the first bundle given
Exits with 1 when a check fails.
)";

struct Arguments
{
    Options options;
    juce::String vst3, lv2;
    bool list = false;
    // Zero selects the battery; only a value above zero switches runBattery to the soak.
    double soakMinutes = 0.0;
    bool ok = true;
};

// Unknown options only clear `ok` and the loop goes on, so main decides what to do about them.
Arguments parse(const juce::StringArray& args)
{
    Arguments a;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Advances the loop's own index, so an option's value is never read as an option itself.
        // When the option is the last argument the value is an empty string, which turns into 0
        // for the numeric options and into no bundle for the path options.
        const auto value = [&] { return i + 1 < args.size() ? args[++i] : juce::String(); };
        if (arg == "--quick")
            a.options.quick = true;
        else if (arg == "--only")
            a.options.only = juce::StringArray::fromTokens(value(), ",", "");
        else if (arg == "--seed")
            a.options.seed = (std::uint32_t)value().getLargeIntValue();
        else if (arg == "--vst3")
            a.vst3 = value();
        else if (arg == "--lv2")
            a.lv2 = value();
        else if (arg == "--soak")
            a.soakMinutes = value().getDoubleValue();
        else if (arg == "--trace-locks")
            a.options.traceLocks = true;
        else if (arg == "--list")
            a.list = true;
        else
            a.ok = false;
    }
    return a;
}

// The warmed-up instances go into `residents`, which outlive the message loop: JUCE's VST3
// hosting serves the plug-ins' file descriptors from one run loop that goes with the last
// instance, and a callback it registered can still be due in the pass of the message loop
// that destroys it.
int runBattery(const Arguments& a, std::vector<Instance>& residents)
{
    // These hosts end with this function, while the instances put into `residents` live on in
    // main. The VST3 host goes in first, so `hosts.front()` is the LV2 one only when no VST3
    // bundle was given; main has made sure that there is at least one.
    std::vector<std::unique_ptr<Host>> hosts;
    if (a.vst3.isNotEmpty())
        hosts.push_back(
            std::make_unique<Host>(std::make_unique<juce::VST3PluginFormat>(), juce::File(a.vst3)));
    if (a.lv2.isNotEmpty())
        hosts.push_back(std::make_unique<Host>(std::make_unique<juce::LV2PluginFormat>(), juce::File(a.lv2)));

    const ParameterMap parameters;
    AudioThread audio;
    if (a.soakMinutes > 0.0)
    {
        if (const auto error = hosts.front()->scan(); error.isNotEmpty())
        {
            std::cout << "FAIL soak: " << error << std::endl;
            return 1;
        }
        residents.push_back(warmUp(*hosts.front(), audio));
        return soak(*hosts.front(), audio, parameters, a.soakMinutes);
    }
    int failures = 0;
    for (auto& host : hosts)
    {
        // The checks are built anew for each host, and running them needs the scan and the warm-up
        // below. Listing needs only the names, so it leaves before both and ends with exit code 0.
        Checks checks;
        addHostChecks(checks, *host);
        addProcessingChecks(checks, *host);
        addStateChecks(checks, *host);
        addEditorChecks(checks, *host);
        addAuditSummary(checks, *host);
        if (a.list)
        {
            for (const auto& c : checks)
                std::cout << host->formatName() << ": " << c.name << "\n";
            continue;
        }
        // A bundle that fails to scan counts as one failure, and the next bundle still gets its
        // turn.
        if (const auto error = host->scan(); error.isNotEmpty())
        {
            std::cout << "FAIL " << host->formatName() << ": bundle loads: " << error << std::endl;
            ++failures;
            continue;
        }
        residents.push_back(warmUp(*host, audio));
        Context context{*host, audio, parameters, a.options};
        failures += runChecks(checks, context);
    }
    if (!a.list)
        std::cout << (failures == 0 ? "all checks passed" : juce::String(failures) + " checks failed")
                  << std::endl;
    return failures == 0 ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(argv[i]);
    const auto arguments = parse(args);
    if (!arguments.ok || (arguments.vst3.isEmpty() && arguments.lv2.isEmpty()))
    {
        std::cerr << kUsage;
        return 2;
    }

    // The main thread is the message thread, as in a host; the battery runs beside it.
    const juce::ScopedJuceInitialiser_GUI juce;
    tolerateXErrors();
    int result = 0;
    // Declared after the JUCE initialiser, so even an early exit from this scope destroys the
    // instances while JUCE is still up.
    std::vector<Instance> residents;
    // The battery thread alone writes `result` and `residents` while it runs; main touches them
    // again only after the join, so they need no lock.
    std::thread battery(
        [&]
        {
            result = runBattery(arguments, residents);
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });
    juce::MessageManager::getInstance()->runDispatchLoop();
    // The join has to come before the clear, since the thread fills `residents`, and after the
    // dispatch loop, since the battery may need the message thread until it stops the loop.
    battery.join();
    residents.clear();
    return result;
}
