// Images, transparency, blending, rectangles and the back buffer, checked on
// pixels read back from the kit.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit_fixture.h"

// A sheet whose every pixel tells where it came from: red = x, green = y.
static Uint32 coordinatePixel(int x, int y) { return 0xFF000080u | (Uint32(x) << 16) | (Uint32(y) << 8); }
// Drops the alpha byte so the value compares with KitTest::rgb; for (3, 5) it gives 0x030580. Blue
// is always 0x80, so no sheet pixel is ever black.
static unsigned coordinateRgb(int x, int y) { return coordinatePixel(x, y) & 0xFFFFFFu; }

using KitImages = KitTest;

TEST_F(KitImages, CutSheetFrameNIsItsRectangleOfTheSheet) {
    writePng("sheet.png", 60, 40, coordinatePixel);
    int table[6] = {0};
    // Cuts the 60 x 40 sheet into 6 frames, 3 across and 2 down, each 20 x 20, and writes their
    // handles into table.
    ASSERT_EQ(LoadDivGraphFromFile("sheet.png", 6, 3, 2, 20, 20, table, 0), 0);
    for (int n = 0; n < 6; n++) {
        // Clearing on each pass keeps the previous frame's pixels from meeting the black checks
        // below.
        ClearScreenToBackColor();
        EXPECT_EQ(DrawGraphAt(100, 50, table[n], 0), 0);
        readBack();
        // Frame n lies in column n % 3 and row n / 3; frame 4 is column 1, row 1, so its corners
        // are sheet (20, 20) and (39, 39).
        int sx = (n % 3) * 20, sy = (n / 3) * 20;
        EXPECT_EQ(rgb(100, 50), coordinateRgb(sx, sy)) << "frame " << n;
        EXPECT_EQ(rgb(119, 69), coordinateRgb(sx + 19, sy + 19)) << "frame " << n;
        // 0 is the black left by clearing; any sheet pixel would be nonzero.
        EXPECT_EQ(rgb(120, 50), 0u) << "frame " << n << " is wider than its cut";
        EXPECT_EQ(rgb(100, 70), 0u) << "frame " << n << " is taller than its cut";
    }
}

TEST_F(KitImages, SheetSmallerThanItsCutIsClipped) {
    // 50 x 30 cut as 3 x 2 frames of 20 x 20: the right column is 10 wide,
    // the bottom row 10 high.
    writePng("small.png", 50, 30, coordinatePixel);
    int table[6] = {0};
    ASSERT_EQ(LoadDivGraphFromFile("small.png", 6, 3, 2, 20, 20, table, 0), 0);
    // Frame 5 starts at sheet (40, 20), and only 10 x 10 of it lies inside the 50 x 30 sheet, so
    // it covers 200..209 by 100..109.
    DrawGraphAt(200, 100, table[5], 0);
    readBack();
    EXPECT_EQ(rgb(200, 100), coordinateRgb(40, 20));
    EXPECT_EQ(rgb(209, 109), coordinateRgb(49, 29));
    EXPECT_EQ(rgb(210, 100), 0u);
    EXPECT_EQ(rgb(200, 110), 0u);

    // A frame wholly outside a tiny sheet draws nothing.
    writePng("tiny.png", 15, 15, coordinatePixel);
    int tiny[4] = {0};
    // On a 15 x 15 sheet, frame 3 starts at (20, 20), past both edges, but the load must still
    // succeed.
    ASSERT_EQ(LoadDivGraphFromFile("tiny.png", 4, 2, 2, 20, 20, tiny, 0), 0);
    ClearScreenToBackColor();
    DrawGraphAt(300, 300, tiny[3], 0);
    readBack();
    // The checked square reaches 5 pixels beyond each side of a full 20 x 20 frame at (300, 300).
    for (int y = 295; y < 325; y++)
        for (int x = 295; x < 325; x++) ASSERT_EQ(rgb(x, y), 0u) << x << "," << y;
}

TEST_F(KitImages, MissingOrBrokenFilesFailAndNameTheFile) {
    {
        FILE* f = std::fopen("broken.png", "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a picture", f);
        std::fclose(f);
    }
    // One path that does not exist and one file that exists but cannot be decoded must fail in the
    // same way.
    for (const char* path : {"../img/none.png", "broken.png"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadGraphFromFile(path, 0), -1) << path;
        // Prefilled with 7, so a failed cut that wrote any handle shows up.
        int table[4] = {7, 7, 7, 7};
        EXPECT_EQ(LoadDivGraphFromFile(path, 4, 2, 2, 8, 8, table, 0), -1) << path;
        std::string err = testing::internal::GetCapturedStderr();
        for (int h : table) EXPECT_EQ(h, 7) << path << ": the table must keep what it held";
        EXPECT_NE(err.find(path), std::string::npos) << err;
    }
}

// A PNG cut short after its header loads (pixels are decoded later, off
// the start-up path) but draws nothing, and says so once.
TEST_F(KitImages, PngCutShortLoadsButDrawsNothing) {
    writePng("whole.png", 64, 64, coordinatePixel);
    std::vector<unsigned char> bytes = TempRunTree::readFile("whole.png");
    ASSERT_GT(bytes.size(), 80u);
    // With more than 80 bytes, half is above 40 bytes, past the 8-byte signature and the 25-byte
    // IHDR chunk, so the header still reads.
    bytes.resize(bytes.size() / 2);
    {
        FILE* f = std::fopen("cut.png", "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    testing::internal::CaptureStderr();
    int h = LoadGraphFromFile("cut.png", 0);
    ASSERT_GT(h, 0);
    EXPECT_NE(DrawGraphAt(10, 10, h, 0), 0);
    // Both the see-through and the opaque draw must fail.
    EXPECT_NE(DrawGraphAt(10, 10, h, 1), 0);
    std::string err = testing::internal::GetCapturedStderr();
    // Two failed draws must produce exactly one line, so the broken image is reported once, not
    // once per draw.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("cut.png"), std::string::npos) << err;
    readBack();
    // Every fourth pixel from 8 to 79 covers the 64 x 64 area drawn at (10, 10) plus a margin.
    for (int y = 8; y < 80; y += 4)
        for (int x = 8; x < 80; x += 4) ASSERT_EQ(rgb(x, y), 0u) << x << "," << y;
}

TEST_F(KitImages, HandlesThatNameNothingDrawNothing) {
    writePng("one.png", 4, 4, [](int, int) { return 0xFFFFFFFFu; });
    int good = LoadGraphFromFile("one.png", 0);
    ASSERT_GT(good, 0);
    // Zero, negative and far-out-of-range handles must all fail.
    for (int h : {0, -1, good + 1000}) {
        EXPECT_NE(DrawGraphAt(10, 10, h, 0), 0) << h;
    }
    readBack();
    for (int y = 8; y < 16; y++)
        for (int x = 8; x < 16; x++) ASSERT_EQ(rgb(x, y), 0u);
}

TEST_F(KitImages, BlackIsLeftOutOnlyWhenTransparencyIsAsked) {
    // Pixels: pure black, red, green with PNG alpha 0, near-black (1,1,1).
    writePng("keyed.png", 4, 1, [](int x, int) {
        const Uint32 px[4] = {0xFF000000u, 0xFFFF0000u, 0x0000FF00u, 0xFF010101u};
        return px[x];
    });
    int h = LoadGraphFromFile("keyed.png", 0);
    ASSERT_GT(h, 0);
    // The grey backing makes see-through pixels read 0x646464 (100 = 0x64), unlike black that was
    // drawn.
    int grey = MakeScreenColor(100, 100, 100);
    DrawRectangle(0, 0, 40, 40, grey, 1);
    // The last argument 1 asks for transparency; row 20 draws the same image with 0.
    DrawGraphAt(10, 10, h, 1);
    DrawGraphAt(10, 20, h, 0);
    readBack();
    EXPECT_EQ(rgb(10, 10), 0x646464u) << "black is see-through";
    EXPECT_EQ(rgb(11, 10), 0xFF0000u);
    EXPECT_EQ(rgb(12, 10), 0x646464u) << "PNG alpha is honoured";
    EXPECT_EQ(rgb(13, 10), 0x010101u) << "only pure black is see-through";
    EXPECT_EQ(rgb(10, 20), 0x000000u) << "opaque draw keeps black";
    EXPECT_EQ(rgb(11, 20), 0xFF0000u);
    EXPECT_EQ(rgb(12, 20), 0x00FF00u) << "opaque draw ignores alpha";
}

// PNGs as other tools write them: colour-space chunks, a palette with tRNS,
// 16-bit samples. Each holds the same three pixels as stored.
enum StoredExtra { NoChunk, Gamma1, GammaThird, SrgbChunk, ChrmAndGamma };

struct StoredPngCase {
    const char* name;
    int colourType;  // PNG_COLOR_TYPE_RGB or PNG_COLOR_TYPE_PALETTE
    int bitDepth;
    StoredExtra extra;
};

// Near-black (a gamma of 1/3 makes it black), a wall colour, a bright one.
constexpr Uint8 StoredRgb[3][3] = {{1, 1, 1}, {62, 56, 82}, {200, 30, 90}};

static void addStoredChunks(png_structp png, png_infop info, StoredExtra extra) {
    // libpng fixed-point gamma is scaled by 100000, so 100000 is 1.0 and 33333 about 1/3.
    if (extra == Gamma1 || extra == ChrmAndGamma) png_set_gAMA_fixed(png, info, 100000);
    if (extra == GammaThird) png_set_gAMA_fixed(png, info, 33333);
    if (extra == SrgbChunk) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    if (extra == ChrmAndGamma)
        png_set_cHRM_fixed(png, info, 31270, 32900, 64000, 33000, 21000, 71000, 15000, 6000);
}

// In the palette the third pixel is see-through by tRNS; 16-bit samples
// carry a low byte of 0xFF, which only taking the high byte ignores.
static bool writeStoredPng(const StoredPngCase& c) {
    // Sized for three 16-bit RGB pixels of 6 bytes each; 8-bit RGB uses the first 9 bytes and a
    // palette row the first 3.
    png_byte row[3 * 6];
    png_color palette[3];
    const png_byte paletteAlpha[3] = {255, 255, 0};
    for (int i = 0; i < 3; i++) {
        palette[i] = png_color{StoredRgb[i][0], StoredRgb[i][1], StoredRgb[i][2]};
        for (int k = 0; k < 3; k++) {
            if (c.bitDepth == 16) {
                // PNG samples are big-endian, so the stored value is the high byte; a loader
                // taking the high byte gets StoredRgb back.
                row[6 * i + 2 * k] = StoredRgb[i][k];
                row[6 * i + 2 * k + 1] = 0xFF;
            } else {
                row[3 * i + k] = StoredRgb[i][k];
            }
        }
        // For a palette row, bytes 0..2 end as indices 0, 1, 2: each index is written after the
        // RGB bytes at that position.
        if (c.colourType == PNG_COLOR_TYPE_PALETTE) row[i] = static_cast<png_byte>(i);
    }
    FILE* f = std::fopen(c.name, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by longjmp back to this setjmp; the branch then frees both structs and
    // closes the file.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, 3, 1, c.bitDepth, c.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette, 3);
        // Alpha 255, 255, 0 makes only palette entry 2 see-through.
        png_set_tRNS(png, info, paletteAlpha, 3, nullptr);
    }
    addStoredChunks(png, info, c.extra);
    png_write_info(png, info);
    png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // A failed flush on close counts as a failed write.
    return std::fclose(f) == 0;
}

TEST_F(KitImages, PixelsDrawAsStoredWhateverColourSpaceThePngNames) {
    const StoredPngCase cases[] = {
        {"gamma1.png", PNG_COLOR_TYPE_RGB, 8, Gamma1},
        {"gamma3.png", PNG_COLOR_TYPE_RGB, 8, GammaThird},
        {"srgb.png", PNG_COLOR_TYPE_RGB, 8, SrgbChunk},
        {"chrm.png", PNG_COLOR_TYPE_RGB, 8, ChrmAndGamma},
        {"palette.png", PNG_COLOR_TYPE_PALETTE, 8, NoChunk},
        {"deep.png", PNG_COLOR_TYPE_RGB, 16, NoChunk},
    };
    const int grey = MakeScreenColor(100, 100, 100);
    for (const StoredPngCase& c : cases) {
        ASSERT_TRUE(writeStoredPng(c)) << c.name;
        int h = LoadGraphFromFile(c.name, 0);
        ASSERT_GT(h, 0) << c.name;
        ClearScreenToBackColor();
        DrawRectangle(0, 0, 40, 40, grey, 1);
        DrawGraphAt(10, 10, h, 1);
        DrawGraphAt(10, 20, h, 0);
        readBack();
        for (int i = 0; i < 3; i++) {
            // Pixel 1, {62, 56, 82}, packs to 0x3E3852.
            const unsigned stored = unsigned(StoredRgb[i][0]) << 16 | unsigned(StoredRgb[i][1]) << 8 | StoredRgb[i][2];
            // Only the palette's third entry is see-through; pixel 0, {1, 1, 1}, is near-black and
            // must stay in every case.
            const bool leftOut = c.colourType == PNG_COLOR_TYPE_PALETTE && i == 2;
            EXPECT_EQ(rgb(10 + i, 10), leftOut ? 0x646464u : stored) << c.name << " see-through, pixel " << i;
            EXPECT_EQ(rgb(10 + i, 20), stored) << c.name << " opaque, pixel " << i;
        }
    }
}

TEST_F(KitImages, AlphaBlendDrawsAtTheGivenOpacityUntilReset) {
    writePng("red.png", 2, 2, [](int, int) { return 0xFFFF0000u; });
    int h = LoadGraphFromFile("red.png", 0);
    ASSERT_GT(h, 0);
    DrawRectangle(0, 0, 100, 20, MakeScreenColor(0, 0, 255), 1);
    // At opacity 128 of 255, red over blue gives about 128 red and 127 blue; the checks allow 2
    // either way for rounding.
    ChangeBlendMode(BlendAlpha, 128);
    DrawGraphAt(10, 10, h, 1);
    DrawGraphAt(20, 10, h, 0);
    ChangeBlendMode(BlendNone, 0);
    // After reset, the same image draws at full red.
    DrawGraphAt(30, 10, h, 1);
    readBack();
    for (int x : {10, 20}) {
        unsigned p = rgb(x, 10);
        int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xFF), b = static_cast<int>(p & 0xFF);
        EXPECT_LE(std::abs(r - 128), 2) << x;
        EXPECT_EQ(g, 0) << x;
        EXPECT_LE(std::abs(b - 127), 2) << x;
    }
    EXPECT_EQ(rgb(30, 10), 0xFF0000u);
}

TEST_F(KitImages, RectangleOutlineStopsShortOfTheSecondCorner) {
    int cyan = MakeScreenColor(0, 255, 255);
    // Corners (10, 20) and (16, 25) must cover only x 10..15 and y 20..24; the outline lights just
    // the edge of that area.
    DrawRectangle(10, 20, 16, 25, cyan, 0);
    // The filled copy, 30 pixels to the right, must end at the same exclusive corner.
    DrawRectangle(40, 20, 46, 25, cyan, 1);
    readBack();
    for (int y = 18; y <= 26; y++) {
        for (int x = 8; x <= 18; x++) {
            bool inside = x >= 10 && x <= 15 && y >= 20 && y <= 24;
            bool border = inside && (x == 10 || x == 15 || y == 20 || y == 24);
            EXPECT_EQ(rgb(x, y), border ? 0x00FFFFu : 0u) << "outline " << x << "," << y;
            EXPECT_EQ(rgb(x + 30, y), inside ? 0x00FFFFu : 0u) << "filled " << x + 30 << "," << y;
        }
    }
}

TEST_F(KitImages, ClearingFillsBlackAndPresentingStartsAFreshBuffer) {
    DrawRectangle(0, 0, 640, 480, MakeScreenColor(9, 9, 9), 1);
    EXPECT_EQ(PresentScreen(), 0);
    EXPECT_EQ(ClearScreenToBackColor(), 0);
    readBack();
    // A step of 97 does not divide 640, so the samples fall in different columns from row to row.
    for (int i = 0; i < ScreenWidth * ScreenHeight; i += 97) ASSERT_EQ(screen[static_cast<size_t>(i)] & 0xFFFFFFu, 0u);
}
