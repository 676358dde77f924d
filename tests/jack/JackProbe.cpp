// A JACK client of the test's: waits for the standalone app's ports on the server named on the
// command line, checks they are connected to the system ports, then sends a short click into
// the app's first input and listens to its first output for the click and its echo. Exits 0 when
// both come back, 1 with the reason otherwise.
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kClickFrames = 48;

struct Probe
{
    jack_port_t* out = nullptr;
    jack_port_t* in = nullptr;
    std::atomic<bool> connected{false};
    std::atomic<bool> done{false};
    // Frames counted from the connection: the tape comes up to speed, then the click goes out
    // and the recording runs.
    jack_nframes_t settle = 0, heard = 0, sent = 0;
    std::vector<float> recording;
};

int process(jack_nframes_t frames, void* arg)
{
    auto& p = *static_cast<Probe*>(arg);
    auto* out = static_cast<float*>(jack_port_get_buffer(p.out, frames));
    const auto* in = static_cast<const float*>(jack_port_get_buffer(p.in, frames));
    std::memset(out, 0, frames * sizeof(float));
    if (!p.connected.load() || p.done.load())
        return 0;
    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        if (p.sent < p.settle)
        {
            ++p.sent;
            continue;
        }
        const auto t = p.sent - p.settle;
        if (t < kClickFrames)
            out[i] = 0.5f * std::sin(3.14159265f * (float)t / kClickFrames);
        ++p.sent;
        if (p.heard < p.recording.size())
            p.recording[p.heard++] = in[i];
    }
    if (p.heard == p.recording.size())
        p.done.store(true);
    return 0;
}

template <typename Condition> bool waitFor(Condition done, int seconds)
{
    for (int i = 0; i < seconds * 10; ++i)
    {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

int fail(const std::string& why)
{
    std::fprintf(stderr, "jack-probe: %s\n", why.c_str());
    return 1;
}

float peakIn(const std::vector<float>& x, size_t from, size_t to)
{
    float peak = 0.0f;
    for (size_t i = from; i < to && i < x.size(); ++i)
        peak = std::max(peak, std::fabs(x[i]));
    return peak;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return fail("usage: korvane-jack-probe SERVER CLIENT");
    const std::string app = argv[2];
    jack_status_t status{};
    auto* client = jack_client_open(
        "korvane-probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status, argv[1]);
    if (client == nullptr)
        return fail("no JACK server named " + std::string(argv[1]));

    const auto appIn = app + ":in_1", appOut = app + ":out_1";
    const bool appeared = waitFor(
        [&]
        {
            auto* i = jack_port_by_name(client, appIn.c_str());
            auto* o = jack_port_by_name(client, appOut.c_str());
            return i != nullptr && o != nullptr && jack_port_connected_to(i, "system:capture_1") &&
                   jack_port_connected_to(o, "system:playback_1");
        },
        60);
    if (!appeared)
        return fail(appIn + " and " + appOut +
                    " did not appear connected to system:capture_1 and system:playback_1");

    Probe p;
    const auto rate = jack_get_sample_rate(client);
    p.settle = 3 * rate;
    p.recording.assign(rate, 0.0f);
    p.out = jack_port_register(client, "click", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    p.in = jack_port_register(client, "listen", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, process, &p);
    if (p.out == nullptr || p.in == nullptr || jack_activate(client) != 0)
        return fail("cannot start the probe's own client");
    if (jack_connect(client, "korvane-probe:click", appIn.c_str()) != 0 ||
        jack_connect(client, appOut.c_str(), "korvane-probe:listen") != 0)
        return fail("cannot connect to the app's ports");
    p.connected.store(true);
    const bool finished = waitFor([&] { return p.done.load(); }, 30);
    jack_client_close(client);
    if (!finished)
        return fail("the server stopped running the probe");

    // The dry click comes straight back (plus the app's buffering); the echo of head 1 follows
    // about 133 ms later. Levels: the click peaks at 0.5, its echo through the tape at about 0.05.
    size_t dry = 0;
    while (dry < p.recording.size() && std::fabs(p.recording[dry]) < 0.1f)
        ++dry;
    if (dry == p.recording.size())
        return fail("the click did not come back");
    const size_t ms = rate / 1000;
    const float between = peakIn(p.recording, dry + 20 * ms, dry + 100 * ms);
    const float echo = peakIn(p.recording, dry + 100 * ms, dry + 170 * ms);
    std::printf("jack-probe: click back after %zu frames, echo %.4f, between %.4f\n", dry, echo, between);
    if (echo < 0.005f || echo < 4.0f * between)
        return fail("no echo 100 to 170 ms after the click");
    return 0;
}
