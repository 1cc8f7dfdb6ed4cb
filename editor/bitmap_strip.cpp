/*
 * Keeps every decoded bitmap of the process in one list, guarded by a single recursive lock and
 * looked up by resource id and scale. Add enters a finished bitmap. AddLazy enters a blank one
 * with a filler and per-frame flags, and EnsureFrames later calls that filler for each unfilled
 * frame in a range. Lookups return the first matching entry, so a duplicate added later is stored
 * but never returned.
 */
#include "editor/bitmap_strip.h"

#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "editor/raster/raster_bitmap.h"

namespace zalt {

namespace {

// One cached bitmap; filled and fill are set only for lazily entered strips.
struct CacheEntry {
    int resourceId;
    int scalePercent;
    std::unique_ptr<RasterBitmap> bitmap;
    int frameCount;
    std::vector<bool> filled;  // empty: entered whole
    StripCache::FrameFiller fill;

    // Counts the frames made so far; a bitmap entered whole reports frameCount, which Add sets to
    // 1.
    int FilledCount() const {
        if (filled.empty()) return frameCount;
        int n = 0;
        for (bool f : filled) n += f;
        return n;
    }
};

struct CacheStore {
    // Recursive because a filler runs under this lock and may call back into StripCache on the
    // same thread, as the resampling filler does with EnsureFrames.
    std::recursive_mutex lock;
    std::deque<CacheEntry> entries;  // fillers may add entries while one is filled
};

// Function-local so it exists before any effect constructor runs, and its
// destructor frees the bitmaps when the module is unloaded.
CacheStore& Store() {
    static CacheStore store;
    return store;
}

const CacheEntry* FindLocked(const CacheStore& store, int resourceId, int scalePercent) {
    for (const CacheEntry& e : store.entries)
        if (e.resourceId == resourceId && e.scalePercent == scalePercent) return &e;
    return nullptr;
}

const RasterBitmap* BitmapOf(const CacheEntry* e) { return e ? e->bitmap.get() : nullptr; }

}  // namespace

const RasterBitmap* StripCache::Find(int resourceId, int scalePercent) {
    CacheStore& store = Store();
    std::lock_guard<std::recursive_mutex> guard(store.lock);
    return BitmapOf(FindLocked(store, resourceId, scalePercent));
}

const RasterBitmap* StripCache::Add(int resourceId, int scalePercent, std::unique_ptr<RasterBitmap> bitmap) {
    // A null bitmap only reports what is already cached, leaving the id and scale free for a later
    // load.
    if (!bitmap) return Find(resourceId, scalePercent);
    CacheStore& store = Store();
    std::lock_guard<std::recursive_mutex> guard(store.lock);
    // Entered whole: one frame, no flags, no filler; the lookup after the push returns the
    // earliest match.
    store.entries.push_back(CacheEntry{resourceId, scalePercent, std::move(bitmap), 1, {}, nullptr});
    return BitmapOf(FindLocked(store, resourceId, scalePercent));
}

const RasterBitmap* StripCache::AddLazy(int resourceId, int scalePercent, std::unique_ptr<RasterBitmap> bitmap,
                                        int frameCount, FrameFiller fill) {
    // Without a bitmap, a frame or a filler there is nothing to fill later, so nothing is entered.
    if (!bitmap || frameCount < 1 || !fill) return Find(resourceId, scalePercent);
    CacheStore& store = Store();
    std::lock_guard<std::recursive_mutex> guard(store.lock);
    store.entries.push_back(CacheEntry{resourceId, scalePercent, std::move(bitmap), frameCount,
                                       std::vector<bool>(static_cast<std::size_t>(frameCount), false),
                                       std::move(fill)});
    return BitmapOf(FindLocked(store, resourceId, scalePercent));
}

void StripCache::EnsureFrames(const RasterBitmap* bitmap, int first, int last) {
    if (bitmap == nullptr) return;
    CacheStore& store = Store();
    std::lock_guard<std::recursive_mutex> guard(store.lock);
    for (CacheEntry& e : store.entries) {
        if (e.bitmap.get() != bitmap) continue;
        if (e.filled.empty()) return;
        // Clamped to the entry's frames: with 4 frames, first -2 and last 9 become 0 and 3.
        first = first < 0 ? 0 : first;
        last = last >= e.frameCount ? e.frameCount - 1 : last;
        for (int f = first; f <= last; ++f) {
            if (e.filled[static_cast<std::size_t>(f)]) continue;
            // A filler may push new entries; the deque keeps e valid, and this loop returns rather
            // than advancing the outer iteration afterwards.
            const Filled result = e.fill(f, *e.bitmap);
            if (result == Filled::All) {
                // One call produced the whole image, so every frame counts as filled.
                e.filled.assign(e.filled.size(), true);
                return;
            }
            e.filled[static_cast<std::size_t>(f)] = true;  // a failed frame stays transparent
        }
        return;
    }
}

int StripCache::EntryCount(int resourceId, int scalePercent) {
    CacheStore& store = Store();
    std::lock_guard<std::recursive_mutex> guard(store.lock);
    int n = 0;
    for (const CacheEntry& e : store.entries) n += e.resourceId == resourceId && e.scalePercent == scalePercent;
    return n;
}

int StripCache::FilledFrames(int resourceId, int scalePercent) {
    CacheStore& store = Store();
    std::lock_guard<std::recursive_mutex> guard(store.lock);
    const CacheEntry* e = FindLocked(store, resourceId, scalePercent);
    return e ? e->FilledCount() : 0;
}

int StripCache::TotalEntries() {
    CacheStore& store = Store();
    std::lock_guard<std::recursive_mutex> guard(store.lock);
    return static_cast<int>(store.entries.size());
}

std::size_t StripCache::TotalBytes() {
    CacheStore& store = Store();
    std::lock_guard<std::recursive_mutex> guard(store.lock);
    std::size_t bytes = 0;
    for (const CacheEntry& e : store.entries)
        bytes += e.bitmap->StrideBytes() * static_cast<std::size_t>(e.bitmap->Height());
    return bytes;
}

}  // namespace zalt
