/*
 * Runs the checks in order against one hosted format, prints a PASS, FAIL or SKIP line for each
 * one it runs and returns the number of failures, to which a skipped check does not add.
 */
#include "tools/validate/Battery.h"

#include <iostream>

int runChecks(const Checks& checks, Context& context)
{
    int failures = 0;
    int ran = 0;
    for (const auto& check : checks)
    {
        const auto name = context.host.formatName() + ": " + check.name;
        // The filter sees the full name with the format in front, so a format's name selects all
        // its checks.
        if (!context.options.only.isEmpty())
        {
            bool wanted = false;
            for (const auto& part : context.options.only)
                wanted = wanted || name.containsIgnoreCase(part);
            if (!wanted)
                continue;
        }
        ++ran;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto verdict = check.run(context);
        const auto ms = juce::String((int)(juce::Time::getMillisecondCounterHiRes() - started)) + " ms";
        if (verdict.failure.isNotEmpty())
        {
            ++failures;
            std::cout << "FAIL " << name << ": " << verdict.failure << " (" << ms << ")" << std::endl;
        }
        else if (verdict.skipped.isNotEmpty())
            std::cout << "SKIP " << name << ": " << verdict.skipped << std::endl;
        else
            std::cout << "PASS " << name << " (" << ms << ")" << std::endl;
    }
    // A filter that matches nothing counts as a failure, so a mistyped name cannot look like a
    // passing run.
    if (ran == 0)
    {
        std::cout << "FAIL " << context.host.formatName() << ": no check matches --only" << std::endl;
        ++failures;
    }
    return failures;
}
