#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace zalt {

class RasterBitmap;

// A bitmap resource cut into equal frames, in layout pixels (the 1x art's
// size). A small value that names its resource rather than holding pixels:
// the editor that paints it finds the art decoded for its current scale, so
// laying out an editor decodes nothing. A strip whose resource could not be
// found is 0 × 0 and paints nothing.
struct BitmapStrip {
    std::int32_t resourceId = 0;  // 0: no resource
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t frameCount = 1;
    bool framesAcross = false;  // false: frames stacked top to bottom

    // Size of one frame.
    std::int32_t FrameWidth() const { return framesAcross ? width / frameCount : width; }
    std::int32_t FrameHeight() const { return framesAcross ? height : height / frameCount; }
};

// The process-wide cache of decoded art, shared by every editor of every
// instance, so each resource is decoded (or resampled) once per process and
// scale. Scales are in percent: 100 is the 1x art, 200 the 2x art, others
// are resampled from them. Entries are only added; the bitmaps live until
// the module is unloaded.
//
// A strip whose frames can be made one at a time (a frame-indexed PNG, or
// frames resampled from another entry) is entered lazily: its bitmap starts
// transparent and each frame is filled the first time EnsureFrames asks for
// it, so an editor pays for the frames it shows. A frame once filled never
// changes.
//
// One recursive lock guards the list and the filling of frames (a resampled
// frame fills the frame it comes from first). Any thread; Add, AddLazy and a
// first EnsureFrames allocate.
class StripCache {
public:
    // What filling one frame did: that frame alone, every frame at once (a
    // fallback that decoded the whole image), or nothing usable.
    enum class Filled { Frame, All, Failed };
    using FrameFiller = std::function<Filled(int frame, RasterBitmap& into)>;

    // The bitmap cached for the resource id at the scale (first entry
    // wins), or null.
    static const RasterBitmap* Find(int resourceId, int scalePercent = 100);
    // Appends an entry and answers the bitmap now found for the id and scale:
    // the one given, or an earlier entry's when another editor got there
    // first (the loser's bitmap is kept alive with its entry, as nothing
    // refers to it). A null bitmap is not cached, so a later load may try
    // again.
    static const RasterBitmap* Add(int resourceId, int scalePercent, std::unique_ptr<RasterBitmap> bitmap);
    // The same for a strip of `frameCount` frames stacked top to bottom whose
    // frames `fill` makes on demand (it may keep pointers to other entries).
    static const RasterBitmap* AddLazy(int resourceId, int scalePercent, std::unique_ptr<RasterBitmap> bitmap,
                                       int frameCount, FrameFiller fill);
    // Fills frames first…last (0-based, clamped) of a cached bitmap that are
    // not filled yet. A frame that cannot be made stays transparent and is
    // not tried again. Nothing for a bitmap entered whole or not cached.
    static void EnsureFrames(const RasterBitmap* bitmap, int first, int last);
    // Number of entries for the id and scale; lets tests see that a
    // resource was decoded only once.
    static int EntryCount(int resourceId, int scalePercent = 100);
    // Frames filled so far in the first entry for the id and scale (its
    // frame count when it was entered whole; 0 when there is none).
    static int FilledFrames(int resourceId, int scalePercent = 100);
    // Entries and pixel bytes held over all ids and scales.
    static int TotalEntries();
    static std::size_t TotalBytes();
};

}  // namespace zalt
