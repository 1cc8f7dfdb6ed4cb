/*
 * Hosts the editor in a Win32 child window of the host's window: it registers the window class
 * while any editor window is open, turns window messages into the graphics core's dispatch calls,
 * copies the surface to the screen with GDI, and reads PNG bitmaps from the module's resources.
 * The window procedure finds its Win32Graphics through GWLP_USERDATA, stored during WM_CREATE from
 * the pointer passed to CreateWindowExA. Keys arrive both from window messages (OnWindowKey) and
 * from the host (OnKey); both consult keySources_ so that one keystroke acts once. A WM_KEYDOWN
 * whose WM_CHAR is queued is parked in pending_ and settled when the character arrives.
 */
#include "editor/win32_graphics.h"

#include <windows.h>

#include <atomic>

#include "editor/raster/raster_bitmap.h"

namespace zalt {

namespace {

// Touched only on the host's user-interface thread, which every editor
// window of the process shares.
int openWindowCount = 0;

// Atomic so that the handle stored by SetEditorResourceModule can be loaded on another thread
// without a data race.
std::atomic<void*> resourceModule{nullptr};

// PNG signature: anything shorter cannot be an image.
constexpr DWORD kMinPngBytes = 8;

// A "PNG" resource's bytes in the module, or none.
const void* ResourceBytes(HMODULE module, int resourceId, DWORD& size) {
    // The numeric ID goes through MAKEINTRESOURCEA, and only resources of the custom type "PNG"
    // are found.
    HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(resourceId), "PNG");
    if (info == nullptr) return nullptr;
    // `size` is written even when the function then answers null, so callers must check the
    // pointer, not the size.
    size = SizeofResource(module, info);
    if (size < kMinPngBytes) return nullptr;
    HGLOBAL loaded = LoadResource(module, info);
    // LockResource points into the loaded module image, so the bytes stay valid while the module
    // is loaded and are never freed.
    return loaded ? LockResource(loaded) : nullptr;
}

// Asking for the module that contains this function's own address yields the DLL this code lives
// in, not the host's executable; UNCHANGED_REFCOUNT means no FreeLibrary is owed. On failure the
// handle stays null.
HINSTANCE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ThisModule), &module);
    return module;
}

LRESULT CALLBACK EditorWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

void RegisterEditorClass(HINSTANCE instance) {
    WNDCLASSA wc{};
    // Without CS_DBLCLKS Windows sends no WM_LBUTTONDBLCLK, and the double-click case below would
    // never run.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &EditorWindowProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = nullptr;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // No brush: the editor paints every pixel itself and never erases.
    wc.hbrBackground = nullptr;
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = Win32Graphics::kWindowClassName;
    RegisterClassA(&wc);
}

// Pairs with the increment in CreateEditorWindow; once the last window is gone the class is
// unregistered, and the next open registers it again.
void WindowClosed(HINSTANCE instance) {
    if (--openWindowCount == 0) UnregisterClassA(Win32Graphics::kWindowClassName, instance);
}

// MK_ flags carry no Alt state, so Alt comes from GetKeyState's high bit. The middle button is not
// reported.
MouseMods ModsFrom(WPARAM wParam) {
    const WORD keys = LOWORD(wParam);
    MouseMods m;
    m.left = (keys & MK_LBUTTON) != 0;
    m.right = (keys & MK_RBUTTON) != 0;
    m.shift = (keys & MK_SHIFT) != 0;
    m.control = (keys & MK_CONTROL) != 0;
    m.alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    return m;
}

// The casts to short keep coordinates signed: with the mouse captured left of the window a low
// word of 0xFFF6 reads as -10, not 65526.
int PointerX(LPARAM lParam) { return static_cast<short>(LOWORD(lParam)); }
int PointerY(LPARAM lParam) { return static_cast<short>(HIWORD(lParam)); }

LRESULT CALLBACK EditorWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_CREATE arrives inside CreateWindowExA, before window_ is set, so the object is linked to
    // the window here.
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        auto* self = static_cast<Win32Graphics*>(create->lpCreateParams);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        // The tick interval is 1000 / FrameRate() ms; a frame rate of 25 gives 40 ms.
        SetTimer(hwnd, Win32Graphics::kTimerId, static_cast<UINT>(1000 / self->FrameRate()), nullptr);
        return 0;
    }
    auto* self = reinterpret_cast<Win32Graphics*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Before CreateWindowExA returns, the object does not know its window yet.
    if (self == nullptr || self->WindowHandle() != hwnd) return DefWindowProcA(hwnd, message, wParam, lParam);

    switch (message) {
        case WM_PAINT: {
            RECT u{};
            // GetUpdateRect is in physical pixels; LogicalCover turns it into layout units and the
            // clip keeps it inside the layout. FALSE asks for no erase.
            if (GetUpdateRect(hwnd, &u, FALSE))
                self->PaintRegion(self->LogicalCover(PixelRect{u.left, u.top, u.right, u.bottom})
                                      .ClippedTo(PixelRect{0, 0, self->LayoutWidth(), self->LayoutHeight()}));
            return 0;
        }
        case WM_TIMER:
            if (wParam == Win32Graphics::kTimerId) self->TimerTick();
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            // The press takes the keyboard focus (TakeKeyboardFocus).
            SetCapture(hwnd);
            self->DispatchPress(self->ToLogical(PointerX(lParam)), self->ToLogical(PointerY(lParam)), ModsFrom(wParam));
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            ReleaseCapture();
            self->DispatchRelease(self->ToLogical(PointerX(lParam)), self->ToLogical(PointerY(lParam)),
                                  ModsFrom(wParam));
            return 0;
        case WM_LBUTTONDBLCLK:
            // The window captures the mouse only when DispatchDoubleClick answers true.
            if (self->DispatchDoubleClick(self->ToLogical(PointerX(lParam)), self->ToLogical(PointerY(lParam)),
                                          ModsFrom(wParam)))
                SetCapture(hwnd);
            return 0;
        case WM_MOUSEMOVE:
            // Drags need the left or right button held with capture on this window; a move with
            // only the middle button held is neither a drag nor a hover.
            if ((wParam & (MK_LBUTTON | MK_RBUTTON)) != 0 && GetCapture() == hwnd) {
                self->DispatchDrag(self->ToLogical(PointerX(lParam)), self->ToLogical(PointerY(lParam)),
                                   ModsFrom(wParam));
            } else if ((wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0) {
                // Windows reports leaving only when asked, once per asking.
                if (!self->TrackingLeave()) {
                    TRACKMOUSEEVENT track{};
                    track.cbSize = sizeof track;
                    track.dwFlags = TME_LEAVE;
                    track.hwndTrack = hwnd;
                    // The flag is cleared on WM_MOUSELEAVE, so the next hover move asks again.
                    self->SetTrackingLeave(TrackMouseEvent(&track) != FALSE);
                }
                self->DispatchHover(self->ToLogical(PointerX(lParam)), self->ToLogical(PointerY(lParam)),
                                    ModsFrom(wParam));
            }
            return 0;
        case WM_MOUSELEAVE:
            self->SetTrackingLeave(false);
            self->DispatchLeave();
            return 0;
        case WM_MOUSEWHEEL: {
            // Wheel positions come in screen coordinates.
            RECT wr{};
            GetWindowRect(hwnd, &wr);
            // Subtracting the window's screen origin gives client coordinates, since this child
            // window has no border.
            self->DispatchWheel(self->ToLogical(PointerX(lParam) - wr.left), self->ToLogical(PointerY(lParam) - wr.top),
                                ModsFrom(wParam), Win32Graphics::WheelNotches(wParam));
            return 0;
        }
        case WM_KEYDOWN:
        case WM_KEYUP: {
            const bool down = message == WM_KEYDOWN;
            const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0, control = (GetKeyState(VK_CONTROL) & 0x8000) != 0,
                       alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
            const unsigned vk = static_cast<unsigned>(wParam);
            EditorKey key = Win32Graphics::KeyOf(vk, shift, control, alt, down);
            // Keys go to the control under the pointer.
            if (down) {
                POINT p{};
                GetCursorPos(&p);
                ScreenToClient(hwnd, &p);
                // Hovering at the current cursor position first makes the control under the
                // pointer current even if no WM_MOUSEMOVE came since the pointer last moved.
                self->DispatchHover(self->ToLogical(p.x), self->ToLogical(p.y), MouseMods{});
            }
            // Masking with 0x7FFF drops the high bit MapVirtualKeyA sets for dead keys; 0x20 to
            // 0x7E is then printable ASCII.
            const unsigned typed = MapVirtualKeyA(vk, MAPVK_VK_TO_CHAR) & 0x7FFFu;
            MSG next{};
            // A WM_CHAR is queued only when the host translated the message; PM_NOREMOVE leaves it
            // for WM_CHAR below to handle.
            if (down && !control && !alt && typed >= 0x20 && typed < 0x7F &&
                PeekMessageA(&next, hwnd, WM_CHAR, WM_CHAR, PM_NOREMOVE)) {
                // The host translated the key: its WM_CHAR, next in the
                // queue, says what it types, so it is handed over once.
                self->Pending() = Win32Graphics::PendingKey{true, wParam, lParam};
                return 0;
            }
            // KeyOf maps no punctuation keys; for example VK_OEM_MINUS on a US layout maps to '-',
            // which becomes the key here.
            if (key.code == EditorKey::kNone && typed >= 0x20 && typed < 0x7F) {
                // Punctuation, by the layout's unshifted character.
                key = Win32Graphics::CharacterKey(typed, shift, control, alt);
                key.down = down;
            }
            bool copy = false;
            // `copy` means the host already handed this key over, so the window swallows it rather
            // than acting twice or passing it on.
            if (self->OnWindowKey(key, copy) || copy) return 0;
            // Keys the editor does not use belong to the host (transport,
            // shortcuts): hand them to its top-level window.
            SendMessageA(GetAncestor(hwnd, GA_ROOT), message, wParam, lParam);
            return DefWindowProcA(hwnd, message, wParam, lParam);
        }
        case WM_CHAR: {
            const Win32Graphics::PendingKey pending = self->Pending();
            // Cleared before use, so a WM_CHAR without a parked key down goes to DefWindowProcA.
            self->Pending() = Win32Graphics::PendingKey{};
            if (!pending.waiting) return DefWindowProcA(hwnd, message, wParam, lParam);
            const EditorKey key = Win32Graphics::CharacterKey(
                static_cast<unsigned>(wParam), (GetKeyState(VK_SHIFT) & 0x8000) != 0,
                (GetKeyState(VK_CONTROL) & 0x8000) != 0, (GetKeyState(VK_MENU) & 0x8000) != 0);
            bool copy = false;
            if (self->OnWindowKey(key, copy) || copy) return 0;
            // The host gets the original WM_KEYDOWN, the message it would have received, rather
            // than the character.
            SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_KEYDOWN, pending.wParam, pending.lParam);
            return 0;
        }
        case WM_CLOSE:
            self->DestroyEditorWindow();
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // Key records are forgotten on focus loss so an old record cannot swallow a later key.
            if (message == WM_KILLFOCUS) self->ForgetKeys();
            self->OnFocus(message == WM_SETFOCUS);
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

void SetEditorResourceModule(void* moduleInstance) { resourceModule.store(moduleInstance); }
void* EditorResourceModule() { return resourceModule.load(); }

// A null handle falls back to the module containing this code.
Win32Graphics::Win32Graphics(EditorModel& model, void* moduleInstance)
    : Graphics(model), moduleInstance_(moduleInstance ? moduleInstance : ThisModule()) {}

Win32Graphics::~Win32Graphics() { DestroyEditorWindow(); }

int Win32Graphics::OpenWindowCount() { return openWindowCount; }

// Navigation keys return at once with no character; space, digits and letters set the character
// and then take their code from CodeOfCharacter, while other keys keep the default character.
EditorKey Win32Graphics::KeyOf(unsigned vk, bool shift, bool control, bool alt, bool down) {
    EditorKey key;
    key.down = down;
    key.shift = shift;
    key.control = control;
    key.alt = alt;
    switch (vk) {
        case VK_TAB:
            key.code = EditorKey::kTab;
            return key;
        case VK_RETURN:
            key.code = EditorKey::kEnter;
            return key;
        case VK_ESCAPE:
            key.code = EditorKey::kEscape;
            return key;
        case VK_BACK:
            key.code = EditorKey::kBackspace;
            return key;
        case VK_DELETE:
            key.code = EditorKey::kDelete;
            return key;
        case VK_HOME:
            key.code = EditorKey::kHome;
            return key;
        case VK_END:
            key.code = EditorKey::kEnd;
            return key;
        case VK_PRIOR:
            key.code = EditorKey::kPageUp;
            return key;
        case VK_NEXT:
            key.code = EditorKey::kPageDown;
            return key;
        case VK_UP:
            key.code = EditorKey::kUp;
            return key;
        case VK_DOWN:
            key.code = EditorKey::kDown;
            return key;
        case VK_LEFT:
            key.code = EditorKey::kLeft;
            return key;
        case VK_RIGHT:
            key.code = EditorKey::kRight;
            return key;
        case VK_SPACE:
            key.character = ' ';
            break;
        default:
            if (vk >= '0' && vk <= '9') key.character = vk;
            // Letter keys' virtual keys are the capitals.
            if (vk >= 'A' && vk <= 'Z') key.character = shift ? vk : vk - 'A' + 'a';
            break;
    }
    key.code = EditorKey::CodeOfCharacter(key.character);
    return key;
}

EditorKey Win32Graphics::CharacterKey(unsigned character, bool shift, bool control, bool alt) {
    EditorKey key;
    key.shift = shift;
    key.control = control;
    key.alt = alt;
    key.code = EditorKey::CodeOfCharacter(character);
    // An unrecognised character leaves both code and character at their defaults; `down` is never
    // set here.
    if (key.code != EditorKey::kNone) key.character = character;
    return key;
}

bool Win32Graphics::OnKey(const EditorKey& key) {
    bool answer = false;
    // When the window path already decided this key, its answer is returned and the key does not
    // act again.
    if (keySources_.IsCopy(key, KeySources::Path::kHost, answer)) return answer;
    answer = Graphics::OnKey(key);
    keySources_.Decided(key, KeySources::Path::kHost, answer);
    return answer;
}

bool Win32Graphics::OnWindowKey(const EditorKey& key, bool& copy) {
    bool answer = false;
    copy = keySources_.IsCopy(key, KeySources::Path::kWindow, answer);
    if (copy) return answer;
    // Keys with no code never reach Graphics::OnKey, but are still recorded as unused so a host
    // copy is matched.
    answer = key.code != EditorKey::kNone && Graphics::OnKey(key);
    keySources_.Decided(key, KeySources::Path::kWindow, answer);
    return answer;
}

void Win32Graphics::TakeKeyboardFocus() {
    HWND hwnd = static_cast<HWND>(window_);
    if (hwnd == nullptr) return;
    HWND current = GetFocus();
    // Returning early keeps focusBefore_ from being set to this window itself, which would make
    // release give focus back to the editor.
    if (current == hwnd) return;
    focusBefore_ = current;
    SetFocus(hwnd);
}

void Win32Graphics::ReleaseKeyboardFocus() {
    HWND hwnd = static_cast<HWND>(window_);
    if (hwnd == nullptr || GetFocus() != hwnd) return;
    HWND before = static_cast<HWND>(focusBefore_);
    focusBefore_ = nullptr;
    // The parent takes focus when the earlier window is gone or SetFocus fails by returning null.
    if (before == nullptr || !IsWindow(before) || SetFocus(before) == nullptr) SetFocus(GetParent(hwnd));
    keySources_.Forget();
}

int Win32Graphics::WheelNotches(std::uintptr_t wParam) {
    // C++ division truncates toward zero, so a short turn gives 0 notches.
    return static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA;
}

bool Win32Graphics::PaintScreen(const PixelRect& r) {
    HWND hwnd = static_cast<HWND>(window_);
    if (hwnd == nullptr) return true;
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even when nothing is copied, so the update region is always
    // validated.
    HDC dc = BeginPaint(hwnd, &ps);
    const SurfaceBitmap* surface = Surface();
    const PixelRect c = r.ClippedTo(PixelRect{0, 0, surface ? surface->Width() : 0, surface ? surface->Height() : 0});
    if (dc != nullptr && surface != nullptr && c.Width() > 0 && c.Height() > 0) {
        // The surface is a top-down 32-bit DIB already (B, G, R, A bytes).
        // Describing just the rows of the rectangle keeps the copy to the
        // update rectangle and sidesteps the bottom-up source origin rule.
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = surface->Width();
        // A negative height makes the source a top-down bitmap of just c.Height() rows starting at
        // Row(c.top); for c = (10, 20, 50, 60) it copies 40 rows from surface row 20, columns 10
        // to 49.
        bi.bmiHeader.biHeight = -c.Height();
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, c.left, c.top, static_cast<DWORD>(c.Width()), static_cast<DWORD>(c.Height()), c.left, 0,
                          0, static_cast<UINT>(c.Height()), surface->Row(c.top), &bi, DIB_RGB_COLORS);
    }
    EndPaint(hwnd, &ps);
    return true;
}

void Win32Graphics::InvalidateRegion(const PixelRect& layout) {
    HWND hwnd = static_cast<HWND>(window_);
    if (hwnd == nullptr) return;
    // ToPhysical turns layout units into device pixels; UpdateWindow then paints now instead of
    // waiting for the queue.
    const PixelRect r = ToPhysical(layout);
    const RECT rect{r.left, r.top, r.right, r.bottom};
    InvalidateRect(hwnd, &rect, FALSE);
    UpdateWindow(hwnd);
}

void* Win32Graphics::CreateEditorWindow(void* parent) {
    HINSTANCE instance = static_cast<HINSTANCE>(moduleInstance_);
    int x = 0, y = 0, w = Width(), h = Height();
    if (window_ != nullptr) {
        // Reopening in another parent keeps the window's offset and size.
        RECT parentRect{}, ownRect{};
        // The offset is the old window's screen position minus the new parent's, read before the
        // old window is destroyed.
        GetWindowRect(static_cast<HWND>(parent), &parentRect);
        GetWindowRect(static_cast<HWND>(window_), &ownRect);
        x = ownRect.left - parentRect.left;
        y = ownRect.top - parentRect.top;
        w = ownRect.right - ownRect.left;
        h = ownRect.bottom - ownRect.top;
        DestroyEditorWindow();
    }
    // The surface opens before the window exists, since WM_PAINT can arrive as soon as it does.
    OpenSurface();
    // Counted before creating; on failure WindowClosed undoes the count and may unregister the
    // class.
    if (openWindowCount++ == 0) RegisterEditorClass(instance);
    HWND hwnd = CreateWindowExA(0, kWindowClassName, kWindowTitle, WS_CHILD | WS_VISIBLE, x, y, w, h,
                                static_cast<HWND>(parent), nullptr, instance, this);
    if (hwnd == nullptr) {
        WindowClosed(instance);
        CloseSurface();
        return nullptr;
    }
    window_ = hwnd;
    // Focus, pending key and key records belong to the old window, so they start fresh.
    focusBefore_ = nullptr;
    pending_ = PendingKey{};
    keySources_.Forget();
    // A new window has shown nothing yet, so everything repaints.
    MarkAllDirty();
    return hwnd;
}

void Win32Graphics::DestroyEditorWindow() {
    if (window_ == nullptr) return;
    // The window is destroyed before the count drops, so the class is unregistered only once no
    // window uses it.
    DestroyWindow(static_cast<HWND>(window_));
    window_ = nullptr;
    WindowClosed(static_cast<HINSTANCE>(moduleInstance_));
    CloseSurface();
}

void Win32Graphics::SurfaceResized() {
    if (window_ == nullptr) return;
    // Only the size changes; position and z-order stay as they are.
    SetWindowPos(static_cast<HWND>(window_), nullptr, 0, 0, Width(), Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

double Win32Graphics::SystemScale() const {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    // LOGPIXELSX of 144 gives 1.5; with no screen DC or a zero reading the scale is 1.
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

bool Win32Graphics::PlatformBitmapSize(int resourceId, const char* fileName, int& width, int& height) {
    // Only PNG file names are read; ReadPngSize reads the size from the resource bytes without
    // decoding.
    if (!HasPngExtension(fileName)) return false;
    DWORD size = 0;
    const void* bytes = ResourceBytes(static_cast<HMODULE>(moduleInstance_), resourceId, size);
    return bytes != nullptr && ReadPngSize(bytes, size, width, height);
}

bool Win32Graphics::PlatformBitmapBytes(int resourceId, const char* fileName, const unsigned char*& data,
                                        std::size_t& size) {
    if (!HasPngExtension(fileName)) return false;
    DWORD length = 0;
    const void* bytes = ResourceBytes(static_cast<HMODULE>(moduleInstance_), resourceId, length);
    if (bytes == nullptr) return false;
    data = static_cast<const unsigned char*>(bytes);
    size = length;
    return true;
}

std::unique_ptr<RasterBitmap> Win32Graphics::LoadPlatformBitmap(int resourceId, const char* fileName) {
    if (!HasPngExtension(fileName)) return nullptr;
    DWORD size = 0;
    const void* bytes = ResourceBytes(static_cast<HMODULE>(moduleInstance_), resourceId, size);
    if (bytes == nullptr) return nullptr;
    // Decoded straight from the mapped image; resources need no freeing.
    return DecodePng(bytes, size);
}

}  // namespace zalt
