// Frame-by-frame decoding of the editor's strips. The artwork generator
// compresses every frame of a strip on its own (a full flush of the deflate
// stream at each frame boundary, a frame's first row filtered without the
// row above) and records where each frame starts in a private "frIX" chunk,
// so one frame inflates without the frames before it. An editor then pays
// for the few frames it shows, not for the whole strip.
#include <zlib.h>

#include <cstring>
#include <vector>

#include "editor/raster/raster_bitmap.h"

namespace zalt {

namespace {

std::uint32_t Be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int kChannels = 4;  // 8-bit RGBA is all the generator writes

int PaethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Undoes one row's filter in place; `prior` is the unfiltered row above.
bool Unfilter(int filter, unsigned char* row, const unsigned char* prior, std::size_t n) {
    switch (filter) {
        case 0:
            return true;
        case 1:
            for (std::size_t i = kChannels; i < n; ++i)
                row[i] = static_cast<unsigned char>(row[i] + row[i - kChannels]);
            return true;
        case 2:
            for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<unsigned char>(row[i] + prior[i]);
            return true;
        case 3:
            for (std::size_t i = 0; i < n; ++i) {
                const int left = i >= kChannels ? row[i - kChannels] : 0;
                row[i] = static_cast<unsigned char>(row[i] + ((left + prior[i]) >> 1));
            }
            return true;
        case 4:
            for (std::size_t i = 0; i < n; ++i) {
                const int left = i >= kChannels ? row[i - kChannels] : 0;
                const int upLeft = i >= kChannels ? prior[i - kChannels] : 0;
                row[i] = static_cast<unsigned char>(row[i] + PaethPredictor(left, prior[i], upLeft));
            }
            return true;
        default:
            return false;
    }
}

}  // namespace

bool ReadPngFrameIndex(const void* bytes, std::size_t length, PngFrameIndex& index) {
    index = PngFrameIndex{};
    const auto* data = static_cast<const unsigned char*>(bytes);
    if (data == nullptr || length < 8 || std::memcmp(data, kSignature, 8) != 0) return false;
    bool header = false;
    std::size_t at = 8;
    while (length - at >= 12) {
        const std::uint32_t size = Be32(data + at);
        if (size > length - at - 12) return false;
        const unsigned char* type = data + at + 4;
        const unsigned char* body = data + at + 8;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            // 8-bit RGBA, standard compression and filters, not interlaced.
            if (size != 13 || body[8] != 8 || body[9] != 6 || body[10] != 0 || body[11] != 0 || body[12] != 0)
                return false;
            const std::uint32_t w = Be32(body), h = Be32(body + 4);
            if (w == 0 || h == 0 || w > static_cast<std::uint32_t>(kMaxBitmapSide) ||
                h > static_cast<std::uint32_t>(kMaxBitmapSide))
                return false;
            index.width = static_cast<int>(w);
            index.height = static_cast<int>(h);
            header = true;
        } else if (std::memcmp(type, "frIX", 4) == 0) {
            if (size < 4 || !index.offsets.empty()) return false;
            const std::uint32_t count = Be32(body);
            if (count == 0 || count > static_cast<std::uint32_t>(kMaxBitmapSide) || size != 4 + 4 * std::size_t{count})
                return false;
            for (std::uint32_t i = 0; i < count; ++i) index.offsets.push_back(Be32(body + 4 + 4 * i));
            index.frameCount = static_cast<int>(count);
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (index.stream != nullptr) return false;  // the frames' stream is one chunk
            index.stream = body;
            index.streamSize = size;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        at += 12 + std::size_t{size};
    }
    if (!header || index.frameCount == 0 || index.stream == nullptr || index.height % index.frameCount != 0) {
        index = PngFrameIndex{};
        return false;
    }
    // Offsets rise strictly, and each frame starts past the zlib header.
    std::uint32_t previous = 1;
    for (std::uint32_t offset : index.offsets) {
        if (offset <= previous || offset >= index.streamSize) {
            index = PngFrameIndex{};
            return false;
        }
        previous = offset;
    }
    return true;
}

bool DecodePngFrame(const PngFrameIndex& index, int frame, RasterBitmap& dest) {
    if (frame < 0 || frame >= index.frameCount || dest.Width() != index.width || dest.Height() != index.height)
        return false;
    const std::size_t rowBytes = std::size_t{static_cast<unsigned>(index.width)} * kChannels;
    const int frameHeight = index.height / index.frameCount;
    const std::size_t start = index.offsets[static_cast<std::size_t>(frame)];
    const std::size_t end =
        frame + 1 < index.frameCount ? index.offsets[static_cast<std::size_t>(frame) + 1] : index.streamSize;

    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;  // raw deflate: starts mid-stream
    z.next_in = const_cast<Bytef*>(index.stream + start);
    z.avail_in = static_cast<uInt>(end - start);
    std::vector<unsigned char> line(rowBytes + 1);
    std::vector<unsigned char> prior(rowBytes, 0);
    bool ok = true;
    for (int y = 0; ok && y < frameHeight; ++y) {
        z.next_out = line.data();
        z.avail_out = static_cast<uInt>(line.size());
        while (ok && z.avail_out > 0) {
            const int result = inflate(&z, Z_SYNC_FLUSH);
            // Z_BUF_ERROR: the frame's data ended early; Z_STREAM_END is
            // fine only on the image's last byte.
            ok = result == Z_OK || (result == Z_STREAM_END && z.avail_out == 0);
        }
        // The frame's first row cannot look at the previous frame's last one.
        if (!ok || (y == 0 && line[0] > 1) || !Unfilter(line[0], line.data() + 1, prior.data(), rowBytes)) {
            ok = false;
            break;
        }
        std::uint32_t* out = dest.Row(frame * frameHeight + y);
        const unsigned char* p = line.data() + 1;
        for (int x = 0; x < index.width; ++x, p += kChannels) out[x] = PackArgb(p[3], p[0], p[1], p[2]);
        std::memcpy(prior.data(), line.data() + 1, rowBytes);
    }
    inflateEnd(&z);
    return ok;
}

}  // namespace zalt
