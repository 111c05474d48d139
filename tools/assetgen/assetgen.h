// The asset generator's shared records: pictures, the shaded-shape renderer,
// the pixel font, and the writers for PNG, WAV and Ogg Vorbis.
// Black (0, 0, 0) is the game's transparent colour; nothing visible is black.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb Clear = {0, 0, 0};
constexpr Rgb Ink = {20, 14, 26};  // outlines: near-black, never the key colour

inline bool isClear(Rgb c) { return c.r == 0 && c.g == 0 && c.b == 0; }

struct Picture {
    int w = 0, h = 0;
    std::vector<Rgb> px;
};

Picture makePicture(int w, int h, Rgb fill = Clear);
Rgb pixelAt(const Picture& p, int x, int y);  // Clear outside
void plot(Picture& p, int x, int y, Rgb c);    // ignores points outside
void fillRect(Picture& p, int x, int y, int w, int h, Rgb c);
void blit(Picture& dst, const Picture& src, int dx, int dy);  // skips Clear pixels
void blitFrame(Picture& sheet, const Picture& frame, int index, int across);
Picture cropPicture(const Picture& p, int x, int y, int w, int h);
Picture flipPicture(const Picture& p);
Rgb mix(Rgb a, Rgb b, int numerator, int denominator);  // a→b
Rgb lift(Rgb c);  // keeps a colour off the key colour
// Transparent pixels next to a visible one become ink.
void outlinePicture(Picture& p, Rgb ink = Ink);

// Writes RGB, or RGBA with black as alpha 0 when withAlpha; fixed settings, no
// time or text chunks, so the bytes depend on the pixels only.
bool writePng(const std::string& path, const Picture& p, bool withAlpha = false);

// Deterministic integer noise.
uint32_t hash3(int x, int y, int z);
int hashRange(int x, int y, int z, int n);  // 0..n-1

// 5 × 7 pixel font (upper case, digits, a little punctuation).
int textWidth(const std::string& s, int scale = 1);
void drawText(Picture& p, int x, int y, const std::string& s, Rgb c, int scale = 1);

// ---- Shaded shapes -------------------------------------------------------
// A figure is a list of shapes in local coordinates (pixels, y down), drawn
// back to front. Each has a ramp of three tones and a line tone, lit from the
// upper left; where a shape lies under a shape of another part, its edge gets
// the line tone, which gives the hand-drawn inner contours.

struct Ramp {
    Rgb light, base, shade, line;
};

enum ShapeKind { ShapeEllipse, ShapeCapsule, ShapeRect, ShapeFlat };

struct Shape {
    ShapeKind kind;
    float ax, ay;  // ellipse/rect: centre; capsule: first end
    float bx, by;  // ellipse/rect: half sizes; capsule: second end
    float r;       // capsule radius; ellipse rotation in radians
    Ramp ramp;
    int part;  // shapes of one part share no inner contour
};

struct Figure {
    std::vector<Shape> shapes;
};

void addEllipse(Figure& f, float cx, float cy, float rx, float ry, const Ramp& ramp, int part,
                float angle = 0);
void addCapsule(Figure& f, float x0, float y0, float x1, float y1, float r, const Ramp& ramp, int part);
void addRect(Figure& f, float cx, float cy, float hw, float hh, const Ramp& ramp, int part);
// An unshaded dot or bar in the ramp's base tone (eyes, mouths, highlights).
void addFlat(Figure& f, float cx, float cy, float hw, float hh, Rgb c, int part);

struct Placement {
    float x, y;      // where the figure's origin lands in the picture
    float angle;     // rotation about the origin, radians
    float scale;     // 1 = pixel for pixel
    bool mirror;     // mirrored left-right before rotating
};

// Renders the figure onto p (over what is there) with a one-pixel ink outline.
void renderFigure(Picture& p, const Figure& f, const Placement& at, bool outline = true);

// ---- Sheets --------------------------------------------------------------
struct Sheet {
    std::string name;  // file name in img/
    int across, down, fw, fh;
    int anchorX, anchorY;  // where the cell centre falls in each frame (-1: none)
    Picture pic;
};

void makeCharacterSheets(std::vector<Sheet>& out);
void makePuniSheets(std::vector<Sheet>& out);
void makeBlastSheets(std::vector<Sheet>& out);
void makeItemSheets(std::vector<Sheet>& out);
Picture makePracticeBackground();
Picture makeVersusBackground();
Picture makeIcon();
Picture makeContactSheet(const std::vector<Sheet>& sheets);

// ---- Sound ---------------------------------------------------------------
constexpr int SampleRate = 44100;

bool writeWav(const std::string& path, const std::vector<int16_t>& mono);
// Writes every sound effect into dir; false on a write error.
bool makeSounds(const std::string& dir);
// Writes the looping tune; false on a write or encoder error.
bool makeMusic(const std::string& path);
