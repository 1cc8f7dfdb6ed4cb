#pragma once
#include <cstddef>
#include <cstdint>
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
// the module is unloaded. One lock guards the list; nothing holds it while
// decoding. Any thread; Add allocates.
class StripCache {
public:
    // The bitmap cached for the resource id at the scale (first entry
    // wins), or null.
    static const RasterBitmap* Find(int resourceId, int scalePercent = 100);
    // Appends an entry and answers the bitmap now found for the id and scale:
    // the one given, or an earlier entry's when another editor got there
    // first (the loser's bitmap is kept alive with its entry, as nothing
    // refers to it). A null bitmap is not cached, so a later load may try
    // again.
    static const RasterBitmap* Add(int resourceId, int scalePercent, std::unique_ptr<RasterBitmap> bitmap);
    // Number of entries for the id and scale; lets tests see that a
    // resource was decoded only once.
    static int EntryCount(int resourceId, int scalePercent = 100);
    // Entries and pixel bytes held over all ids and scales.
    static int TotalEntries();
    static std::size_t TotalBytes();
};

}  // namespace zalt
