// The faces the configuration program names resolve to fonts with their metrics: on Windows the
// faces themselves, under Wine the metric-compatible faces that tools/wine_fonts.sh maps.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Selects a font into a memory device context for as long as the object lives. The destructor
// restores the old object before deleting the font, because a font still selected into a context
// must not be deleted.
struct Selected {
    HDC dc;
    HFONT font;
    HGDIOBJ old;
    Selected(const char* face, int height) {
        dc = CreateCompatibleDC(nullptr);
        font = CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                           face);
        old = SelectObject(dc, font);
    }
    ~Selected() {
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
    }
    std::string Face() const {
        char face[LF_FACESIZE] = "";
        GetTextFaceA(dc, sizeof face, face);
        return face;
    }
    // The font file's own full name; empty for a bitmap font.
    std::string FullName() const {
        // Called with a null buffer, it returns the size needed, and 0 for a font without outline
        // metrics.
        UINT size = GetOutlineTextMetricsA(dc, 0, nullptr);
        if (!size) return "";
        std::vector<char> buffer(size);
        auto* metrics = reinterpret_cast<OUTLINETEXTMETRICA*>(buffer.data());
        if (!GetOutlineTextMetricsA(dc, size, metrics)) return "";
        // otmpFullName is stored as an offset from the start of the metrics block, not as a
        // pointer, so it is added to the buffer's address.
        return buffer.data() + reinterpret_cast<size_t>(metrics->otmpFullName);
    }
    TEXTMETRICA Metrics() const {
        TEXTMETRICA tm = {};
        GetTextMetricsA(dc, &tm);
        return tm;
    }
};

TEST(WindowFonts, EveryNamedFaceResolvesToItselfOrItsMetricTwin) {
    struct Row {
        const char* face;
        int height;
        const char* twin;  // the face under Wine
    } rows[] = {
        {"Arial", -11, "Liberation Sans"},
        {"Times New Roman", -11, "Liberation Serif"},
        {"Courier New", -12, "Liberation Mono"},
        {"Verdana", -11, "DejaVu Sans"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.face);
        Selected font(row.face, row.height);
        // The face asked for must be the face reported, whatever file provides it.
        EXPECT_EQ(font.Face(), row.face);
        std::string full = font.FullName();
        EXPECT_TRUE(full.find(row.face) != std::string::npos ||
                    full.find(row.twin) != std::string::npos)
            << full;
        // Only TrueType faces pass, so a bitmap substitute would fail.
        EXPECT_TRUE(font.Metrics().tmPitchAndFamily & TMPF_TRUETYPE);
    }
}

TEST(WindowFonts, MsSansSerifIsTheEightPointBitmapFont) {
    Selected font("MS Sans Serif", -11);
    EXPECT_EQ(font.Face(), "MS Sans Serif");
    TEXTMETRICA tm = font.Metrics();
    // 13 pixels high and 5 pixels average width are the figures of the eight-point bitmap face.
    EXPECT_EQ(tm.tmHeight, 13);
    EXPECT_EQ(tm.tmAveCharWidth, 5);
}

TEST(WindowFonts, CourierNewIsSevenPixelsAPlaceAtTwelve) {
    Selected font("Courier New", -12);
    TEXTMETRICA tm = font.Metrics();
    EXPECT_EQ(tm.tmHeight, 14);
    const char sample[] = "RevEve Domainname IPV6 Netzwerk Adapter ID";
    SIZE size = {};
    GetTextExtentPoint32A(font.dc, sample, sizeof sample - 1, &size);
    // The sample has 42 characters; sizeof counts the terminating NUL, hence the - 1. At 7 pixels
    // each, a fixed pitch gives 294.
    EXPECT_EQ(size.cx, 7 * static_cast<LONG>(sizeof sample - 1));
}

}  // namespace
