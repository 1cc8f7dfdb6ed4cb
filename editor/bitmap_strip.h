#pragma once
#include <cstdint>
#include <memory>

namespace zalt {

class RasterBitmap;

// A decoded bitmap cut into equal frames. A small value: copying a strip
// copies the reference, never pixels. The bitmap belongs to the process-wide
// strip cache; a strip without a bitmap (the resource could not be loaded)
// is 0 × 0 and paints nothing.
struct BitmapStrip {
    const RasterBitmap* bitmap = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t frameCount = 1;
    bool framesAcross = false;  // false: frames stacked top to bottom

    // Size of one frame.
    std::int32_t FrameWidth() const { return framesAcross ? width / frameCount : width; }
    std::int32_t FrameHeight() const { return framesAcross ? height : height / frameCount; }
};

// The process-wide cache of decoded bitmaps, shared by every editor of every
// instance, so each resource is decoded once per process. Entries are only
// added; the bitmaps live until the module is unloaded. One lock guards the
// list; nothing holds it while decoding.
class StripCache {
public:
    // The bitmap cached for the resource id (first entry wins), or null.
    static const RasterBitmap* Find(int resourceId);
    // Appends an entry and answers the bitmap now found for the id: the one
    // given, or an earlier entry's when another editor got there first (the
    // loser's bitmap is kept alive with its entry, as nothing refers to it).
    // A null bitmap is not cached, so a later load may try again.
    static const RasterBitmap* Add(int resourceId, std::unique_ptr<RasterBitmap> bitmap);
    // Number of entries for the id; lets tests see that a resource was
    // decoded only once.
    static int EntryCount(int resourceId);
};

}  // namespace zalt
