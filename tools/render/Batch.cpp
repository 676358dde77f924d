/*
 * Renders several inputs side by side by running this same executable once for each. renderBatch
 * settles the output names first, then loops: it starts runs while slots are free, waits with
 * poll, and lets drain collect what they print. An open pipe marks a job as running, and the end
 * of its output is the sign to wait for its exit status. An interruption is passed on to the open
 * runs, after which the loop starts no more and goes on until they have ended.
 */
#include "tools/render/Batch.h"

#include "tools/render/Interrupt.h"
#include "tools/render/Paths.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
struct Job
{
    juce::String input, output;
    pid_t pid = -1;
    int pipe = -1;
    juce::MemoryOutputStream said;
    bool ok = false;
};

// Starts `args` with standard output and error into one pipe; false when it cannot.
bool start(Job& job, const juce::StringArray& args)
{
    int fds[2];
    // Close-on-exec keeps a run from inheriting the pipes of others, which would hold back the end
    // of their output. The copies made by dup2 below do not carry the flag, so they survive into
    // the new program.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    std::vector<std::string> strings;
    for (const auto& a : args)
        strings.push_back(a.toStdString());
    std::vector<char*> argv;
    // Pointers are taken once all strings are in place, since a growing vector would move them.
    for (auto& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    const int failed = posix_spawn(&job.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its writing end, or read would never report the end of the output.
    close(fds[1]);
    if (failed != 0)
    {
        close(fds[0]);
        return false;
    }
    job.pipe = fds[0];
    return true;
}

// Reads what the job said; at the end of its output, waits for it and notes how it ended.
void drain(Job& job)
{
    char buffer[4096];
    // One read for each call, so a talkative run cannot hold up the others; poll reports the pipe
    // again if more is waiting.
    const auto n = read(job.pipe, buffer, sizeof(buffer));
    if (n > 0)
    {
        job.said.write(buffer, (size_t)n);
        return;
    }
    if (n < 0 && errno == EINTR)
        return;
    close(job.pipe);
    job.pipe = -1;
    int status = 0;
    while (waitpid(job.pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    // A run killed by a signal counts as failed, as does one that exits with another code. A job
    // that never started keeps its initial false.
    job.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A run's lines, each naming the input where it does not already.
void passOn(const Job& job, const std::function<void(const juce::String&)>& say)
{
    const juce::String prefix = "korvane-render: ";
    for (auto line : juce::StringArray::fromLines(job.said.toString().trimEnd()))
    {
        line = line.startsWith(prefix) ? line.substring(prefix.length()) : line;
        if (line.isNotEmpty())
            say(line.contains(job.input) ? line : job.input + ": " + line);
    }
}
} // namespace

int renderBatch(const RenderOptions& options, const std::function<void(const juce::String&)>& say)
{
    const auto dir = fromCommandLine(options.outDir);
    if (!dir.isDirectory())
    {
        say("--out-dir " + options.outDir + " is not a folder");
        return 2;
    }
    const auto extension = "." + options.format;
    std::vector<std::unique_ptr<Job>> jobs;
    std::map<juce::String, juce::String> claimed;
    for (const auto& input : options.inputs)
    {
        auto job = std::make_unique<Job>();
        job->input = input;
        job->output =
            dir.getChildFile(juce::File(input).getFileNameWithoutExtension() + extension).getFullPathName();
        // Folders and extensions are dropped from the names, so a/kick.wav and b/kick.flac would
        // claim the same output. This is found before any run starts.
        if (const auto other = claimed.find(job->output); other != claimed.end())
        {
            say("INPUT " + other->second + " and " + input + " would both be written to " + job->output);
            return 2;
        }
        claimed[job->output] = input;
        jobs.push_back(std::move(job));
    }

    const auto self = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName();
    const int slots = options.jobs > 0 ? options.jobs : juce::jmax(1, juce::SystemStats::getNumCpus());
    size_t next = 0;
    int running = 0;
    bool forwarded = false;
    while (next < jobs.size() || running > 0)
    {
        while (running < slots && next < jobs.size() && interruption() == 0)
        {
            auto& job = *jobs[next++];
            // The executable's path comes first because start uses the first entry as the program
            // to run.
            juce::StringArray args(self);
            args.addArray(options.shared);
            args.add(job.input);
            args.add(job.output);
            if (start(job, args))
                ++running;
            else
                say(job.input + ": the render could not be started");
        }
        if (interruption() != 0 && !forwarded)
        {
            // Each run removes its own temporary file on the signal it gets.
            for (const auto& job : jobs)
                if (job->pipe >= 0)
                    kill(job->pid, interruption());
            forwarded = true;
            next = jobs.size();
        }
        std::vector<pollfd> fds;
        std::vector<Job*> open;
        for (const auto& job : jobs)
            if (job->pipe >= 0)
            {
                fds.push_back({job->pipe, POLLIN, 0});
                open.push_back(job.get());
            }
        // Nothing is open when the starts just tried have failed; the loop's condition then
        // decides whether jobs remain.
        if (fds.empty())
            continue;
        // A signal ends the wait early; the timeout covers one that came just before it.
        if (poll(fds.data(), fds.size(), 100) <= 0)
            continue;
        for (size_t i = 0; i < fds.size(); ++i)
            if (fds[i].revents != 0)
            {
                drain(*open[i]);
                if (open[i]->pipe < 0)
                {
                    --running;
                    passOn(*open[i], say);
                }
            }
    }

    juce::StringArray failed;
    for (const auto& job : jobs)
        if (!job->ok)
            failed.add(job->input);
    const int rendered = (int)jobs.size() - failed.size();
    say("rendered " + juce::String(rendered) + " of " + juce::String((int)jobs.size()) + " into " +
        options.outDir + (failed.isEmpty() ? juce::String() : "; failed: " + failed.joinIntoString(", ")));
    // The shell's convention for a death by signal: 130 after SIGINT, which is 2. It takes
    // precedence over the count of failures.
    if (interruption() != 0)
        return 128 + interruption();
    return failed.isEmpty() ? 0 : 1;
}
