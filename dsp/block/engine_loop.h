// The saturation engine's loop, N frames at a time, with the effect's source and sink inside it.
#pragma once
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "dsp/block/engine_stages.h"
#include "dsp/block/engine_stages4.h"
#include "dsp/block/isa.h"

namespace zalt {
namespace block {

// The block loop. Frames go in runs of kRun, two runs in flight: one loop
// takes run k through the front (and, in mono, the interpolator) while it
// takes run k − 1 through the shaper and the decimator (no path joins the
// two, so the latter fills the time the leveller's serial chain leaves
// idle); then run k − 1 goes through the two halves of the tone chain and
// into the sink, each in a loop of its own. A processor keeps only so many
// operations in flight: loops this short per frame let several frames
// overlap, where one long loop body would keep them waiting on each other's
// chains of dependent operations.
//
// source(i) returns frame i's input record: its member `in` (X) enters the
// front, and the whole record comes back to sink(i, output, record) with the
// engine's output for that frame. Sources and sinks each run in frame order,
// and frame i's source runs before frame i's sink. Both are worked on as
// local copies, written back at the end: state reached through a reference
// would be stored and reloaded around every store to the output.
template <class X, class Up, class Mid, class SourceState, class SinkState>
ZALT_ALWAYS_INLINE void RunLoop(SaturationEngine& e, int frames, SourceState& sourceState, SinkState& sinkState) {
    SourceState source = sourceState;
    SinkState sink = sinkState;
    constexpr int kRun = 64;
    using Record = decltype(source(0));
    using U = decltype(std::declval<Up&>().Process(std::declval<X>()));
    Record records[2][kRun];
    U upsampled[2][kRun];
    double makeup[2][kRun], gain[2][kRun];
    X mid[kRun], xs[kRun];
    // Stereo gains from taking the interpolator out of the front's loop into
    // one of its own; mono loses.
    constexpr bool kUpApart = !std::is_same<X, double>::value;

    Front<X> front(e);
    Up up(e);
    Mid shapeDown(e);
    Tail<X> tail = LoadTail(e, X{});

    auto frontStep = [&](int slot, int start, int i) {
        records[slot][i] = source(start + i);
        if constexpr (kUpApart) {
            xs[i] = front.Step(records[slot][i].in);
        } else {
            upsampled[slot][i] = up.Process(front.Step(records[slot][i].in));
        }
        makeup[slot][i] = front.makeup;
        gain[slot][i] = front.g;
    };
    int previousStart = 0, previousCount = 0;
    for (int start = 0, slot = 0;; start += kRun, slot ^= 1) {
        const int count = start < frames ? std::min(kRun, frames - start) : 0;
        const int previous = slot ^ 1;
        const int both = std::min(count, previousCount);
        int i = 0;
        for (; i < both; ++i) {
            frontStep(slot, start, i);
            mid[i] = shapeDown.Process(upsampled[previous][i]);
        }
        for (int j = i; j < count; ++j) frontStep(slot, start, j);
        if constexpr (kUpApart)
            for (int j = 0; j < count; ++j) upsampled[slot][j] = up.Process(xs[j]);
        for (int j = i; j < previousCount; ++j) mid[j] = shapeDown.Process(upsampled[previous][j]);
        for (int j = 0; j < previousCount; ++j) mid[j] = tail.First(mid[j], makeup[previous][j]);
        for (int j = 0; j < previousCount; ++j) mid[j] = tail.Second(mid[j], gain[previous][j]);
        for (int j = 0; j < previousCount; ++j) sink(previousStart + j, mid[j], records[previous][j]);
        if (count == 0) break;
        previousStart = start;
        previousCount = count;
    }
    front.Store(e);
    up.Store(e);
    shapeDown.Store(e);
    StoreTail(tail, e);
    sourceState = source;
    sinkState = sink;
}

// One build of the loop per instruction set, each with everything in it
// inlined and compiled for that set.
template <class X, class SourceState, class SinkState>
ZALT_FLATTEN void RunBaseline(SaturationEngine& e, int frames, SourceState& source, SinkState& sink) {
    if constexpr (std::is_same<X, double>::value) {
        RunLoop<X, UpMono, MidMono>(e, frames, source, sink);
    } else {
        RunLoop<X, UpStereo, MidStereo>(e, frames, source, sink);
    }
}

#if ZALT_BLOCK_AVX
template <class X, class SourceState, class SinkState>
ZALT_AVX ZALT_FLATTEN void RunAvx(SaturationEngine& e, int frames, SourceState& source, SinkState& sink) {
    if constexpr (std::is_same<X, double>::value) {
        RunLoop<X, UpMono, MidMono>(e, frames, source, sink);
    } else {
        RunLoop<X, UpStereo4, MidStereo4>(e, frames, source, sink);
    }
}
#endif

// X is double (mono) or Double2 (stereo, lanes left and right).
template <class X, class SourceState, class SinkState>
void Run(SaturationEngine& e, int frames, SourceState& source, SinkState& sink) {
    if (frames <= 0) return;
#if ZALT_BLOCK_AVX
    switch (ActiveIsa()) {
        case Isa::kAvx:
            RunAvx<X>(e, frames, source, sink);
            return;
        case Isa::kBaseline:
            break;
    }
#endif
    RunBaseline<X>(e, frames, source, sink);
}

}  // namespace block
}  // namespace zalt
