/*
 * Owns an editor's controls, its drawing surface and its art, and carries events, host values and
 * paint passes to the controls. Strips named at layout become ArtSlots, resolved through
 * StripCache for the current scale percent: the user's chosen size, else the host's scale, else
 * the system's. Painting converts layout rectangles to physical pixels, makes the lazy frames it
 * needs, and blits. The timer gathers dirty controls into one region and repaints it. Pointer
 * events pick a control by reverse hit search, capture it for drags and wrap its edits in host
 * gestures; keys drive focus, stepping and the readout's text field.
 */
#include "editor/graphics.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "editor/bitmap_strip.h"
#include "editor/readout_control.h"

#include "core/editor_model.h"
#include "core/param_view.h"
#include "core/plug_param.h"
#include "editor/raster/embedded_resources.h"
#include "editor/raster/raster_bitmap.h"

namespace zalt {

namespace {

// Unknown method codes fall through to alpha blending.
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

// ASCII-only case folding; the loop stops at the first difference or at the shared terminator.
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

// Scale in whole percent, limited to the range the art is made for; none
// (0) for a value that is not a positive number.
int PercentOf(double scale) {
    // Zero, negatives, NaN and infinities give 0; other scales are clamped first, so a scale
    // inside the limits such as 1.5 gives 150.
    if (!(scale > 0.0) || !std::isfinite(scale)) return 0;
    const double limited = std::fmin(Graphics::kMaxScale, std::fmax(Graphics::kMinScale, scale));
    return static_cast<int>(std::lround(limited * 100.0));
}

// Floor division for possibly negative numerators.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

std::string HiResFileName(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return name + "@2x";
    return name.substr(0, dot) + "@2x" + name.substr(dot);
}

}  // namespace

// Only the text after the last dot counts, in any letter case; a name without a dot is refused.
bool HasPngExtension(const char* fileName) {
    if (fileName == nullptr) return false;
    const char* dot = std::strrchr(fileName, '.');
    return dot != nullptr && EqualsIgnoringCase(dot + 1, "png");
}

Graphics::Graphics(EditorModel& model) : model_(model) {}

// Controls are popped from the back, so they are destroyed in reverse order of addition, before
// the surface is released.
Graphics::~Graphics() {
    while (!controls_.empty()) controls_.pop_back();
    surface_.reset();
}

bool Graphics::PaintScreen(const PixelRect&) { return true; }

// Without a window system, invalidating paints the region at once.
void Graphics::InvalidateRegion(const PixelRect& r) { PaintRegion(r); }

void* Graphics::CreateEditorWindow(void*) { return nullptr; }

void Graphics::DestroyEditorWindow() {}

void* Graphics::WindowHandle() const { return nullptr; }

std::unique_ptr<RasterBitmap> Graphics::LoadPlatformBitmap(int resourceId, const char* fileName) {
    // Only PNG file names are looked up among the embedded resources; data shorter than
    // kMinPngBytes is not decoded.
    if (!HasPngExtension(fileName)) return nullptr;
    const EmbeddedResource res = FindEmbeddedResource(resourceId, "PNG");
    if (res.data == nullptr || res.size < kMinPngBytes) return nullptr;
    return DecodePng(res.data, res.size);
}

bool Graphics::PlatformBitmapBytes(int resourceId, const char* fileName, const unsigned char*& data,
                                   std::size_t& size) {
    // Hands out pointers to the embedded bytes with no size check; the lazy filler keeps these
    // pointers for later frames.
    if (!HasPngExtension(fileName)) return false;
    const EmbeddedResource res = FindEmbeddedResource(resourceId, "PNG");
    if (res.data == nullptr) return false;
    data = res.data;
    size = res.size;
    return true;
}

bool Graphics::PlatformBitmapSize(int resourceId, const char* fileName, int& width, int& height) {
    if (!HasPngExtension(fileName)) return false;
    const EmbeddedResource res = FindEmbeddedResource(resourceId, "PNG");
    // Asks ReadPngSize for the dimensions rather than decoding the image.
    return res.data != nullptr && ReadPngSize(res.data, res.size, width, height);
}

double Graphics::SystemScale() const { return 1.0; }

// A size the user chose comes first, then the host's scale, then the system's, computed once and
// cached; an unusable system scale falls back to 100.
int Graphics::ScalePercent() const {
    if (chosenPercent_ != 0) return chosenPercent_;
    if (hostScalePercent_ != 0) return hostScalePercent_;
    if (systemScalePercent_ == 0) {
        const int p = PercentOf(SystemScale());
        systemScalePercent_ = p != 0 ? p : 100;
    }
    return systemScalePercent_;
}

int Graphics::ToPhysical(int layout) const {
    // Rounds half up: layout 7 at 150% is 1050 + 50 = 1100, floor-divided by 100, giving 11; floor
    // division keeps negative coordinates rounding the same way.
    return static_cast<int>(FloorDiv(static_cast<std::int64_t>(layout) * ScalePercent() + 50, 100));
}

PixelRect Graphics::ToPhysical(const PixelRect& r) const {
    if (r.IsEmpty()) return r;
    return PixelRect{ToPhysical(r.left), ToPhysical(r.top), ToPhysical(r.right), ToPhysical(r.bottom)};
}

int Graphics::ToLogical(int physical) const {
    // Floors: physical 11 at 150% gives 1100 / 150, so 7.
    return static_cast<int>(FloorDiv(static_cast<std::int64_t>(physical) * 100, ScalePercent()));
}

PixelRect Graphics::LogicalCover(const PixelRect& r) const {
    if (r.IsEmpty()) return r;
    const std::int64_t p = ScalePercent();
    // Right and bottom round up so the cover includes every partly covered layout pixel: 11 at
    // 150% gives 8.
    auto up = [p](int v) { return static_cast<int>(-FloorDiv(-static_cast<std::int64_t>(v) * 100, p)); };
    return PixelRect{ToLogical(r.left), ToLogical(r.top), up(r.right), up(r.bottom)};
}

void Graphics::SetScale(double scale) {
    // The percent in force before the change, so ScaleChanged can tell whether anything differs.
    const int before = ScalePercent();
    const int percent = PercentOf(scale);
    // Hosts hand the same scale over again at every opening; only a new one
    // (another screen) outweighs the size the user chose.
    if (percent != hostScalePercent_) chosenPercent_ = 0;
    hostScalePercent_ = percent;
    ScaleChanged(before);
}

EditorSizing Graphics::Sizing() const {
    // Sizing works between the percents of kMinScale and kMaxScale at this editor's layout size.
    return EditorSizing(width_, height_, PercentOf(kMinScale), PercentOf(kMaxScale));
}

bool Graphics::SizeLimits(EditorExtent& smallest, EditorExtent& largest) const {
    smallest = Sizing().Smallest();
    largest = Sizing().Largest();
    return true;
}

bool Graphics::ConstrainSize(EditorExtent& size) const {
    size = Sizing().Snap(size.width, size.height);
    return true;
}

bool Graphics::ResizeTo(EditorExtent size) {
    const int before = ScalePercent();
    const int percent = Sizing().PercentFitting(size.width, size.height);
    // Hosts also announce the size the editor has already: that is no choice.
    if (percent == before) return false;
    // A size the user picks overrides the host scale until the host hands over a different one.
    chosenPercent_ = percent;
    ScaleChanged(before);
    return true;
}

void Graphics::ScaleChanged(int before) {
    // Nothing to rebuild when the percent is unchanged or no surface is open; OpenSurface later
    // builds at whatever percent is then in force.
    if (ScalePercent() == before || !surface_) return;
    // The surface is rebuilt at the new physical size, then every slot is resolved again for the
    // new percent before the whole editor repaints.
    surface_ = SurfaceBitmap::Create(Width(), Height());
    ResolveAllArt();
    SurfaceResized();
    InvalidateRegion(PixelRect{0, 0, width_, height_});
}

void Graphics::OpenSurface() {
    // Opening twice keeps the existing surface.
    if (surface_) return;
    ForgetPointer();
    surface_ = SurfaceBitmap::Create(Width(), Height());
    ResolveAllArt();
    // Every control is flagged, so the next timer tick paints the whole surface.
    MarkAllDirty();
}

void Graphics::CloseSurface() {
    surface_.reset();
    ForgetPointer();
}

// A window that closed under the pointer never says it left: the next one
// must not open with the last one's readout.
void Graphics::ForgetPointer() {
    hoverIndex_ = -1;
    readoutLinger_ = 0;
    swallowRelease_ = false;
    overReadout_ = false;
    CancelField();
    if (readout_ != nullptr) readout_->Hide();
}

int Graphics::ResolvedArtCount() const {
    int n = 0;
    for (const ArtSlot& slot : art_) n += slot.bitmap != nullptr;
    return n;
}

const RasterBitmap* Graphics::ResolvedArt(int resourceId) const {
    for (const ArtSlot& slot : art_)
        if (slot.resourceId == resourceId) return slot.bitmap;
    return nullptr;
}

void Graphics::ResolveAllArt() {
    for (ArtSlot& slot : art_) {
        // Each slot is cleared before resolving, so it loads for the current percent instead of
        // keeping the old scale's bitmap.
        slot.bitmap = nullptr;
        Resolve(slot);
    }
}

// At 1x and 2x the art is the resource itself. Other scales resample the
// nearest larger set (the 2x art; from 1x only if this build lacks it), once
// per process: the resampled frames join the shared cache under their scale.
// Strips are entered frame by frame where their frames can be made alone.
const RasterBitmap* Graphics::LoadArt(const ArtSlot& slot, int scalePercent) {
    // Any editor's earlier load at this scale is reused.
    if (const RasterBitmap* cached = StripCache::Find(slot.resourceId, scalePercent)) return cached;
    if (scalePercent == 100 || scalePercent == 200) {
        const bool hiRes = scalePercent == 200;
        const std::string name = hiRes ? HiResFileName(slot.fileName) : slot.fileName;
        // The 2x art lives kHiResResourceOffset past the 1x id, under the @2x file name, but is
        // cached under the 1x id.
        const int id = hiRes ? kHiResResourceOffset + slot.resourceId : slot.resourceId;
        if (const RasterBitmap* lazy = LoadFrameByFrame(slot, scalePercent, id, name.c_str())) return lazy;
        // Strips that cannot be filled frame by frame are decoded whole; a failed load returns
        // whatever is cached, possibly null.
        return StripCache::Add(slot.resourceId, scalePercent, LoadPlatformBitmap(id, name.c_str()));
    }
    int basePercent = 200;
    // Other scales recurse to 200, then 100; each recursion caches its own result.
    const RasterBitmap* base = LoadArt(slot, 200);
    if (base == nullptr) {
        basePercent = 100;
        base = LoadArt(slot, 100);
    }
    if (base == nullptr) return nullptr;
    // The resampling ratio from the base: 150% from the 2x art is 0.75.
    const double ratio = static_cast<double>(scalePercent) / basePercent;
    const int frames = slot.frameCount;
    if (frames == 1) return StripCache::Add(slot.resourceId, scalePercent, ResampleFrames(*base, 1, ratio));
    int w = 0, h = 0;
    std::unique_ptr<MemoryBitmap> bitmap;
    // When no size can be computed the bitmap stays null, and AddLazy then enters nothing.
    if (ResampledSize(*base, frames, ratio, w, h)) bitmap = MemoryBitmap::Create(w, h);
    return StripCache::AddLazy(
        slot.resourceId, scalePercent, std::move(bitmap), frames, [base, frames, ratio](int frame, RasterBitmap& into) {
            // The base may be lazy itself, so its matching frame is made first; this nested call
            // relies on the recursive cache lock.
            StripCache::EnsureFrames(base, frame, frame);
            return ResampleFrameInto(*base, frames, ratio, frame, into) ? StripCache::Filled::Frame
                                                                        : StripCache::Filled::Failed;
        });
}

const RasterBitmap* Graphics::LoadFrameByFrame(const ArtSlot& slot, int scalePercent, int resourceId,
                                               const char* fileName) {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    // Only multi-frame strips whose bytes are embedded are tried frame by frame.
    if (slot.frameCount < 2 || !PlatformBitmapBytes(resourceId, fileName, data, size)) return nullptr;
    // Shared so the filler keeps the frame index alive for as long as the cache entry.
    auto index = std::make_shared<PngFrameIndex>();
    // An index whose frame count disagrees with the layout's is not used, and the caller falls
    // back to decoding the whole image.
    if (!ReadPngFrameIndex(data, size, *index) || index->frameCount != slot.frameCount) return nullptr;
    std::unique_ptr<MemoryBitmap> bitmap = MemoryBitmap::Create(index->width, index->height);
    if (!bitmap) return nullptr;
    return StripCache::AddLazy(slot.resourceId, scalePercent, std::move(bitmap), slot.frameCount,
                               [index, data, size](int frame, RasterBitmap& into) {
                                   if (DecodePngFrame(*index, frame, into)) return StripCache::Filled::Frame;
                                   // A damaged frame: the whole image through the ordinary decoder.
                                   const std::unique_ptr<MemoryBitmap> whole = DecodePng(data, size);
                                   // The whole image only helps if it matches the entry's size
                                   // exactly; then its pixels replace the entire entry and every
                                   // frame counts as filled.
                                   if (!whole || whole->Width() != into.Width() || whole->Height() != into.Height())
                                       return StripCache::Filled::Failed;
                                   std::memcpy(into.Pixels(), whole->Pixels(),
                                               whole->StrideBytes() * static_cast<std::size_t>(whole->Height()));
                                   return StripCache::Filled::All;
                               });
}

const RasterBitmap* Graphics::Resolve(ArtSlot& slot) {
    // A slot already resolved keeps its bitmap; ResolveAllArt clears the slots when the scale
    // changes.
    if (slot.bitmap == nullptr) slot.bitmap = LoadArt(slot, ScalePercent());
    return slot.bitmap;
}

const RasterBitmap* Graphics::ArtFor(const BitmapStrip& strip) {
    // Resource id 0 marks a strip with no art.
    if (strip.resourceId == 0) return nullptr;
    for (ArtSlot& slot : art_)
        if (slot.resourceId == strip.resourceId) return Resolve(slot);
    // A strip this editor did not load itself: adopt it (allocates once).
    art_.push_back(ArtSlot{strip.resourceId, strip.frameCount, std::string(), nullptr});
    return Resolve(art_.back());
}

void Graphics::ShowParamValue(int index, double value, bool normalised) {
    // Plain values are converted through the parameter; unknown indices are ignored.
    if (!normalised) {
        const PlugParam* param = model_.ParamAt(index);
        if (param == nullptr) return;
        value = param->ToNormalised(value);
    }
    // Each control bound to the index gets the value, and each control that shows it as an
    // auxiliary binding gets it too.
    for (const auto& c : controls_) {
        if (c->ParamIndex() == index) c->ApplyHostValue(value);
        const int aux = c->FindAuxBinding(index);
        if (aux >= 0) c->ApplyHostAuxValue(aux, value);
    }
}

void Graphics::ApplyHostValueAt(int controlIndex, double value) {
    if (controlIndex < 0 || controlIndex >= ControlCount()) return;
    controls_[static_cast<std::size_t>(controlIndex)]->ApplyHostValue(value);
}

Control* Graphics::AddControl(std::unique_ptr<Control> control) {
    Control* raw = control.get();
    // Null controls are not stored; later controls paint over earlier ones and win hit tests.
    if (raw) controls_.push_back(std::move(control));
    return raw;
}

Control* Graphics::AddBackground(std::unique_ptr<Control> control) {
    Control* raw = control.get();
    // Backgrounds go to the front of the list, so they paint first, beneath everything;
    // DispatchKey relies on position 0 being the background.
    if (raw) controls_.insert(controls_.begin(), std::move(control));
    return raw;
}

BitmapStrip Graphics::LoadStrip(int resourceId, const char* fileName, int frameCount) {
    BitmapStrip strip;
    strip.frameCount = frameCount < 1 ? 1 : frameCount;
    strip.framesAcross = false;
    int w = 0, h = 0;
    // Art another editor already decoded answers for its size too.
    if (const RasterBitmap* known = StripCache::Find(resourceId, 100)) {
        w = known->Width();
        h = known->Height();
    } else if (!PlatformBitmapSize(resourceId, fileName, w, h)) {
        // Size unknown: the strip stays 0 × 0 with resource id 0, so it paints nothing.
        return strip;
    }
    strip.resourceId = resourceId;
    strip.width = w;
    strip.height = h;
    // Each resource gets one slot; its art is resolved later, when it is first painted or the
    // surface opens.
    for (const ArtSlot& slot : art_)
        if (slot.resourceId == resourceId) return strip;
    art_.push_back(ArtSlot{resourceId, strip.frameCount, fileName, nullptr});
    return strip;
}

bool Graphics::BlitStrip(const BitmapStrip& strip, const PixelRect& dest, int sourceX, int sourceY,
                         const BlendSpec* blend) {
    // Clipped in layout pixels first, so controls outside the paint region cost nothing.
    const PixelRect c = dest.ClippedTo(paintRegion_);
    if (c.IsEmpty() || c.Width() <= 0 || c.Height() <= 0 || !surface_) return true;
    const RasterBitmap* art = ArtFor(strip);
    // Without resolvable art the strip paints nothing, but the call still reports success.
    if (art == nullptr) return true;
    // The same clip in physical pixels. The source point maps frame by frame:
    // resampled frames are whole physical pixels tall, so a frame's first row
    // stays a frame's first row at every scale.
    const PixelRect d = ToPhysical(dest);
    const PixelRect pc = d.ClippedTo(physicalPaintRegion_);
    if (pc.IsEmpty() || pc.Width() <= 0 || pc.Height() <= 0) return true;
    const int frames = strip.frameCount < 1 ? 1 : strip.frameCount;
    // Frame heights in both spaces: a 300-tall strip of 5 frames has 60-row frames, and if the art
    // is 450 physical rows, 90.
    const int frameHeight = strip.height / frames;
    const int physicalFrameHeight = art->Height() / frames;
    int sx = ToPhysical(sourceX), sy = ToPhysical(sourceY);
    // With 7-row frames at 150% and art frames of 10 rows, source 21 maps to frame 3 × 10 = 30,
    // where ToPhysical(21) alone would give 32.
    if (frameHeight > 0 && sourceY >= 0) {
        const int frame = sourceY / frameHeight;
        sy = frame * physicalFrameHeight + ToPhysical(sourceY - frame * frameHeight);
    }
    // Moved by how far the clip cut into the destination's top-left corner.
    sx += pc.left - d.left;
    sy += pc.top - d.top;
    if (frames > 1 && physicalFrameHeight > 0)
        StripCache::EnsureFrames(art, sy / physicalFrameHeight, (sy + pc.Height() - 1) / physicalFrameHeight);
    // No blend spec means alpha at full weight.
    const BlendSpec spec = blend ? *blend : BlendSpec{};
    const RasterRect src{sx, sy, sx + pc.Width(), sy + pc.Height()};
    Blit(*surface_, *art, pc.left, pc.top, src, spec.weight, ModeOf(spec.method));
    return true;
}

bool Graphics::BlitStripFrame(const BitmapStrip& strip, const PixelRect& dest, int frame, const BlendSpec& blend) {
    int sx = 0, sy = 0;
    const int n = strip.frameCount;
    // Frames count from 1; frame 1 and single-frame strips start at the origin. Frame 3 of a
    // 300-tall, 5-frame strip starts at row 300 × 2 / 5 = 120.
    if (n > 1 && frame > 1) {
        if (strip.framesAcross)
            sx = static_cast<int>(static_cast<double>(strip.width) * (frame - 1) / n + 0.5);
        else
            sy = static_cast<int>(static_cast<double>(strip.height) * (frame - 1) / n + 0.5);
    }
    return BlitStrip(strip, dest, sx, sy, &blend);
}

bool Graphics::PaintRegion(const PixelRect& r) {
    // Both forms of the region are kept for BlitStrip's clipping during this pass.
    paintRegion_ = r;
    physicalPaintRegion_ = ToPhysical(r);
    for (const auto& c : controls_) {
        if (!c->IsHidden() && r.Overlaps(c->Rect())) c->Paint(*this);
        // Every control is marked clean, including hidden ones and those outside the region.
        c->MarkClean();
    }
    // The focus mark is drawn after the controls, over them.
    if (FocusMarkShown() && r.Overlaps(FocusMarkRect(focusIndex_))) PaintFocusMark();
    // The focus mark's pending area is cleared only when this region covers all of it.
    if (focusDirtyPending_ && r.left <= focusDirty_.left && r.top <= focusDirty_.top && r.right >= focusDirty_.right &&
        r.bottom >= focusDirty_.bottom) {
        focusDirtyPending_ = false;
        focusDirty_ = PixelRect{};
    }
    // The screen receives the physical region once all drawing is done.
    PaintScreen(physicalPaintRegion_);
    return true;
}

// The accumulator grows by each dirty control's rectangle and any pending focus-mark area; false
// means nothing needs painting.
bool Graphics::CollectDirtyRect(PixelRect& accumulator) {
    bool any = false;
    if (focusDirtyPending_) {
        accumulator.UnionWith(focusDirty_);
        any = true;
    }
    for (const auto& c : controls_) {
        if (c->NeedsRepaint()) {
            accumulator.UnionWith(c->Rect());
            any = true;
        }
    }
    return any;
}

bool Graphics::ValueTextOf(const Control& c, char (&value)[32]) const {
    const PlugParam* param = c.ParamIndex() >= 0 ? model_.ParamAt(c.ParamIndex()) : nullptr;
    if (param == nullptr) return false;
    // The text hosts show for the control's normalised value; stepped
    // parameters by their nearest step, as the control shows them.
    double plain = param->PlainOf(c.Value());
    if (param->kind == ParamKind::Boolean || param->kind == ParamKind::Enumeration || param->kind == ParamKind::Integer)
        plain = std::round(plain);
    // The buffer holds a full readout line plus its terminator.
    static_assert(sizeof value > ReadoutControl::kMaxLine, "a readout line fits");
    param->ValueTextInto(plain, value, ReadoutControl::kMaxLine + 1);
    if (param->unitLabel[0] != '\0') {
        std::size_t n = std::strlen(value);
        const char* unit = param->unitLabel;
        // The unit follows a space and is cut off once the line would exceed kMaxLine characters.
        if (n + 1 < ReadoutControl::kMaxLine + 1) value[n++] = ' ';
        for (; n + 1 < ReadoutControl::kMaxLine + 1 && *unit != '\0'; ++unit) value[n++] = *unit;
        value[n] = '\0';
    }
    return true;
}

void Graphics::UpdateReadout() {
    // While a field is open the readout is left as the field set it.
    if (readout_ == nullptr || readout_->FieldOpen()) return;
    // The control in a drag, else the one under the pointer, else the one
    // with the focus mark.
    int source = -1;
    for (const int candidate : {captureIndex_, hoverIndex_, FocusMarkShown() ? focusIndex_ : -1}) {
        const Control* c = ControlAt(candidate);
        // A candidate counts only when it is bound to a parameter the model knows.
        if (c != nullptr && c->ParamIndex() >= 0 && model_.ParamAt(c->ParamIndex()) != nullptr) {
            source = candidate;
            break;
        }
    }
    if (source < 0) {
        // Held while the pointer rests on the glass, so it can be clicked.
        if (overReadout_ && readout_->Showing()) return;
        // Without a source the readout stays until kReadoutLingerTicks calls have passed since the
        // last one, counting down once per call.
        if (readoutLinger_ > 0 && --readoutLinger_ > 0) return;
        readout_->Hide();
        return;
    }
    // Each tick with a source restarts the linger countdown and refreshes the text.
    readoutLinger_ = kReadoutLingerTicks;
    readoutIndex_ = source;
    char value[32];
    ValueTextOf(*ControlAt(source), value);
    readout_->Show(model_.ParamAt(ControlAt(source)->ParamIndex())->name, value);
}

bool Graphics::TimerTick() {
    UpdateReadout();
    PixelRect r;
    // Nothing dirty means no repaint, and the false result tells the caller so.
    if (!CollectDirtyRect(r)) return false;
    InvalidateRegion(r);
    return true;
}

void Graphics::MarkAllDirty() {
    for (const auto& c : controls_) c->MarkDirty(false);
}

int Graphics::HitSearch(int x, int y) const {
    // Searched from the end, so the topmost, last-added control wins; hidden and greyed controls
    // never take a hit.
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
    // A press starts fresh: any earlier capture and pending release swallowing are dropped.
    ClearCapture();
    pointerX_ = x;
    pointerY_ = y;
    swallowRelease_ = false;
    TakeKeyboardFocus();
    // A click on the readout's glass while it names a control types its value.
    if (readout_ != nullptr && readout_->Showing() && readout_->Rect().Contains(x, y)) {
        // An open field is kept; otherwise the field opens for the control the readout last
        // showed.
        if (TextFieldOpen() || OpenTextField(readoutIndex_)) {
            swallowRelease_ = true;
            return;
        }
    }
    // A press anywhere else closes the field without applying it.
    CancelField();
    const int hit = HitSearch(x, y);
    if (hit < 0) return;
    // Focus follows the click but keeps the mark's current visibility.
    if (Focusable(hit)) FocusControl(hit, focusShown_);
    captureIndex_ = hit;
    lastX_ = x;
    lastY_ = y;
    Control& c = *controls_[static_cast<std::size_t>(hit)];
    const int param = c.ParamIndex();
    // A right press on a bound control opens the host's menu when the model's binding kind is 1.
    if (model_.BindingKind() == 1 && mods.right && param >= 0) {
        ClearCapture();
        // The host places its menu in the view's own (physical) pixels.
        model_.ShowHostParamMenu(param, ToPhysical(x), ToPhysical(y));
        // The menu took the press without a gesture: its release must not
        // end one the host never saw begin.
        swallowRelease_ = true;
        return;
    }
    // Control-click resets a control that supports it, wrapped in its own gesture begin and end.
    if (mods.control && !mods.right && param >= 0 && c.CanReset()) {
        ClearCapture();
        model_.HostEditBegin(param);
        c.ResetToDefault();
        model_.HostEditEnd(param);
        swallowRelease_ = true;
        return;
    }
    c.HandlePress(x, y, mods);
    // The gesture begun here ends in DispatchRelease, on the captured control.
    if (param >= 0) model_.HostEditBegin(param);
}

void Graphics::DispatchDrag(int x, int y, const MouseMods& mods) {
    if (captureIndex_ < 0) return;
    // Differences in 64 bits: wild coordinates from a window system must not
    // overflow, and a step too large for an int is pinned rather than wrapped.
    const std::int64_t dx64 = static_cast<std::int64_t>(x) - lastX_;
    const std::int64_t dy64 = static_cast<std::int64_t>(y) - lastY_;
    // No movement, no drag event.
    if (dx64 == 0 && dy64 == 0) return;
    auto pin = [](std::int64_t v) {
        return static_cast<int>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
    };
    lastX_ = x;
    lastY_ = y;
    controls_[static_cast<std::size_t>(captureIndex_)]->HandleDrag(x, y, pin(dx64), pin(dy64), mods);
}

void Graphics::DispatchRelease(int x, int y, const MouseMods& mods) {
    // What rests under the pointer now; outside the editor that is nothing.
    hoverIndex_ = HitSearch(x, y);
    // A press that already handled its own gesture swallows its release, so it reaches no control.
    if (swallowRelease_) {
        swallowRelease_ = false;
        ClearCapture();
        return;
    }
    // Without a capture, the release goes to whatever control lies under the pointer.
    const int target = captureIndex_ >= 0 ? captureIndex_ : hoverIndex_;
    ClearCapture();
    if (target < 0) return;
    Control& c = *controls_[static_cast<std::size_t>(target)];
    c.HandleRelease(x, y, mods);
    if (c.ParamIndex() >= 0) model_.HostEditEnd(c.ParamIndex());
}

bool Graphics::DispatchDoubleClick(int x, int y, const MouseMods& mods) {
    ClearCapture();
    swallowRelease_ = false;
    const int hit = HitSearch(x, y);
    if (hit < 0) return false;
    Control& c = *controls_[static_cast<std::size_t>(hit)];
    const int param = c.ParamIndex();
    // Unbound controls handle the double click without a host gesture.
    if (param < 0) {
        c.HandleDoubleClick(x, y, mods);
        return false;
    }
    model_.HostEditBegin(param);
    if (c.CanReset())
        c.ResetToDefault();
    else
        c.HandleDoubleClick(x, y, mods);
    model_.HostEditEnd(param);
    // The release that follows a double click is swallowed; every path returns false.
    swallowRelease_ = true;
    return false;
}

void Graphics::DispatchHover(int x, int y, const MouseMods&) {
    pointerX_ = x;
    pointerY_ = y;
    hoverIndex_ = HitSearch(x, y);
    overReadout_ = readout_ != nullptr && readout_->Rect().Contains(x, y);
}

void Graphics::DispatchLeave() {
    hoverIndex_ = -1;
    overReadout_ = false;
}

void Graphics::DispatchWheel(int x, int y, const MouseMods& mods, int notches) {
    // Wheel events go to the captured control during a drag, else to the one under the pointer.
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

bool Graphics::OnKey(const EditorKey& key) {
    if (!key.down) {
        // A key-up is taken only if it matches the last key-down the editor took, which is then
        // forgotten.
        if (takenKey_ == EditorKey::kNone || key.code != takenKey_) return false;
        takenKey_ = EditorKey::kNone;
        return true;
    }
    bool taken = false;
    // An open text field decides first: 1 means taken, 0 leaves the key to the host, and -1 passes
    // it on.
    const int field = FieldKey(key);
    if (field >= 0)
        taken = field > 0;
    else if (key.control || key.alt)
        taken = false;  // the host's shortcuts
    else if (key.code == EditorKey::kTab) {
        MoveFocus(key.shift);
        // Tab is taken only when some control ended up focused.
        taken = focusIndex_ >= 0;
    } else if (key.code == EditorKey::kEscape) {
        // Escape drops the focus and counts as taken only if the mark was visible; the mark's area
        // is dirtied before it is forgotten.
        taken = FocusMarkShown();
        DirtyFocusMark();
        focusIndex_ = -1;
        focusShown_ = false;
        ReleaseKeyboardFocus();
    } else if (focusIndex_ >= 0) {
        taken = FocusKey(key);
    } else {
        // Without focus, keys go to the control under the last known pointer position.
        taken = key.code != EditorKey::kNone && DispatchKey(pointerX_, pointerY_, key.code);
    }
    // Remembered so the matching key-up is taken too.
    if (taken) takenKey_ = key.code;
    return taken;
}

bool Graphics::TextFieldOpen() const { return readout_ != nullptr && readout_->FieldOpen(); }

bool Graphics::Focusable(int index) const {
    const Control* c = ControlAt(index);
    // Focusable means bound to a parameter the model knows, visible and not greyed.
    return c != nullptr && c->ParamIndex() >= 0 && !c->IsHidden() && !c->IsGreyed() &&
           model_.ParamAt(c->ParamIndex()) != nullptr;
}

bool Graphics::FocusControl(int index, bool showMark) {
    if (!Focusable(index)) return false;
    // The old mark's area and then the new one's are both marked for repaint.
    DirtyFocusMark();
    focusIndex_ = index;
    focusShown_ = showMark;
    DirtyFocusMark();
    return true;
}

PixelRect Graphics::FocusMarkRect(int index) const {
    const Control* c = ControlAt(index);
    if (c == nullptr) return PixelRect{};
    // The mark sits kFocusGap + 2 pixels outside the control, clipped to the editor's bounds.
    const int out = kFocusGap + 2;
    const PixelRect& r = c->Rect();
    return PixelRect{std::max(0, r.left - out), std::max(0, r.top - out), std::min(width_, r.right + out),
                     std::min(height_, r.bottom + out)};
}

void Graphics::DirtyFocusMark() {
    if (!FocusMarkShown()) return;
    focusDirty_.UnionWith(FocusMarkRect(focusIndex_));
    focusDirtyPending_ = true;
}

void Graphics::PaintFocusMark() {
    const int size = focusCorners_.FrameWidth();
    if (size <= 0) return;
    const PixelRect m = FocusMarkRect(focusIndex_);
    // The four frames of focusCorners_ go to the top-left, top-right, bottom-left and bottom-right
    // corners, in that order.
    const PixelRect corners[4] = {{m.left, m.top, m.left + size, m.top + size},
                                  {m.right - size, m.top, m.right, m.top + size},
                                  {m.left, m.bottom - size, m.left + size, m.bottom},
                                  {m.right - size, m.bottom - size, m.right, m.bottom}};
    const BlendSpec blend{BlendAlpha, 1.0f};
    for (int i = 0; i < 4; ++i) BlitStripFrame(focusCorners_, corners[i], i + 1, blend);
}

void Graphics::MoveFocus(bool backwards) {
    // The order to walk: the layout's, else every control in list order.
    const int count = focusOrder_.empty() ? ControlCount() : static_cast<int>(focusOrder_.size());
    const auto at = [&](int k) { return focusOrder_.empty() ? k : focusOrder_[static_cast<std::size_t>(k)]; };
    int position = -1;
    // When focusIndex_ appears more than once in the order, the last position counts.
    for (int k = 0; k < count; ++k)
        if (at(k) == focusIndex_) position = k;
    // A hidden mark comes back where the focus is; a first Tab starts at
    // either end.
    if (position >= 0 && !focusShown_ && Focusable(focusIndex_)) {
        FocusControl(focusIndex_, true);
        return;
    }
    for (int step = 1; step <= count; ++step) {
        // Walks the whole ring once. From no position, forward tries 0, 1, … and backward count −
        // 1, count − 2, …; from position 3 of 10, forward tries 4 … 9 and then 0 … 3, backward 2,
        // 1, 0, 9 … 3.
        int k = position < 0 ? (backwards ? count - step : step - 1)
                             : (position + (backwards ? count - step : step)) % count;
        if (Focusable(at(k))) {
            FocusControl(at(k), true);
            return;
        }
    }
}

void Graphics::EditAsGesture(Control& c, double normalised) {
    const int param = c.ParamIndex();
    // A keyboard or typed edit is one complete host gesture, and MarkDirty(true) reports the value
    // between its begin and end.
    model_.HostEditBegin(param);
    c.SetValue(normalised);
    c.MarkDirty(true);
    model_.HostEditEnd(param);
}

bool Graphics::FocusKey(const EditorKey& key) {
    Control& c = *controls_[static_cast<std::size_t>(focusIndex_)];
    if (!Focusable(focusIndex_)) return false;
    const PlugParam& param = *model_.ParamAt(c.ParamIndex());
    // Stepped parameters move one step (1 when the step is unset); continuous ones move by a share
    // of the range.
    const bool stepped = param.kind != ParamKind::Continuous;
    const double range = param.max - param.min;
    const double entry = param.step > 0.0 ? param.step : 1.0;
    // A NaN plain value starts from the parameter's default.
    const double plain = std::isnan(param.PlainOf(c.Value())) ? param.defaultValue : param.PlainOf(c.Value());
    double target = plain;
    switch (key.code) {
        case EditorKey::kUp:
        case EditorKey::kRight:
            // Continuous: 1% of the range, or 0.1% with shift; a range of 0 to 200 moves by 2 or
            // 0.2.
            target = plain + (stepped ? entry : range * (key.shift ? 0.001 : 0.01));
            break;
        case EditorKey::kDown:
        case EditorKey::kLeft:
            target = plain - (stepped ? entry : range * (key.shift ? 0.001 : 0.01));
            break;
        case EditorKey::kPageUp:
            target = plain + (stepped ? entry : range * 0.1);
            break;
        case EditorKey::kPageDown:
            target = plain - (stepped ? entry : range * 0.1);
            break;
        case EditorKey::kHome:
        case EditorKey::kDelete:
            target = param.defaultValue;
            break;
        case EditorKey::kSpace:
        case EditorKey::kEnter:
            // Space stays the host's (its transport) unless a switch or lamp
            // group visibly has the focus.
            if (key.code == EditorKey::kSpace && !(stepped && focusShown_)) return false;
            // Enter on a continuous parameter opens the text field instead.
            if (!stepped) return OpenTextField(focusIndex_);
            // The next entry, round to the first after the last.
            target = std::round(plain) + entry > param.max + 1e-9 ? param.min : std::round(plain) + entry;
            break;
        default:
            return false;
    }
    // The result is clamped into the parameter's range before it becomes a normalised gesture.
    target = std::fmin(param.max, std::fmax(param.min, target));
    EditAsGesture(c, param.ToNormalised(target));
    // A key used while the mark is hidden shows it.
    if (!focusShown_) FocusControl(focusIndex_, true);
    return true;
}

bool Graphics::OpenTextField(int index) {
    if (readout_ == nullptr || !Focusable(index)) return false;
    char value[32];
    ValueTextOf(*ControlAt(index), value);
    readout_->Show(model_.ParamAt(ControlAt(index)->ParamIndex())->name, value);
    // The field starts with the current value text; readoutIndex_ and fieldIndex_ both name the
    // control being edited.
    readout_->OpenField(value);
    readoutIndex_ = index;
    fieldIndex_ = index;
    return true;
}

void Graphics::CancelField() {
    if (!TextFieldOpen()) return;
    readout_->CloseField();
    fieldIndex_ = -1;
    // Closing the field keeps the readout up for the linger ticks.
    readoutLinger_ = kReadoutLingerTicks;
}

void Graphics::ApplyField() {
    Control* c = ControlAt(fieldIndex_);
    const PlugParam* param = c != nullptr && c->ParamIndex() >= 0 ? model_.ParamAt(c->ParamIndex()) : nullptr;
    double plain = 0.0;
    // Text the parameter cannot parse leaves the field open and marked refused.
    if (param == nullptr || !TextToPlain(*param, readout_->FieldText(), plain)) {
        readout_->MarkRefused();
        return;
    }
    EditAsGesture(*c, param->ToNormalised(plain));
    // After a successful edit the field closes, and the readout shows the new value as the
    // parameter formats it.
    CancelField();
    char value[32];
    ValueTextOf(*c, value);
    readout_->Show(param->name, value);
}

int Graphics::FieldKey(const EditorKey& key) {
    if (!TextFieldOpen()) return -1;
    switch (readout_->EditKey(key)) {
        case ReadoutControl::FieldKey::Apply:
            ApplyField();
            return 1;
        case ReadoutControl::FieldKey::Cancel:
            CancelField();
            return 1;
        case ReadoutControl::FieldKey::Edited:
            return 1;
        case ReadoutControl::FieldKey::NotUsed:
            break;
    }
    // Keys with control or alt go to the host while a field is open.
    if (key.control || key.alt) return 0;
    // Tab leaves the field for the next control; the field keeps every
    // other key, so none reaches a control or the host's transport.
    if (key.code == EditorKey::kTab) {
        CancelField();
        // Returning -1 lets OnKey go on to move the focus.
        return -1;
    }
    return 1;
}

}  // namespace zalt
