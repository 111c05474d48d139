/*
 * Provides the raster primitives the asset generator draws with: a Picture is a row-major vector
 * of Rgb sized w*h, and every helper indexes it as y*w + x. Writes go through plot and reads
 * through pixelAt, and both check bounds, so shapes may spill past the edge and reads outside
 * return Clear. Clear pixels act as transparency: blit skips them, outlinePicture rings them and
 * writePng turns them into zero alpha. A 5x7 pixel font matched without regard to case and a
 * deterministic integer hash complete the helpers. Sheets are assembled by blitting frames into
 * grid cells.
 */
#include <png.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "assetgen.h"

// The size_t cast widens w before the multiply, so the w*h product is not computed in int.
Picture makePicture(int w, int h, Rgb fill) {
    Picture p;
    p.w = w;
    p.h = h;
    p.px.assign(static_cast<size_t>(w) * h, fill);
    return p;
}

Rgb pixelAt(const Picture& p, int x, int y) {
    // Reads outside the picture give Clear instead of failing, which lets cropPicture and
    // outlinePicture sample past the edges without their own checks.
    if (x < 0 || y < 0 || x >= p.w || y >= p.h) return Clear;
    return p.px[static_cast<size_t>(y) * p.w + x];
}

void plot(Picture& p, int x, int y, Rgb c) {
    // Out-of-range writes are dropped silently; fillRect, blit and drawText rely on this to clip.
    if (x < 0 || y < 0 || x >= p.w || y >= p.h) return;
    p.px[static_cast<size_t>(y) * p.w + x] = c;
}

// Covers columns x..x+w-1 and rows y..y+h-1; a zero or negative w or h draws nothing.
void fillRect(Picture& p, int x, int y, int w, int h, Rgb c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) plot(p, i, j, c);
}

// Copies src with its top-left at (dx, dy); Clear source pixels are skipped so what lies under
// them shows through, and parts outside dst are clipped by plot.
void blit(Picture& dst, const Picture& src, int dx, int dy) {
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            Rgb c = src.px[static_cast<size_t>(y) * src.w + x];
            if (!isClear(c)) plot(dst, dx + x, dy + y, c);
        }
}

// Places frame in cell number index of a grid that is across cells wide, counting left to right
// and then top to bottom; with across 5 and an 80x83 frame, index 7 lands in column 2, row 1, at
// (160, 83).
void blitFrame(Picture& sheet, const Picture& frame, int index, int across) {
    blit(sheet, frame, (index % across) * frame.w, (index / across) * frame.h);
}

// Any part of the rectangle outside p comes back Clear, because each sample goes through pixelAt.
Picture cropPicture(const Picture& p, int x, int y, int w, int h) {
    Picture out = makePicture(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) out.px[static_cast<size_t>(j) * w + i] = pixelAt(p, x + i, y + j);
    return out;
}

// Mirrors left to right: output column x takes input column w-1-x, and rows are unchanged.
Picture flipPicture(const Picture& p) {
    Picture out = makePicture(p.w, p.h);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) out.px[static_cast<size_t>(y) * p.w + x] = pixelAt(p, p.w - 1 - x, y);
    return out;
}

// Moves each channel n/d of the way from a to b using integer division, which truncates toward
// zero; channels of 100 and 200 with n 1 and d 4 give 100 + 100*1/4 = 125. The result goes through
// lift, so a blend never comes out Clear.
Rgb mix(Rgb a, Rgb b, int n, int d) {
    auto m = [&](int u, int v) { return static_cast<uint8_t>(u + (v - u) * n / d); };
    return lift({m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)});
}

// Replaces any colour that isClear accepts with {1,1,1}, so drawn colours stay opaque in blit and
// writePng.
Rgb lift(Rgb c) { return isClear(c) ? Rgb{1, 1, 1} : c; }

// Paints ink on every Clear pixel that has a non-Clear neighbour above, below, left or right,
// giving a one-pixel outer outline.
void outlinePicture(Picture& p, Rgb ink) {
    // Edges are collected in this mask first and painted afterwards; painting during the scan
    // would let new ink count as a neighbour and thicken the outline.
    std::vector<uint8_t> edge(p.px.size(), 0);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            if (!isClear(pixelAt(p, x, y))) continue;
            if (!isClear(pixelAt(p, x - 1, y)) || !isClear(pixelAt(p, x + 1, y)) ||
                !isClear(pixelAt(p, x, y - 1)) || !isClear(pixelAt(p, x, y + 1)))
                edge[static_cast<size_t>(y) * p.w + x] = 1;
        }
    for (size_t i = 0; i < edge.size(); ++i)
        if (edge[i]) p.px[i] = ink;
}

// Writes 8-bit RGB, or RGBA when withAlpha is set, and returns false if the file cannot be opened,
// libpng fails, or closing fails.
bool writePng(const std::string& path, const Picture& p, bool withAlpha) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by longjmp back to this setjmp, which then returns nonzero and lands
    // here to free the structures and close the file.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 6);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    const int channels = withAlpha ? 4 : 3;
    png_set_IHDR(png, info, p.w, p.h, 8, withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // One row buffer of w*channels bytes, reused and refilled for every scanline.
    std::vector<png_byte> row(static_cast<size_t>(p.w) * channels);
    for (int y = 0; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x) {
            Rgb c = p.px[static_cast<size_t>(y) * p.w + x];
            png_byte* o = &row[static_cast<size_t>(x) * channels];
            o[0] = c.r;
            o[1] = c.g;
            o[2] = c.b;
            // Clear pixels get alpha 0 and all others 255; without alpha, Clear pixels are written
            // with their stored colour.
            if (withAlpha) o[3] = isClear(c) ? 0 : 255;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The result of fclose is returned, so a failed final flush also counts as failure.
    return std::fclose(f) == 0;
}

// Mixes three integers into a 32-bit value that is the same on every run, so noise built from it
// can be reproduced.
uint32_t hash3(int x, int y, int z) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^
                 static_cast<uint32_t>(z) * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

// Maps the hash into 0..n-1; n must be positive, because zero would divide by zero.
int hashRange(int x, int y, int z, int n) { return static_cast<int>(hash3(x, y, z) % static_cast<uint32_t>(n)); }

// ---- Pixel font ------------------------------------------------------------
namespace {

// A bitmap 5 wide and 7 tall: each row string marks lit pixels with '#'.
struct Glyph {
    char ch;
    const char* rows[7];
};

// Only these characters can be drawn; drawText skips any other character.
const Glyph glyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'-', {".....", ".....", ".....", ".###.", ".....", ".....", "....."}},
    {'_', {".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
};

const Glyph* findGlyph(char c) {
    // Lower-case letters are folded to upper case, so both cases share one glyph; the unsigned
    // char cast keeps toupper defined for negative char values.
    char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : glyphs)
        if (g.ch == u) return &g;
    return nullptr;
}

}  // namespace

// Each glyph takes 5 columns plus a 1-column gap, with no gap after the last: "AB" at scale 2 is
// (2*6-1)*2 = 22 pixels.
int textWidth(const std::string& s, int scale) { return s.empty() ? 0 : (static_cast<int>(s.size()) * 6 - 1) * scale; }

void drawText(Picture& p, int x, int y, const std::string& s, Rgb c, int scale) {
    for (size_t i = 0; i < s.size(); ++i) {
        const Glyph* g = findGlyph(s[i]);
        // A character with no glyph draws nothing but still takes its slot, because each glyph's x
        // comes from its index i.
        if (!g) continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (g->rows[row][col] == '#')
                    fillRect(p, x + (static_cast<int>(i) * 6 + col) * scale, y + row * scale, scale, scale, c);
    }
}
