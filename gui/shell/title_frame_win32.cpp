/*
 * Draws the window's own frame from a table of images and paints the title bar behind the title
 * label. Create makes Label2 and every image listed in kImages, loads their pictures and connects
 * the five marks' clicks to the on* callbacks. Paint draws the three title pieces only after
 * LoadPictures and before EndDecor; outside that span it fills the bar with the button-face
 * colour. OnMouseMove turns a left-button drag in the title strip into the system's caption drag.
 */
#include "gui/shell/title_frame_win32.h"

#include "common/runtime/product.h"
#include "gui/resources/resource_ids.h"
#include "gui/shell/main_layout.h"
#include "gui/shell/program_resources_win32.h"
#include "gui/toolkit/cursors_win32.h"

namespace {

// number is both the index into images_ and the argument of ImageId; picture is a bitmap resource,
// or an icon for numbers 3 and 4.
struct ImageSpec {
    int number;
    int x, y, w, h;
    const char* hint;  // null for the frame's pieces, which take no clicks
    int picture;
};
// The bottom edge starts at 16 and is kFormWidth - 32 wide, so it ends at kFormWidth - 16, exactly
// between the two 16-pixel corner icons.
const ImageSpec kImages[] = {
    {7, 472, 6, 10, 16, "Close", VK_BMP_MARK_CLOSE},
    {8, 458, 6, 10, 16, "Minimize", VK_BMP_MARK_MINIMIZE},
    {9, 446, 6, 10, 16, "Help", VK_BMP_MARK_HELP},
    {10, 434, 5, 10, 16, "Logfile", VK_BMP_MARK_LOG},
    {11, 422, 5, 10, 16, "Info", VK_BMP_MARK_INFO},
    {1, 0, 24, 2, kFormHeight - 40, nullptr, VK_BMP_EDGE_LEFT},
    {2, kFormWidth - 3, 24, 2, kFormHeight - 35, nullptr, VK_BMP_EDGE_RIGHT},
    {3, 0, kFormHeight - 17, 16, 16, nullptr, VK_ICO_CORNER_LEFT},
    {4, kFormWidth - 17, kFormHeight - 17, 16, 16, nullptr, VK_ICO_CORNER_RIGHT},
    {5, 16, kFormHeight - 3, kFormWidth - 32, 2, nullptr, VK_BMP_EDGE_BOTTOM},
};

// The bar is 25 pixels high; the middle piece stretches between two 16-pixel end pieces, and the
// rightmost 50 pixels are left out of the drag area.
const RECT kTitleBar = {0, 0, kFormWidth, 25};
const RECT kTitleStretch = {16, 0, kFormWidth - 16, 25};
const RECT kDrag = {0, 0, kFormWidth - 50, 25};

}  // namespace

void TitleFrame::LoadPictures() {
    pieces_[0].Reset(LoadProgramBitmap(VK_BMP_TITLE_LEFT));
    pieces_[1].Reset(LoadProgramBitmap(VK_BMP_TITLE_MIDDLE));
    pieces_[2].Reset(LoadProgramBitmap(VK_BMP_TITLE_RIGHT));
    decorReady_ = true;
}

bool TitleFrame::Create(HWND form, tk::Hints& hints, HFONT titleFont) {
    // The title text, transparent over the title bar; the mouse goes to the window (drag).
    if (!label2_.Create(form, 10, 6, 250, 13, kWindowTitle, titleFont, RGB(255, 255, 255))) {
        return false;
    }
    SetWindowLongPtrA(label2_.hwnd(), GWLP_ID, kIdLabel2);
    // Painting the label's background with Paint lets the title text appear over the title pieces;
    // being mouse-transparent, the label passes clicks to the form and so to OnMouseMove.
    label2_.SetBackground([this](HDC hdc) { Paint(hdc); });
    label2_.SetMouseTransparent(true);

    // All windows are made in a first pass, so a failed creation returns before any picture is
    // loaded.
    for (const ImageSpec& spec : kImages) {
        tk::Image& image = images_[spec.number];
        if (!image.Create(form, spec.x, spec.y, spec.w, spec.h)) return false;
        SetWindowLongPtrA(image.hwnd(), GWLP_ID, ImageId(spec.number));
        if (spec.hint != nullptr) {
            hints.AddWindow(image.hwnd(), spec.hint);
            tk::SetWindowCursor(image.hwnd(), tk::kHandCursor);
        }
    }
    // Pictures: title-bar marks, edges (stretched) and corner icons.
    for (const ImageSpec& spec : kImages) {
        tk::Image& image = images_[spec.number];
        // Numbers 3 and 4 are the corner icons, loaded at 16 pixels; the bitmaps get true as their
        // second argument exactly when they are frame pieces without a hint.
        if (spec.number == 3 || spec.number == 4) {
            image.SetIcon(LoadProgramIcon(spec.picture, 16));
        } else {
            image.SetBitmap(LoadProgramBitmap(spec.picture), spec.hint == nullptr);
        }
    }
    // Each mark checks its callback, so an unset one makes a click do nothing.
    images_[7].onClick = [this] {
        if (onClose) onClose();
    };
    images_[8].onClick = [this] {
        if (onMinimise) onMinimise();
    };
    images_[9].onClick = [this] {
        if (onHelp) onHelp();
    };
    images_[10].onClick = [this] {
        if (onLog) onLog();
    };
    images_[11].onClick = [this] {
        if (onInfo) onInfo();
    };
    return true;
}

void TitleFrame::SetOutline(HWND form) {
    // After a successful SetWindowRgn the system owns the region, so it is deleted only when that
    // call fails.
    HRGN region = CreateRoundRectRgn(0, 0, kFormWidth, kFormHeight, 12, 12);
    if (region != nullptr && !SetWindowRgn(form, region, TRUE)) DeleteObject(region);
}

void TitleFrame::Paint(HDC hdc) {
    if (!decorReady_) {
        FillRect(hdc, &kTitleBar, GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    // Left 16 pixels, stretched middle from 16 to kFormWidth - 16, and the right piece over the
    // last 16 pixels.
    tk::DrawBitmap(hdc, pieces_[0].get(), RECT{0, 0, 16, 25}, true);
    tk::DrawBitmap(hdc, pieces_[1].get(), kTitleStretch, true);
    tk::DrawBitmap(hdc, pieces_[2].get(), RECT{kFormWidth - 16, 0, kFormWidth, 25}, true);
}

void TitleFrame::OnMouseMove(HWND form, WPARAM keys, int x, int y) {
    if ((keys & MK_LBUTTON) == 0) return;
    const POINT p = {x, y};
    if (!PtInRect(&kDrag, p)) return;
    // Capture is released first so that the system's move loop, started by the fake caption click,
    // receives the mouse.
    ReleaseCapture();
    SendMessageA(form, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void TitleFrame::ShowClosing() { label2_.SetText("Das Programm wird beendet"); }

// Called before ReleasePictures so that Paint falls back to the plain fill and no longer draws the
// pieces that are about to be freed.
void TitleFrame::EndDecor() { decorReady_ = false; }

void TitleFrame::ReleasePictures() {
    for (auto& piece : pieces_) piece.Reset();
}
