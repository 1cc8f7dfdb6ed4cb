#!/usr/bin/python3
"""Coefficients of polyphase IIR half-band low-passes (two chains of
first-order allpasses in z^-2, elliptic design after Valenzuela and
Constantinides), with the stop-band rejection they reach.

    tools/dsp/half_band_design.py SECTIONS TRANSITION

TRANSITION is the width of the transition band as a fraction of the rate:
the pass band ends at 0.25 - TRANSITION/2, the stop band starts at
0.25 + TRANSITION/2. Chain A takes the even-numbered coefficients, chain B
the odd ones. 12 and 0.01 give HalfBandFilter's (its third chain A value, as
voiced, differs from the design in the seventh digit); 3 and 0.25, 2 and 0.375 the
second and third doublings of Quality High (dsp/high_oversampler.h).
"""
import math
import sys

import numpy as np


def transition_parameters(transition):
    k = math.tan((1 - 2 * transition) * math.pi / 4) ** 2
    root = (1 - k * k) ** 0.25
    e = 0.5 * (1 - root) / (1 + root)
    e4 = e ** 4
    q = e * (1 + e4 * (2 + e4 * (15 + 150 * e4)))
    return k, q


def series(q, order, c, numerator):
    total, i, sign = 0.0, 0 if numerator else 1, 1 if numerator else -1
    while True:
        if numerator:
            term = q ** (i * (i + 1)) * math.sin((2 * i + 1) * c * math.pi / order) * sign
        else:
            term = q ** (i * i) * math.cos(2 * i * c * math.pi / order) * sign
        total += term
        sign, i = -sign, i + 1
        if abs(term) < 1e-100:
            return total


def design(sections, transition):
    k, q = transition_parameters(transition)
    order = 2 * sections + 1
    coefficients = []
    for c in range(1, sections + 1):
        w = series(q, order, c, True) * q ** 0.25 / (series(q, order, c, False) + 0.5)
        w2 = w * w
        x = math.sqrt((1 - w2 * k) * (1 - w2 / k)) / (1 + w2)
        coefficients.append((1 - x) / (1 + x))
    return coefficients


def rejection_db(coefficients, transition):
    f = np.linspace(0.25 + transition / 2, 0.5, 20000)
    z2 = np.exp(-4j * np.pi * f)

    def chain(cs):
        r = np.ones_like(z2)
        for a in cs:
            r *= (a + z2) / (1 + a * z2)
        return r

    h = 0.5 * (chain(coefficients[0::2]) + np.exp(-2j * np.pi * f) * chain(coefficients[1::2]))
    return 20 * np.log10(np.max(np.abs(h)))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip())
    sections, transition = int(sys.argv[1]), float(sys.argv[2])
    c = design(sections, transition)
    print("chain A:", ", ".join(repr(v) for v in c[0::2]))
    print("chain B:", ", ".join(repr(v) for v in c[1::2]))
    print("stop band from %.4f: %.1f dB" % (0.25 + transition / 2, rejection_db(c, transition)))


if __name__ == "__main__":
    main()
