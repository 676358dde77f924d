#pragma once

#include "tools/validate/AudioThread.h"
#include "tools/validate/Host.h"

#include <functional>
#include <optional>
#include <vector>

// A check's verdict: no reason means it passed; a skipped check says why it could not run.
struct Verdict
{
    juce::String failure;
    juce::String skipped;

    static Verdict pass() { return {}; }
    static Verdict fail(const juce::String& reason) { return {reason.isEmpty() ? "failed" : reason, {}}; }
    static Verdict skip(const juce::String& reason) { return {{}, reason}; }
};

struct Options
{
    bool quick = false;     // the short form that `make test` runs
    juce::StringArray only; // run the checks whose names contain one of these
    std::uint32_t seed = 1;
    bool traceLocks = false; // prints the stack of every lock the audio thread takes in an audit
};

// Everything a check may use: the hosted format, the audio thread and the parameter ranges.
struct Context
{
    Host& host;
    AudioThread& audio;
    const ParameterMap& parameters;
    const Options& options;
};

struct Check
{
    juce::String name;
    std::function<Verdict(Context&)> run;
};

using Checks = std::vector<Check>;

// Each group adds its checks for one format.
void addHostChecks(Checks& checks, const Host& host);
void addProcessingChecks(Checks& checks, const Host& host);
void addStateChecks(Checks& checks, const Host& host);
void addEditorChecks(Checks& checks, const Host& host);
// Last: what the audio thread did across all the checks before it.
void addAuditSummary(Checks& checks, const Host& host);

// Runs the checks, one line each; the number of failures.
int runChecks(const Checks& checks, Context& context);
