#include "editor/graphics.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/plugin_base.h"
#include "editor/raster/embedded_resources.h"
#include "editor/raster/raster_bitmap.h"

namespace zalt {

namespace {

BlitMode ModeOf(std::int32_t method) {
    switch (method) {
        case BlendCopy:
            return BlitMode::Copy;
        case BlendAdd:
            return BlitMode::Add;
        case BlendDodge:
            return BlitMode::Dodge;
        default:
            return BlitMode::Alpha;
    }
}

bool EqualsIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
        if (x == '\0') return true;
    }
}

// The PNG signature plus the smallest chunk header; anything shorter is not
// worth handing to the decoder.
constexpr std::size_t kMinPngBytes = 8;

}  // namespace

bool HasPngExtension(const char* fileName) {
    if (fileName == nullptr) return false;
    const char* dot = std::strrchr(fileName, '.');
    return dot != nullptr && EqualsIgnoringCase(dot + 1, "png");
}

Graphics::Graphics(PluginBase& plugin) : plugin_(plugin) {}

Graphics::~Graphics() {
    while (!controls_.empty()) controls_.pop_back();
    surface_.reset();
}

bool Graphics::PaintScreen(const PixelRect&) { return true; }

void Graphics::InvalidateRegion(const PixelRect& r) { PaintRegion(r); }

void* Graphics::CreateEditorWindow(void*) { return nullptr; }

void Graphics::DestroyEditorWindow() {}

void* Graphics::WindowHandle() const { return nullptr; }

std::unique_ptr<RasterBitmap> Graphics::LoadPlatformBitmap(int resourceId, const char* fileName) {
    if (!HasPngExtension(fileName)) return nullptr;
    const EmbeddedResource res = FindEmbeddedResource(resourceId, "PNG");
    if (res.data == nullptr || res.size < kMinPngBytes) return nullptr;
    return DecodePng(res.data, res.size);
}

void Graphics::ShowParamValue(int index, double value, bool normalised) {
    if (!normalised) {
        const PlugParam* param = plugin_.ParamAt(index);
        if (param == nullptr) return;
        value = param->ToNormalised(value);
    }
    for (const auto& c : controls_) {
        if (c->ParamIndex() == index) c->ApplyHostValue(value);
        const int aux = c->FindAuxBinding(index);
        if (aux >= 0) c->ApplyHostAuxValue(aux, value);
    }
}

void Graphics::CreateSurface() { surface_ = SurfaceBitmap::Create(width_, height_); }

void Graphics::ApplyHostValueAt(int controlIndex, double value) {
    if (controlIndex < 0 || controlIndex >= ControlCount()) return;
    controls_[static_cast<std::size_t>(controlIndex)]->ApplyHostValue(value);
}

Control* Graphics::AddControl(std::unique_ptr<Control> control) {
    Control* raw = control.get();
    if (raw) controls_.push_back(std::move(control));
    return raw;
}

Control* Graphics::AddBackground(std::unique_ptr<Control> control) {
    Control* raw = control.get();
    if (raw) controls_.insert(controls_.begin(), std::move(control));
    return raw;
}

BitmapStrip Graphics::LoadStrip(int resourceId, const char* fileName, int frameCount) {
    const RasterBitmap* bitmap = StripCache::Find(resourceId);
    if (bitmap == nullptr) {
        // Decoded without the cache lock; two editors racing here both decode
        // and the first entry wins.
        bitmap = StripCache::Add(resourceId, LoadPlatformBitmap(resourceId, fileName));
    }
    BitmapStrip strip;
    strip.frameCount = frameCount < 1 ? 1 : frameCount;
    strip.framesAcross = false;
    if (bitmap != nullptr) {
        strip.bitmap = bitmap;
        strip.width = bitmap->Width();
        strip.height = bitmap->Height();
    }
    return strip;
}

bool Graphics::BlitStrip(const BitmapStrip& strip, const PixelRect& dest, int sourceX, int sourceY,
                         const BlendSpec* blend) {
    const PixelRect c = dest.ClippedTo(paintRegion_);
    if (c.IsEmpty() || c.Width() <= 0 || c.Height() <= 0) return true;
    sourceX += c.left - dest.left;
    sourceY += c.top - dest.top;
    const BlendSpec spec = blend ? *blend : BlendSpec{};
    if (surface_ && strip.bitmap) {
        const RasterRect src{sourceX, sourceY, sourceX + c.Width(), sourceY + c.Height()};
        Blit(*surface_, *strip.bitmap, c.left, c.top, src, spec.weight, ModeOf(spec.method));
    }
    return true;
}

bool Graphics::BlitStripFrame(const BitmapStrip& strip, const PixelRect& dest, int frame, const BlendSpec& blend) {
    int sx = 0, sy = 0;
    const int n = strip.frameCount;
    if (n > 1 && frame > 1) {
        if (strip.framesAcross)
            sx = static_cast<int>(static_cast<double>(strip.width) * (frame - 1) / n + 0.5);
        else
            sy = static_cast<int>(static_cast<double>(strip.height) * (frame - 1) / n + 0.5);
    }
    return BlitStrip(strip, dest, sx, sy, &blend);
}

bool Graphics::PaintRegion(const PixelRect& r) {
    paintRegion_ = r;
    for (const auto& c : controls_) {
        if (!c->IsHidden() && r.Overlaps(c->Rect())) c->Paint(*this);
        c->MarkClean();
    }
    PaintScreen(r);
    return true;
}

bool Graphics::CollectDirtyRect(PixelRect& accumulator) {
    bool any = false;
    for (const auto& c : controls_) {
        if (c->NeedsRepaint()) {
            accumulator.UnionWith(c->Rect());
            any = true;
        }
    }
    return any;
}

bool Graphics::TimerTick() {
    PixelRect r;
    if (!CollectDirtyRect(r)) return false;
    InvalidateRegion(r);
    return true;
}

void Graphics::MarkAllDirty() {
    for (const auto& c : controls_) c->MarkDirty(false);
}

int Graphics::HitSearch(int x, int y) const {
    for (int i = ControlCount() - 1; i >= 0; --i) {
        const Control& c = *controls_[static_cast<std::size_t>(i)];
        if (!c.IsHidden() && !c.IsGreyed() && c.ContainsPoint(x, y)) return i;
    }
    return -1;
}

void Graphics::ClearCapture() {
    captureIndex_ = -1;
    lastX_ = -1;
    lastY_ = -1;
}

void Graphics::DispatchPress(int x, int y, const MouseMods& mods) {
    ClearCapture();
    const int hit = HitSearch(x, y);
    if (hit < 0) return;
    captureIndex_ = hit;
    lastX_ = x;
    lastY_ = y;
    Control& c = *controls_[static_cast<std::size_t>(hit)];
    const int param = c.ParamIndex();
    if (plugin_.BindingKind() == 1 && mods.right && param >= 0) {
        ClearCapture();
        plugin_.ShowHostParamMenu(param, x, y);
        return;
    }
    c.HandlePress(x, y, mods);
    if (param >= 0) plugin_.HostEditBegin(param);
}

void Graphics::DispatchDrag(int x, int y, const MouseMods& mods) {
    if (captureIndex_ < 0) return;
    // Differences in 64 bits: wild coordinates from a window system must not
    // overflow, and a step too large for an int is pinned rather than wrapped.
    const std::int64_t dx64 = static_cast<std::int64_t>(x) - lastX_;
    const std::int64_t dy64 = static_cast<std::int64_t>(y) - lastY_;
    if (dx64 == 0 && dy64 == 0) return;
    auto pin = [](std::int64_t v) {
        return static_cast<int>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
    };
    lastX_ = x;
    lastY_ = y;
    controls_[static_cast<std::size_t>(captureIndex_)]->HandleDrag(x, y, pin(dx64), pin(dy64), mods);
}

void Graphics::DispatchRelease(int x, int y, const MouseMods& mods) {
    const int target = captureIndex_ >= 0 ? captureIndex_ : HitSearch(x, y);
    ClearCapture();
    if (target < 0) return;
    Control& c = *controls_[static_cast<std::size_t>(target)];
    c.HandleRelease(x, y, mods);
    if (c.ParamIndex() >= 0) plugin_.HostEditEnd(c.ParamIndex());
}

bool Graphics::DispatchDoubleClick(int x, int y, const MouseMods& mods) {
    ClearCapture();
    const int hit = HitSearch(x, y);
    if (hit >= 0) controls_[static_cast<std::size_t>(hit)]->HandleDoubleClick(x, y, mods);
    return false;
}

void Graphics::DispatchWheel(int x, int y, const MouseMods& mods, int notches) {
    const int target = captureIndex_ >= 0 ? captureIndex_ : HitSearch(x, y);
    if (target >= 0) controls_[static_cast<std::size_t>(target)]->HandleWheel(x, y, mods, notches);
}

bool Graphics::DispatchKey(int x, int y, int keyCode) {
    const int target = captureIndex_ >= 0 ? captureIndex_ : HitSearch(x, y);
    // The background at position 0 never takes keys.
    if (target < 1) return false;
    return controls_[static_cast<std::size_t>(target)]->HandleKey(x, y, keyCode);
}

Control* Graphics::ControlAt(int index) {
    if (index < 0 || index >= ControlCount()) return nullptr;
    return controls_[static_cast<std::size_t>(index)].get();
}

const Control* Graphics::ControlAt(int index) const {
    if (index < 0 || index >= ControlCount()) return nullptr;
    return controls_[static_cast<std::size_t>(index)].get();
}

}  // namespace zalt
