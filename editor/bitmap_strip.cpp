#include "editor/bitmap_strip.h"

#include <mutex>
#include <utility>
#include <vector>

#include "editor/raster/raster_bitmap.h"

namespace zalt {

namespace {

struct CacheEntry {
    int resourceId;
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

const RasterBitmap* FindLocked(const CacheStore& store, int resourceId) {
    for (const CacheEntry& e : store.entries)
        if (e.resourceId == resourceId) return e.bitmap.get();
    return nullptr;
}

}  // namespace

const RasterBitmap* StripCache::Find(int resourceId) {
    CacheStore& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    return FindLocked(store, resourceId);
}

const RasterBitmap* StripCache::Add(int resourceId, std::unique_ptr<RasterBitmap> bitmap) {
    if (!bitmap) return Find(resourceId);
    CacheStore& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    store.entries.push_back(CacheEntry{resourceId, std::move(bitmap)});
    return FindLocked(store, resourceId);
}

int StripCache::EntryCount(int resourceId) {
    CacheStore& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    int n = 0;
    for (const CacheEntry& e : store.entries) n += e.resourceId == resourceId ? 1 : 0;
    return n;
}

}  // namespace zalt
