#!/usr/bin/python3
"""Pictures of what Zalt does to sound, computed by rendering test signals
through zalt-render (the real effect) and plotted with matplotlib.

    tools/plots/plot_sound.py ZALT_RENDER OUTDIR

writes transfer.png, harmonics.png, response.png, needle.png, aliasing.png
and level.png into OUTDIR.
"""
import os
import struct
import subprocess
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

RATE = 48000


def finish(fig, ax, path):
    """Grid, legend, layout, then the picture written and the figure closed."""
    ax.grid(True, alpha=0.3)
    ax.legend()
    fig.tight_layout()
    fig.savefig(path, dpi=80)
    plt.close(fig)


def write_wav(path, samples):
    """Mono 32-bit float WAV."""
    data = np.asarray(samples, dtype="<f4").tobytes()
    fmt = struct.pack("<HHIIHH", 3, 1, RATE, RATE * 4, 4, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def read_wav(path):
    """The samples of a mono 32-bit float WAV (any extra chunks skipped)."""
    with open(path, "rb") as f:
        raw = f.read()
    at = 12
    while at + 8 <= len(raw):
        kind, size = raw[at:at + 4], struct.unpack("<I", raw[at + 4:at + 8])[0]
        if kind == b"data":
            return np.frombuffer(raw[at + 8:at + 8 + size], dtype="<f4").astype(float)
        at += 8 + size + (size & 1)
    raise ValueError(path + ": no audio")


class Renderer:
    def __init__(self, program, work):
        self.program = program
        self.work = work

    def run(self, signal, settings, block=512, meter=False):
        """Output of the effect for a mono signal (and the needle per block)."""
        src = os.path.join(self.work, "in.wav")
        dst = os.path.join(self.work, "out.wav")
        needle = os.path.join(self.work, "needle.txt")
        write_wav(src, signal)
        args = [self.program, "--quiet", "--block", str(block)]
        for name, value in settings.items():
            args += ["--set", "%s=%s" % (name, value)]
        if meter:
            args += ["--meter", needle]
        subprocess.run(args + [src, dst], check=True)
        out = read_wav(dst)
        if not meter:
            return out
        return out, np.loadtxt(needle, ndmin=2)[:, 1]


def sine(freq, amplitude, seconds):
    t = np.arange(int(seconds * RATE)) / RATE
    return amplitude * np.sin(2 * np.pi * freq * t)


def transfer(r, out):
    """Output against input over one settled cycle of a full-scale 100 Hz sine,
    the output shifted by the lag that lines it up best with the input and
    scaled to its own peak, since the makeup gain takes most of the drive
    back out (Drive 10 comes out about 20 dB quieter)."""
    period = RATE // 100
    x = sine(100, 1.0, 1.0)
    fig, ax = plt.subplots(figsize=(6, 5))
    for drive in (0, 2.5, 5, 7.5, 10):
        y = r.run(x, {"Drive": drive})
        cycle = slice(len(x) - 2 * period, len(x) - period)
        lags = range(0, period // 2)
        lag = max(lags, key=lambda k: np.dot(x[cycle], y[cycle.start + k:cycle.stop + k]))
        xs, ys = x[cycle], y[cycle.start + lag:cycle.stop + lag]
        peak = np.max(np.abs(ys))
        ax.plot(xs, ys / peak, label="Drive %g (peak %.1f dBFS)" % (drive, 20 * np.log10(peak)), linewidth=1)
    ax.set(title="Transfer curve: one settled cycle of a 100 Hz sine at 0 dBFS", xlabel="input", ylabel="output / its peak")
    ax.grid(True, alpha=0.3)
    ax.legend(fontsize="small")
    fig.tight_layout()
    fig.savefig(os.path.join(out, "transfer.png"), dpi=80)
    plt.close(fig)


def harmonics(r, out):
    """Levels of the first ten harmonics of a settled 1 kHz tone at -6 dBFS:
    one second (1 Hz bins), Blackman window, peak within 3 bins of each."""
    x = sine(1000, 0.5, 1.5)
    orders = np.arange(1, 11)
    floor = -140
    fig, axes = plt.subplots(2, 1, figsize=(7, 6), sharex=True)
    for ax, asym in zip(axes, (0, 10)):
        for i, drive in enumerate((3, 6, 10)):
            y = r.run(x, {"Drive": drive, "Asymmetry": asym})[-RATE:]
            w = np.blackman(len(y))
            spectrum = np.abs(np.fft.rfft(y * w)) / (np.sum(w) / 2)
            levels = [20 * np.log10(np.max(spectrum[k * 1000 - 3:k * 1000 + 4]) + 1e-12) for k in orders]
            heights = np.maximum(levels, floor) - floor
            ax.bar(orders + (i - 1) * 0.27, heights, width=0.27, bottom=floor, label="Drive %g" % drive)
        ax.set(title="Asymmetry %g" % asym, ylabel="dBFS", ylim=(floor, 0))
        ax.grid(True, axis="y", alpha=0.3)
        ax.legend(loc="upper right")
    axes[-1].set_xticks(orders, ["%d kHz" % k for k in orders])
    axes[-1].set_xlabel("harmonic")
    fig.suptitle("Harmonics of a 1 kHz tone at -6 dBFS")
    fig.tight_layout()
    fig.savefig(os.path.join(out, "harmonics.png"), dpi=80)
    plt.close(fig)


def response(r, out):
    """Gain against frequency for quiet noise (-40 dBFS RMS, Drive 0), from
    averaged cross and auto spectra of input and output."""
    rng = np.random.default_rng(1)
    x = 0.01 * rng.standard_normal(4 * RATE)
    n = 4096
    w = np.hanning(n)
    fig, ax = plt.subplots(figsize=(7, 4.5))
    for setting in (-10, -5, 0, 5, 10):
        y = r.run(x, {"Freq Response": setting})
        sxy = np.zeros(n // 2 + 1, dtype=complex)
        sxx = np.zeros(n // 2 + 1)
        for start in range(RATE // 2, len(x) - n, n // 2):
            fx = np.fft.rfft(x[start:start + n] * w)
            fy = np.fft.rfft(y[start:start + n] * w)
            sxy += np.conj(fx) * fy
            sxx += np.abs(fx) ** 2
        freqs = np.fft.rfftfreq(n, 1 / RATE)
        keep = freqs >= 20
        ax.semilogx(freqs[keep], 20 * np.log10(np.abs(sxy[keep]) / sxx[keep]), label="Freq Response %g" % setting)
    ax.set(title="Frequency response (Drive 0, quiet input)", xlabel="frequency (Hz)", ylabel="gain (dB)",
           xlim=(20, RATE / 2), ylim=(-15, 6))
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize="small")
    fig.tight_layout()
    fig.savefig(os.path.join(out, "response.png"), dpi=80)
    plt.close(fig)


def needle(r, out):
    """The VU needle after every 64-frame block while a 1 kHz tone burst of
    1.5 s starts and stops, at three levels."""
    block = 64
    silence = np.zeros(RATE // 2)
    fig, ax = plt.subplots(figsize=(7, 4))
    for level in (-20, -10, 0):
        x = np.concatenate([silence, sine(1000, 10 ** (level / 20), 1.5), silence, silence])
        _, positions = r.run(x, {"VU Mode": "Input"}, block=block, meter=True)
        t = (np.arange(len(positions)) + 1) * block / RATE
        ax.plot(t, positions, label="tone at %d dBFS" % level)
    ax.axvspan(0.5, 2.0, color="grey", alpha=0.1)
    ax.set(title="VU needle (Input mode), tone on from 0.5 s to 2 s", xlabel="time (s)", ylabel="needle position")
    finish(fig, ax, os.path.join(out, "needle.png"))


def aliasing(r, out):
    """Spectrum of a settled 7.7 kHz tone at -6 dBFS through Drive 10, in
    both qualities: its harmonics fall on multiples of 7.7 kHz, everything
    else is aliasing folded back from above half the rate. One second
    (1 Hz bins), Blackman-Harris window, relative to the fundamental."""
    tone = 7700
    x = sine(tone, 0.5, 1.5)
    fig, ax = plt.subplots(figsize=(7, 4.5))
    for quality in ("Standard", "High"):
        y = r.run(x, {"Drive": 10, "Quality": quality})[-RATE:]
        n = len(y)
        k = np.arange(n)
        w = (0.35875 - 0.48829 * np.cos(2 * np.pi * k / n) + 0.14128 * np.cos(4 * np.pi * k / n)
             - 0.01168 * np.cos(6 * np.pi * k / n))
        spectrum = np.abs(np.fft.rfft(y * w))
        db = 20 * np.log10(spectrum / np.max(spectrum[tone - 3:tone + 4]) + 1e-15)
        ax.plot(np.fft.rfftfreq(n, 1 / RATE), db, label=quality, linewidth=0.8)
    ax.set(title="Aliasing: 7.7 kHz at -6 dBFS, Drive 10, 48 kHz", xlabel="frequency (Hz)",
           ylabel="dB relative to the fundamental", xlim=(0, RATE / 2), ylim=(-160, 5))
    finish(fig, ax, os.path.join(out, "aliasing.png"))


def pink_noise(rms_db, seconds, seed=2):
    """Pink noise (1/f power from 10 Hz up, shaped in the frequency domain) at
    an RMS level. Below 10 Hz it is flat rather than ever louder: the effect's
    DC blocker takes those lowest octaves away, and a sound's level is its
    level in the audio band, as Auto Gain is calibrated (dsp/pink_noise.h)."""
    n = int(seconds * RATE)
    spectrum = np.fft.rfft(np.random.default_rng(seed).standard_normal(n))
    f = np.fft.rfftfreq(n, 1 / RATE)
    spectrum /= np.sqrt(np.maximum(f, 10.0))
    spectrum[0] = 0
    x = np.fft.irfft(spectrum, n)
    return x * 10 ** (rms_db / 20) / np.sqrt(np.mean(x ** 2))


def level(r, out):
    """Output level of pink noise at -18 dBFS RMS against Drive, with Auto
    Gain off and on (the first half second, the level settling, left out)."""
    x = pink_noise(-18, 3)
    drives = np.arange(0, 10.5, 1)
    fig, ax = plt.subplots(figsize=(7, 4))
    for auto in ("Off", "On"):
        levels = []
        for drive in drives:
            y = r.run(x, {"Drive": drive, "Auto Gain": auto})[RATE // 2:]
            levels.append(20 * np.log10(np.sqrt(np.mean(y ** 2))))
        ax.plot(drives, levels, marker="o", label="Auto Gain " + auto)
    ax.axhline(-18, color="grey", linestyle="--", linewidth=0.8, label="input level")
    ax.set(title="Output level of pink noise at -18 dBFS RMS", xlabel="Drive", ylabel="output RMS (dBFS)")
    finish(fig, ax, os.path.join(out, "level.png"))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip())
    program, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        r = Renderer(program, work)
        for plot in (transfer, harmonics, response, needle, aliasing, level):
            plot(r, out)
    print("wrote transfer.png, harmonics.png, response.png, needle.png, aliasing.png and level.png into " + out)


if __name__ == "__main__":
    main()
