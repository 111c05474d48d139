// Japanese text on screen: the default font, the edged and plain handle
// fonts, widths and the text cache.
#include <string>

#include "kit_fixture.h"

// SetUp stops each test at once with a hint when the Japanese font is missing, rather than letting
// pixel counts fail.
class KitText : public KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(kitHasJapaneseFont()) << "IPAGothic (fonts-ipafont-gothic) is needed";
    }
    // Half-open on both axes: countRgb(0, 0, 20, 480, Grey) covers x 0 to 19, so a strip left
    // wholly grey counts 20 * 480.
    int countRgb(int x0, int y0, int x1, int y1, unsigned want) const {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += rgb(x, y) == want;
        return n;
    }
};

// Colours are compared as 0xRRGGBB from rgb(); Grey is the MakeScreenColor(128, 128, 128)
// background drawn below.
static const unsigned White = 0xFFFFFFu;
static const unsigned Grey = 0x808080u;

TEST_F(KitText, DefaultFontDrawsJapaneseFromItsTopLeftCorner) {
    EXPECT_EQ(DrawStringAt(40, 30, "ＭＡＩＮ ＭＥＮＵ", MakeScreenColor(0, 255, 255), 0), 0);
    readBack();
    // 17 bytes at 8 px a byte, 16 px high.
    EXPECT_GT(countRgb(40, 30, 176, 46, 0x00FFFFu), 100);
    // Every pixel outside the text's box must stay black, which shows the text starts exactly at
    // (40, 30); ASSERT stops at the first stray pixel instead of reporting thousands.
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            if (x < 40 || x >= 176 || y < 30 || y >= 46) {
                ASSERT_EQ(rgb(x, y), 0u) << x << "," << y;
            }
}

TEST_F(KitText, EdgedFontOutlinesGlyphsInBlackAndPlainFontDoesNot) {
    // Only thickness and type differ between the two fonts (3 and 1 against 1 and 0), so any edge
    // seen below comes from those arguments.
    int edged = CreateFontToHandle(nullptr, 12, 3, 1, -1, -1, 0, -1, -1);
    int plain = CreateFontToHandle(nullptr, 12, 1, 0, -1, -1, 0, -1, -1);
    ASSERT_GT(edged, 0);
    ASSERT_GT(plain, 0);
    ASSERT_NE(edged, plain);
    int white = MakeScreenColor(255, 255, 255);
    // A grey background lets black edge pixels be told apart from the screen's own black.
    DrawRectangle(0, 0, 640, 480, MakeScreenColor(128, 128, 128), 1);
    DrawFormattedStringWithFont(20, 20, white, edged, "%s", "ぷに");
    DrawFormattedStringWithFont(20, 60, white, plain, "%s", "ぷに");
    readBack();
    int edgedInk = 0, plainInk = 0, greyNextToEdgedInk = 0, greyNextToPlainInk = 0;
    // Band 0 scans the edged text at y 10 to 49 and band 1 the plain text 40 px lower. For each
    // white pixel, grey pixels in its 3x3 neighbourhood are counted; under the edged font none
    // should touch ink.
    for (int y = 10; y < 50; y++) {
        for (int x = 10; x < 60; x++) {
            for (int band = 0; band < 2; band++) {
                int yy = y + band * 40;
                if (rgb(x, yy) != White) continue;
                (band ? plainInk : edgedInk)++;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++)
                        if (rgb(x + dx, yy + dy) == Grey) (band ? greyNextToPlainInk : greyNextToEdgedInk)++;
            }
        }
    }
    EXPECT_GT(edgedInk, 20);
    EXPECT_GT(plainInk, 20);
    EXPECT_EQ(greyNextToEdgedInk, 0) << "every glyph pixel of the edged font is ringed in black";
    // The background holds no black, so black pixels here show the edge is drawn at all.
    EXPECT_GT(countRgb(10, 10, 60, 50, 0u), 20);
    EXPECT_GT(greyNextToPlainInk, 0);
    EXPECT_EQ(countRgb(10, 50, 60, 90, 0u), 0) << "the plain font has no edge";
    // Nothing above or left of the edged text's corner.
    EXPECT_EQ(countRgb(0, 0, 640, 20, Grey), 640 * 20);
    EXPECT_EQ(countRgb(0, 0, 20, 480, Grey), 20 * 480);
}

TEST_F(KitText, WidthIsOfTheFirstBytesInAFixedPitchFace) {
    int font = CreateFontToHandle(nullptr, 12, 1, 0, -1, -1, 0, -1, -1);
    ASSERT_GT(font, 0);
    // One byte is 6 px at size 12: 6 bytes give 36 and 3 give 18; the 4 bytes of two double-byte
    // characters also give 24.
    EXPECT_EQ(MeasureStringWidthWithFont("player", 6, font, 0), 36);
    EXPECT_EQ(MeasureStringWidthWithFont("player", 3, font, 0), 18);
    EXPECT_EQ(MeasureStringWidthWithFont("ぷにぷに", 4, font, 0), 24);
    EXPECT_EQ(MeasureStringWidthWithFont("", 0, font, 0), 0);
    // An unknown handle returns -1 rather than a width.
    EXPECT_EQ(MeasureStringWidthWithFont("player", 6, -1, 0), -1);
}

TEST_F(KitText, UnknownFontDrawsNothing) {
    EXPECT_NE(DrawFormattedStringWithFont(20, 20, MakeScreenColor(255, 255, 255), -1, "%s", "player"), 0);
    readBack();
    // The whole box stays black: the failing draw leaves no ink.
    EXPECT_EQ(countRgb(0, 0, 200, 60, 0u), 200 * 60);
}

TEST_F(KitText, FormattedTextAndTheCacheAfterEviction) {
    int white = MakeScreenColor(255, 255, 255);
    // More distinct texts than the cache holds, then the first again.
    for (int i = 0; i < 700; i++) DrawFormattedStringAt(0, 100, white, "%d", i);
    ClearScreenToBackColor();
    DrawFormattedStringAt(565, 460, white, "FPS %.1f", 60.2);
    DrawFormattedStringAt(0, 0, white, "%d", 0);
    readBack();
    // "FPS 60.2" is 8 bytes, 64 px, so from x 565 it ends at 628, inside the 640 px screen.
    EXPECT_GT(countRgb(565, 460, 640, 476, White), 30);
    // The one-byte "0" is 8 px wide, so its ink lies below x 8 and none from 8 to 100, where
    // longer text such as "699" would reach.
    EXPECT_GT(countRgb(0, 0, 8, 16, White), 5);
    EXPECT_EQ(countRgb(8, 0, 100, 16, White), 0);
}
