// A JACK client of the live tests: it plays a sine into the plug-in under
// test and listens to what comes back. Every cycle, each of its inputs must
// carry sound once it has started (a stalled or muted plug-in shows as a
// silent cycle) and nothing but finite samples. It counts the xruns the
// server reports and samples, twice a second, the server's DSP load and the
// level of what comes back (a parameter moved in the plug-in shows as a
// range of levels).
//
// usage: jack_probe NAME SECONDS PAIRS
//   registers out_L/out_R (the sine) and in_<k>_L/in_<k>_R for k = 1..PAIRS;
//   prints "READY" once active, then after SECONDS its figures, one per line,
//   and exits 0 when no xrun, silent cycle or non-finite sample was seen.
#include <jack/jack.h>
#include <math.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kMaxPairs = 64 };

static jack_client_t* client;
static jack_port_t* outputs[2];
static jack_port_t* inputs[2 * kMaxPairs];
static int inputCount;
static double phase, step;

// Written by the process thread, read by the main thread at the end.
static atomic_long cycles, listened, silentCycles, nonFinite, xruns, started;
static atomic_long startedMask[2 * kMaxPairs];
static float peak;
static atomic_llong sumOfSquares;  // in units of 1e-12, as a whole number is lock-free
static atomic_long samplesSummed;

static int Process(jack_nframes_t frames, void* arg) {
    (void)arg;
    float* left = jack_port_get_buffer(outputs[0], frames);
    float* right = jack_port_get_buffer(outputs[1], frames);
    for (jack_nframes_t i = 0; i < frames; ++i) {
        // Two tones a fifth apart, so that both channels have their own signal.
        left[i] = (float)(0.25 * sin(phase));
        right[i] = (float)(0.25 * sin(1.5 * phase));
        phase += step;
        if (phase > 4.0 * M_PI) phase -= 4.0 * M_PI;
    }
    ++cycles;
    int allConnected = 1;
    for (int p = 0; p < inputCount; ++p) allConnected &= jack_port_connected(inputs[p]) > 0;
    if (!allConnected) return 0;
    ++listened;
    for (int p = 0; p < inputCount; ++p) {
        const float* in = jack_port_get_buffer(inputs[p], frames);
        int sound = 0;
        double squares = 0.0;
        for (jack_nframes_t i = 0; i < frames; ++i) {
            if (!isfinite(in[i])) {
                ++nonFinite;
                continue;
            }
            if (in[i] != 0.0f) sound = 1;
            squares += (double)in[i] * in[i];
            if (fabsf(in[i]) > peak) peak = fabsf(in[i]);
        }
        sumOfSquares += (long long)(squares * 1e12);
        samplesSummed += frames;
        // Before its first sound an input may be silent: the plug-in's
        // latency and the connections being made, one after the other.
        if (sound && !startedMask[p]) {
            startedMask[p] = 1;
            ++started;
        } else if (!sound && startedMask[p]) {
            ++silentCycles;
        }
    }
    return 0;
}

static int OnXrun(void* arg) {
    (void)arg;
    ++xruns;
    return 0;
}

static volatile sig_atomic_t stop;
static void OnSignal(int s) {
    (void)s;
    stop = 1;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: jack_probe NAME SECONDS PAIRS\n");
        return 2;
    }
    const double seconds = atof(argv[2]);
    const int pairs = atoi(argv[3]);
    if (pairs < 1 || pairs > kMaxPairs) return 2;
    jack_status_t status;
    client = jack_client_open(argv[1], JackNoStartServer | JackUseExactName, &status);
    if (!client) {
        fprintf(stderr, "jack_probe: no JACK server (status 0x%x)\n", (unsigned)status);
        return 2;
    }
    step = 2.0 * M_PI * 220.0 / jack_get_sample_rate(client);
    outputs[0] = jack_port_register(client, "out_L", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    outputs[1] = jack_port_register(client, "out_R", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    for (int k = 0; k < pairs; ++k) {
        char name[32];
        for (int c = 0; c < 2; ++c) {
            snprintf(name, sizeof name, "in_%d_%c", k + 1, c ? 'R' : 'L');
            inputs[inputCount++] = jack_port_register(client, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        }
    }
    jack_set_process_callback(client, Process, NULL);
    jack_set_xrun_callback(client, OnXrun, NULL);
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    if (jack_activate(client) != 0) return 2;
    printf("READY\n");
    fflush(stdout);

    // The clock starts once every input is connected.
    while (!stop && listened == 0) usleep(10000);
    double loadSum = 0.0, loadMax = 0.0, levelMin = INFINITY, levelMax = -INFINITY;
    long loadCount = 0;
    const long xrunsBefore = xruns;
    for (double t = 0.0; !stop && t < seconds; t += 0.5) {
        usleep(500000);
        const double load = jack_cpu_load(client);
        loadSum += load;
        if (load > loadMax) loadMax = load;
        ++loadCount;
        const double squares = (double)atomic_exchange(&sumOfSquares, 0) * 1e-12;
        const long count = atomic_exchange(&samplesSummed, 0);
        if (count > 0 && t > 0.0) {  // the first half second holds the latency's silence
            const double level = 10.0 * log10(squares / (double)count + 1e-30);
            if (level < levelMin) levelMin = level;
            if (level > levelMax) levelMax = level;
        }
    }
    jack_deactivate(client);
    const long seenXruns = xruns - xrunsBefore;
    printf("period %u frames at %u Hz, %ld cycles listened\n", jack_get_buffer_size(client),
           jack_get_sample_rate(client), (long)listened);
    printf("xruns %ld\n", seenXruns);
    printf("inputs sounding %ld of %d\n", (long)started, inputCount);
    printf("silent cycles %ld\n", (long)silentCycles);
    printf("non-finite samples %ld\n", (long)nonFinite);
    printf("peak %.3f\n", peak);
    printf("level range %.1f dB to %.1f dB\n", levelMin, levelMax);
    printf("DSP load mean %.1f %%, max %.1f %%\n", loadCount ? loadSum / loadCount : 0.0, loadMax);
    jack_client_close(client);
    const int ok = !stop && seenXruns == 0 && started == inputCount && silentCycles == 0 && nonFinite == 0;
    return ok ? 0 : 1;
}
