// Holders of the drawing objects (GDI objects, memory device contexts, image lists), each
// released where its holder ends, and the few drawing helpers the windows share.
#pragma once

#include <windows.h>
// after windows.h
#include <commctrl.h>

namespace tk {

// Owns one GDI object (font, brush, pen, bitmap, region) and deletes it at the end.
template <class T>
class Gdi {
  public:
    Gdi() = default;
    explicit Gdi(T object) : object_(object) {}
    Gdi(const Gdi&) = delete;
    Gdi& operator=(const Gdi&) = delete;
    ~Gdi() { Reset(); }
    void Reset(T object = nullptr) {
        if (object_ != nullptr) DeleteObject(object_);
        object_ = object;
    }
    T get() const { return object_; }
    // Hands the object over (for example to SetWindowRgn, which then owns it).
    T Release() {
        T object = object_;
        object_ = nullptr;
        return object;
    }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    T object_ = nullptr;
};

// One WM_PAINT: BeginPaint at the start, EndPaint at the end.
class PaintScope {
  public:
    explicit PaintScope(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &paint_)) {
        GetClientRect(hwnd, &client_);
    }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    ~PaintScope() { EndPaint(hwnd_, &paint_); }
    HDC dc() const { return dc_; }
    const RECT& client() const { return client_; }

  private:
    HWND hwnd_;
    PAINTSTRUCT paint_;
    HDC dc_;
    RECT client_;
};

// A memory device context compatible with another, deleted at the end.
class MemoryDc {
  public:
    explicit MemoryDc(HDC compatibleWith) : dc_(CreateCompatibleDC(compatibleWith)) {}
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    ~MemoryDc() {
        if (dc_ != nullptr) DeleteDC(dc_);
    }
    HDC get() const { return dc_; }

  private:
    HDC dc_;
};

// Owns an image list and destroys it at the end.
class ImageList {
  public:
    ImageList() = default;
    ImageList(const ImageList&) = delete;
    ImageList& operator=(const ImageList&) = delete;
    ~ImageList() { Reset(); }
    void Reset(HIMAGELIST list = nullptr) {
        if (list_ != nullptr) ImageList_Destroy(list_);
        list_ = list;
    }
    HIMAGELIST get() const { return list_; }
    // Draws image number index at (x, y), as it is (no blending).
    void Draw(int index, HDC hdc, int x, int y) const {
        if (list_ != nullptr) ImageList_Draw(list_, index, hdc, x, y, ILD_NORMAL);
    }

  private:
    HIMAGELIST list_ = nullptr;
};

// A font by face name and character height in pixels (negative, as the platform takes it).
HFONT MakeFont(const char* face, int height, bool bold = false);

// Draws a bitmap into the rectangle to: stretched to it, or at its top-left corner as it is.
void DrawBitmap(HDC hdc, HBITMAP bitmap, const RECT& to, bool stretch);

}  // namespace tk
