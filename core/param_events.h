#pragma once
#include <cmath>
#include <cstdint>

#include "core/plugin_base.h"

namespace zalt {

// Sample-accurate parameter changes for one audio block, the same for every
// plug-in format. A wrapper collects the host's timed changes, then lets
// ProcessInPieces run the block in pieces between the change points:
//
//     ParamEventList<> events;             // a member: fixed capacity, no allocation
//     events.Clear();
//     for each host change: events.Add(sampleOffset, paramIndex, value, normalised);
//     ProcessInPieces(effect, events, frames, [&](std::int32_t offset, std::int32_t n) {
//         point the effect's channel slots at offset, run n frames (RunEffect or ProcessBlock)
//     });
//
// Each change is applied through ApplyParamEvent (value into the table, the
// editor told, ParameterChanged) just before the piece that starts at its
// offset, so it takes effect at that sample; the effect itself glides
// continuous settings from there. Host bypass and preset recall are not
// parameter events: wrappers apply those at the block start.
//
// Misbehaving hosts: offsets are clamped into the block, out-of-order and
// equal offsets are sorted stably (equal offsets keep their arrival order,
// so the later value wins), NaN values and unknown indices are dropped.
// Changes closer together than kMinSpacing samples share a piece (they are
// applied together at the first one's offset), so hundreds of points in one
// block cost at most frames / kMinSpacing pieces.

// No default member values: a list's arrays (kilobytes in every plug-in
// instance) are then left untouched until events arrive, instead of being
// written through at construction. Packed into 16 bytes for the same reason.
struct ParamEvent {
    std::int32_t offset;  // sample position in the block
    std::int16_t index;   // parameter index in the plug-in base's table
    bool normalised;      // 0…1 host scale; otherwise a plain value
    double value;
};
static_assert(sizeof(ParamEvent) == 16, "a list holds a thousand of these in every instance");

constexpr std::int32_t kMinSpacing = 16;

template <int Capacity = 1024>
class ParamEventList {
    static_assert(Capacity > 0 && Capacity <= 32767, "positions are kept as 16-bit numbers");

public:
    static constexpr int kCapacity = Capacity;

    // Audio thread; no allocation.
    void Clear() {
        count_ = 0;
        sorted_ = false;
    }

    // Audio thread; no allocation. Returns false when the change is dropped
    // (NaN value, or an index no table can hold). When the list is full, the change replaces the latest kept
    // change of the same parameter, so a parameter's final value always
    // arrives; it is dropped only when that parameter has no change kept.
    bool Add(std::int32_t offset, std::int32_t index, double value, bool normalised) {
        if (std::isnan(value) || index < INT16_MIN || index > INT16_MAX) return false;
        const ParamEvent e{offset, static_cast<std::int16_t>(index), normalised, value};
        sorted_ = false;
        if (count_ < Capacity) {
            events_[count_++] = e;
            return true;
        }
        for (int i = count_ - 1; i >= 0; --i) {
            if (events_[i].index == index) {
                events_[i] = e;
                return true;
            }
        }
        return false;
    }

    int Count() const { return count_; }
    // The i-th change: in arrival order, or in offset order after Prepare.
    const ParamEvent& operator[](int i) const { return events_[sorted_ ? order_[i] : i]; }

    // Audio thread; no allocation. Offsets into 0…frames − 1 (0 for an
    // empty block), then a stable sort by offset: a bottom-up merge sort of
    // the changes' positions (two bytes each, not the changes themselves),
    // O(n log n) whatever order the host sent.
    void Prepare(std::int32_t frames) {
        const std::int32_t last = frames > 0 ? frames - 1 : 0;
        for (int i = 0; i < count_; ++i) {
            std::int32_t& o = events_[i].offset;
            o = o < 0 ? 0 : (o > last ? last : o);
            order_[i] = static_cast<std::int16_t>(i);
        }
        std::int16_t* from = order_;
        std::int16_t* to = scratch_;
        for (int width = 1; width < count_; width *= 2) {
            for (int left = 0; left < count_; left += 2 * width) {
                const int mid = left + width < count_ ? left + width : count_;
                const int right = left + 2 * width < count_ ? left + 2 * width : count_;
                int a = left, b = mid, k = left;
                while (a < mid && b < right)
                    to[k++] = events_[from[b]].offset < events_[from[a]].offset ? from[b++] : from[a++];
                while (a < mid) to[k++] = from[a++];
                while (b < right) to[k++] = from[b++];
            }
            std::int16_t* t = from;
            from = to;
            to = t;
        }
        if (from != order_)
            for (int i = 0; i < count_; ++i) order_[i] = from[i];
        sorted_ = true;
    }

private:
    ParamEvent events_[Capacity];
    std::int16_t order_[Capacity];
    std::int16_t scratch_[Capacity];
    int count_ = 0;
    bool sorted_ = false;
};

// One change into the effect: the table value (normalised through the
// parameter's own mapping, plain clamped into its range), the editor's bound
// controls, then ParameterChanged. Unknown indices are ignored. Audio
// thread with the lock held; no allocation.
inline void ApplyParamEvent(PluginBase& effect, const ParamEvent& e) {
    PlugParam* param = effect.ParamAt(e.index);
    if (!param) return;
    if (e.normalised) {
        param->SetFromNormalised(e.value);
    } else {
        param->SetValue(param->ClampStored(e.value));
    }
    if (EditorLink* editor = effect.Editor()) editor->ShowParamValue(e.index, e.value, e.normalised);
    effect.ParameterChanged(e.index);
}

// Runs a block of `frames` in pieces between the change points of `events`:
// the changes of each piece are applied, then runPiece(offset, n) processes
// frames offset … offset + n − 1. The pieces cover the block exactly, in
// order; an empty block is one piece of 0 frames (after all its changes),
// so the effect's block start and end still run. Audio thread with the lock
// held; no allocation.
template <int Capacity, class RunPiece>
void ProcessInPieces(PluginBase& effect, ParamEventList<Capacity>& events, std::int32_t frames, RunPiece&& runPiece) {
    events.Prepare(frames);
    const int count = events.Count();
    int next = 0;
    std::int32_t start = 0;
    do {
        // A change point: it and every change within the minimum spacing
        // after it are applied together here.
        if (next < count && events[next].offset <= start) {
            const std::int32_t limit = start + kMinSpacing;
            while (next < count && events[next].offset < limit) ApplyParamEvent(effect, events[next++]);
        }
        const std::int32_t end = next < count ? events[next].offset : frames;
        runPiece(start, end - start);
        start = end;
    } while (start < frames);
}

}  // namespace zalt
