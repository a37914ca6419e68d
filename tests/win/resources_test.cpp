// The resources of vorlanek_project.exe, read from the built program as a data file: every
// picture the window loads is there with its size, the pieces of the frame join without seams,
// the hand's hot spot is its fingertip, and the version and manifest say what they should.
#include <windows.h>
// commctrl.h needs windows.h first.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/resources/resource_ids.h"

namespace {

// The program is built in the build folder, win_tests.exe in its "tests" folder.
std::string ProgramPath() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string dir(path, n < sizeof path ? n : 0);
    for (int up = 0; up < 2; ++up) {
        dir = dir.substr(0, dir.find_last_of('\\'));
        std::string candidate = dir + "\\vorlanek_project.exe";
        if (GetFileAttributesA(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) return candidate;
    }
    return "vorlanek_project.exe";
}

class ProgramResources : public ::testing::Test {
  protected:
    void SetUp() override {
        module = LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr) << ProgramPath() << " error " << GetLastError();
    }
    void TearDown() override {
        if (module) FreeLibrary(module);
    }
    HMODULE module = nullptr;
};

// A bitmap's pixels, top row first, as 0x00RRGGBB.
struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned> data;
    unsigned At(int x, int y) const { return data[y * width + x]; }
};

Pixels ReadBitmap(HBITMAP bmp) {
    Pixels p;
    BITMAP info;
    if (!GetObjectA(bmp, sizeof info, &info)) return p;
    p.width = info.bmWidth;
    p.height = info.bmHeight;
    p.data.resize(p.width * p.height);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = p.width;
    bi.bmiHeader.biHeight = -p.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, bmp, 0, p.height, p.data.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    for (unsigned& v : p.data) v &= 0xFFFFFF;
    return p;
}

Pixels LoadBitmapPixels(HMODULE module, int id) {
    HBITMAP bmp = static_cast<HBITMAP>(
        LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!bmp) return Pixels();
    Pixels p = ReadBitmap(bmp);
    DeleteObject(bmp);
    return p;
}

// An icon or cursor drawn onto a plain background, as the window draws it.
Pixels DrawOn(HICON icon, int size, unsigned background) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, size, size);
    HGDIOBJ old = SelectObject(dc, bmp);
    HBRUSH brush =
        CreateSolidBrush(RGB(background >> 16, (background >> 8) & 0xFF, background & 0xFF));
    RECT all = {0, 0, size, size};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    SelectObject(dc, old);
    Pixels p = ReadBitmap(bmp);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return p;
}

TEST_F(ProgramResources, EveryBitmapHasItsSize) {
    struct Row {
        int id, width, height;
    } rows[] = {
        {VK_BMP_TITLE_LEFT, 16, 25},
        {VK_BMP_TITLE_RIGHT, 16, 25},
        {VK_BMP_TITLE_MIDDLE, 35, 25},
        {VK_BMP_EDGE_LEFT, 2, 25},
        {VK_BMP_EDGE_RIGHT, 2, 25},
        {VK_BMP_EDGE_BOTTOM, 25, 2},
        {VK_BMP_MARK_CLOSE, 10, 16},
        {VK_BMP_MARK_MINIMIZE, 10, 16},
        {VK_BMP_MARK_HELP, 10, 16},
        {VK_BMP_MARK_LOG, 10, 16},
        {VK_BMP_MARK_INFO, 10, 16},
        {VK_BMP_LOGO, 316, 40},
        {VK_BMP_IMAGELIST, 16 * VK_IMAGELIST_COUNT, 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        Pixels p = LoadBitmapPixels(module, row.id);
        EXPECT_EQ(p.width, row.width);
        EXPECT_EQ(p.height, row.height);
    }
}

TEST_F(ProgramResources, IconsAndTheHandCursorLoadAtTheirSizes) {
    struct Row {
        const char* name;
        UINT type;
        int size;
    } rows[] = {
        {VK_ICO_PROGRAM, IMAGE_ICON, 16},
        {VK_ICO_PROGRAM, IMAGE_ICON, 32},
        {VK_ICO_PROGRAM, IMAGE_ICON, 48},
        {VK_ICO_TRAY, IMAGE_ICON, 16},
        {MAKEINTRESOURCEA(VK_ICO_INFO), IMAGE_ICON, 32},
        {MAKEINTRESOURCEA(VK_ICO_CORNER_LEFT), IMAGE_ICON, 16},
        {MAKEINTRESOURCEA(VK_ICO_CORNER_RIGHT), IMAGE_ICON, 16},
        {VK_CUR_HAND, IMAGE_CURSOR, 32},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(IS_INTRESOURCE(row.name) ? std::to_string(LOWORD(row.name))
                                              : std::string(row.name));
        SCOPED_TRACE(row.size);
        HICON icon = static_cast<HICON>(LoadImageA(module, row.name, row.type, 0, 0, 0));
        ASSERT_NE(icon, nullptr) << "error " << GetLastError();
        DestroyIcon(icon);
        icon = static_cast<HICON>(LoadImageA(module, row.name, row.type, row.size, row.size, 0));
        ASSERT_NE(icon, nullptr);
        ICONINFO info;
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP mask;
        GetObjectA(info.hbmMask, sizeof mask, &mask);
        EXPECT_EQ(mask.bmWidth, row.size);
        // A colour icon's mask is as high as the icon; the mask of a monochrome one holds both.
        EXPECT_EQ(info.hbmColor ? mask.bmHeight : mask.bmHeight / 2, row.size);
        if (info.hbmColor) DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

TEST_F(ProgramResources, TheHandPointsWithItsFingertipAtTheHotSpot) {
    HCURSOR hand = static_cast<HCURSOR>(LoadImageA(module, VK_CUR_HAND, IMAGE_CURSOR, 32, 32, 0));
    ASSERT_NE(hand, nullptr);
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(hand, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 10u);
    EXPECT_EQ(info.yHotspot, 10u);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // Drawn on two backgrounds: the hot spot is covered by the hand, the pixels above it are not.
    for (unsigned background : {0xFFFFFFu, 0x00FF00u}) {
        SCOPED_TRACE(background);
        Pixels p = DrawOn(hand, 32, background);
        EXPECT_NE(p.At(10, 10), background);
        EXPECT_EQ(p.At(10, 8), background);
        EXPECT_EQ(p.At(10, 9), background);
    }
    DestroyCursor(hand);
}

BOOL CALLBACK KeepFirstName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
    *reinterpret_cast<std::string*>(param) =
        IS_INTRESOURCE(name) ? std::to_string(LOWORD(name)) : std::string(name);
    return FALSE;
}

TEST_F(ProgramResources, ExplorerShowsTheProgramIcon) {
    // Explorer takes the first icon group of the file.
    std::string first;
    EnumResourceNamesA(module, RT_GROUP_ICON, KeepFirstName, reinterpret_cast<LONG_PTR>(&first));
    EXPECT_EQ(first, VK_ICO_PROGRAM);
}

TEST_F(ProgramResources, TitleBarPiecesAndMarksJoinWithoutSeams) {
    Pixels left = LoadBitmapPixels(module, VK_BMP_TITLE_LEFT);
    Pixels middle = LoadBitmapPixels(module, VK_BMP_TITLE_MIDDLE);
    Pixels right = LoadBitmapPixels(module, VK_BMP_TITLE_RIGHT);
    ASSERT_EQ(middle.height, 25);
    for (int y = 0; y < 25; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(left.At(15, y), middle.At(0, y));
        EXPECT_EQ(middle.At(34, y), middle.At(0, y));  // stretched sideways
        EXPECT_EQ(right.At(0, y), middle.At(0, y));
    }
    // The marks lie on the title bar; their edges are the bar's colour at their own rows.
    struct Row {
        int id, top;
    } marks[] = {{VK_BMP_MARK_CLOSE, 6},
                 {VK_BMP_MARK_MINIMIZE, 6},
                 {VK_BMP_MARK_HELP, 6},
                 {VK_BMP_MARK_LOG, 5},
                 {VK_BMP_MARK_INFO, 5}};
    for (const Row& mark : marks) {
        SCOPED_TRACE(mark.id);
        Pixels p = LoadBitmapPixels(module, mark.id);
        ASSERT_EQ(p.height, 16);
        for (int y = 0; y < 16; ++y) {
            SCOPED_TRACE(y);
            EXPECT_EQ(p.At(0, y), middle.At(0, mark.top + y));
            EXPECT_EQ(p.At(9, y), middle.At(0, mark.top + y));
        }
    }
}

TEST_F(ProgramResources, FrameEdgesAndCornersContinueTheTitleBar) {
    Pixels titleLeft = LoadBitmapPixels(module, VK_BMP_TITLE_LEFT);
    Pixels titleRight = LoadBitmapPixels(module, VK_BMP_TITLE_RIGHT);
    Pixels edgeLeft = LoadBitmapPixels(module, VK_BMP_EDGE_LEFT);
    Pixels edgeRight = LoadBitmapPixels(module, VK_BMP_EDGE_RIGHT);
    Pixels bottom = LoadBitmapPixels(module, VK_BMP_EDGE_BOTTOM);
    ASSERT_EQ(edgeLeft.width, 2);
    // The left edge starts on the title bar's last row, the right one three pixels from the
    // window's right side (its columns 13 and 14 of the right title piece).
    for (int x = 0; x < 2; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(edgeLeft.At(x, 0), titleLeft.At(x, 24));
        EXPECT_EQ(edgeLeft.At(x, 24), edgeLeft.At(x, 0));  // stretched downwards
        EXPECT_EQ(edgeRight.At(x, 0), titleRight.At(13 + x, 24));
    }
    // Corners on the window's face colour: the vertical lines in their outer two columns, the
    // bottom edge's two rows in their last two rows, and the face inside.
    const unsigned face = 0xD4D0C8;
    struct Row {
        int id;
        int lineX;  // first column of the vertical line
    } corners[] = {{VK_ICO_CORNER_LEFT, 0}, {VK_ICO_CORNER_RIGHT, 14}};
    for (const Row& row : corners) {
        SCOPED_TRACE(row.id);
        HICON icon =
            static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(row.id), IMAGE_ICON, 16, 16, 0));
        ASSERT_NE(icon, nullptr);
        Pixels p = DrawOn(icon, 16, face);
        DestroyIcon(icon);
        const Pixels& edge = row.lineX == 0 ? edgeLeft : edgeRight;
        for (int y = 0; y < 6; ++y) {
            SCOPED_TRACE(y);
            EXPECT_EQ(p.At(row.lineX, y), edge.At(0, 0));
            EXPECT_EQ(p.At(row.lineX + 1, y), edge.At(1, 0));
        }
        EXPECT_EQ(p.At(8, 14), bottom.At(0, 0));
        EXPECT_EQ(p.At(8, 15), bottom.At(0, 1));
        EXPECT_EQ(p.At(8, 6), face);
    }
}

TEST_F(ProgramResources, CornersFollowTheWindowsRoundedOutline) {
    // The window (491 x 362) gets a round-rectangle region with 12 x 12 corner ellipses; the
    // corner pictures lie at (0, H - 17) and (W - 17, H - 17). Every pixel of the region that
    // touches the outside is the frame's outer colour, so the frame runs round the corner.
    const int W = 491, H = 362;
    const unsigned face = 0xD4D0C8;
    HRGN region = CreateRoundRectRgn(0, 0, W, H, 12, 12);
    unsigned outerColour = LoadBitmapPixels(module, VK_BMP_EDGE_LEFT).At(0, 0);
    struct Row {
        int id, left;
    } corners[] = {{VK_ICO_CORNER_LEFT, 0}, {VK_ICO_CORNER_RIGHT, W - 17}};
    for (const Row& row : corners) {
        SCOPED_TRACE(row.id);
        HICON icon =
            static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(row.id), IMAGE_ICON, 16, 16, 0));
        ASSERT_NE(icon, nullptr);
        Pixels p = DrawOn(icon, 16, face);
        DestroyIcon(icon);
        int onOutline = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                int wx = row.left + x, wy = H - 17 + y;
                if (!PtInRegion(region, wx, wy)) continue;
                bool touches = !PtInRegion(region, wx - 1, wy) || !PtInRegion(region, wx + 1, wy) ||
                               !PtInRegion(region, wx, wy - 1) || !PtInRegion(region, wx, wy + 1);
                if (!touches) continue;
                SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
                EXPECT_EQ(p.At(x, y), outerColour);
                ++onOutline;
            }
        }
        EXPECT_GT(onOutline, 20);
    }
    DeleteObject(region);
}

TEST_F(ProgramResources, ImageListHoldsElevenImagesOnATransparentGround) {
    HIMAGELIST list =
        ImageList_LoadImageA(module, MAKEINTRESOURCEA(VK_BMP_IMAGELIST), VK_IMAGELIST_SIZE, 0,
                             VK_IMAGELIST_MASK, IMAGE_BITMAP, LR_CREATEDIBSECTION);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), VK_IMAGELIST_COUNT);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(list, &cx, &cy);
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    // Every picture leaves its top-left corner transparent and draws something.
    for (int i = 0; i < VK_IMAGELIST_COUNT; ++i) {
        SCOPED_TRACE(i);
        HICON icon = ImageList_GetIcon(list, i, ILD_TRANSPARENT);
        ASSERT_NE(icon, nullptr);
        Pixels p = DrawOn(icon, 16, 0x00FF00);
        DestroyIcon(icon);
        EXPECT_EQ(p.At(0, 0), 0x00FF00u);
        int drawn = 0;
        for (unsigned v : p.data) drawn += v != 0x00FF00u;
        EXPECT_GT(drawn, 5);
    }
    ImageList_Destroy(list);
}

TEST_F(ProgramResources, VersionIsOneZeroFour) {
    std::string path = ProgramPath();
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &len));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00040000u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00040000u);
    struct Row {
        const char *key, *value;
    } rows[] = {{"ProductName", "Vorlanek RevEve Updater"},
                {"ProductVersion", "1.0.4"},
                {"FileVersion", "1.0.4"},
                {"OriginalFilename", "vorlanek_project.exe"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        std::string query = std::string("\\StringFileInfo\\040704E4\\") + row.key;
        char* value = nullptr;
        ASSERT_TRUE(
            VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &len));
        EXPECT_STREQ(value, row.value);
    }
}

TEST_F(ProgramResources, ManifestAsksForAdministratorRights) {
    HRSRC res = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(res, nullptr);
    const char* data = static_cast<const char*>(LockResource(LoadResource(module, res)));
    std::string text(data, SizeofResource(module, res));
    EXPECT_NE(text.find("level=\"requireAdministrator\""), std::string::npos) << text;
    EXPECT_NE(text.find("uiAccess=\"false\""), std::string::npos);
    // The loader accepts it: a manifest it cannot read stops the program from starting.
    std::string path = ProgramPath();
    ACTCTXA context = {};
    context.cbSize = sizeof context;
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = path.c_str();
    context.lpResourceName = MAKEINTRESOURCEA(1);
    HANDLE handle = CreateActCtxA(&context);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    if (handle != INVALID_HANDLE_VALUE) ReleaseActCtx(handle);
}

}  // namespace
