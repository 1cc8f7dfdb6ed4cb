#include "editor/bitmap_strip.h"

#include <mutex>
#include <utility>
#include <vector>

#include "editor/raster/raster_bitmap.h"

namespace zalt {

namespace {

struct CacheEntry {
    int resourceId;
    int scalePercent;
    std::unique_ptr<RasterBitmap> bitmap;
};

struct CacheStore {
    std::mutex lock;
    std::vector<CacheEntry> entries;
};

// Function-local so it exists before any effect constructor runs, and its
// destructor frees the bitmaps when the module is unloaded.
CacheStore& Store() {
    static CacheStore store;
    return store;
}

const RasterBitmap* FindLocked(const CacheStore& store, int resourceId, int scalePercent) {
    for (const CacheEntry& e : store.entries)
        if (e.resourceId == resourceId && e.scalePercent == scalePercent) return e.bitmap.get();
    return nullptr;
}

}  // namespace

const RasterBitmap* StripCache::Find(int resourceId, int scalePercent) {
    CacheStore& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    return FindLocked(store, resourceId, scalePercent);
}

const RasterBitmap* StripCache::Add(int resourceId, int scalePercent, std::unique_ptr<RasterBitmap> bitmap) {
    if (!bitmap) return Find(resourceId, scalePercent);
    CacheStore& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    store.entries.push_back(CacheEntry{resourceId, scalePercent, std::move(bitmap)});
    return FindLocked(store, resourceId, scalePercent);
}

int StripCache::EntryCount(int resourceId, int scalePercent) {
    CacheStore& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    int n = 0;
    for (const CacheEntry& e : store.entries) n += e.resourceId == resourceId && e.scalePercent == scalePercent;
    return n;
}

int StripCache::TotalEntries() {
    CacheStore& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    return static_cast<int>(store.entries.size());
}

std::size_t StripCache::TotalBytes() {
    CacheStore& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    std::size_t bytes = 0;
    for (const CacheEntry& e : store.entries)
        bytes += e.bitmap->StrideBytes() * static_cast<std::size_t>(e.bitmap->Height());
    return bytes;
}

}  // namespace zalt
