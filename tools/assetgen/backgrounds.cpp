// The two match backgrounds: a brick-walled yard of 18 × 12 stone cells and
// the status bar below it, laid out where the HUD draws its icons and dots.
#include <algorithm>
#include <cmath>

#include "assetgen.h"

namespace {

// The field starts at (32, 33) with 32-pixel cells, so it covers x 32–607 and y 33–416.
constexpr int FieldX = 32, FieldY = 33, Cell = 32, Cols = 18, Rows = 12;
// The first row below the field, 33 + 12 × 32. It gets the rim line, and the bar panel fills from
// 418 down.
constexpr int BarY = FieldY + Rows * Cell;  // 417

const Rgb brick = {104, 94, 132}, brick2 = {92, 82, 120}, brickLight = {132, 122, 162};
const Rgb mortar = {62, 56, 82};
const Rgb panel = {70, 64, 92}, panelLight = {110, 102, 140}, panelDark = {40, 36, 56};
const Rgb slot = {46, 42, 64}, slotLight = {96, 90, 124};
const Rgb ringColors[3] = {{255, 92, 56}, {70, 150, 255}, {90, 220, 90}};
const char* const ringLetters[3] = {"P", "C", "S"};
// The top-left corner of each of the eight 7 × 7 dot sockets for a ring at ox 0. drawRing adds the
// ring's ox to each x.
const int ringDotX[8] = {473, 477, 485, 494, 501, 502, 497, 489};
const int ringDotY[8] = {440, 432, 427, 429, 436, 445, 453, 457};

// Bricks are 16 × 8 with every other row shifted 8 pixels. For pixel (3, 9): row 1, shift 8, brick
// column 11 / 16 = 0, u 11, v 1. Column u 0 and row v 7 are mortar, v 0 is a highlight, about one
// brick in three uses brick2, and about one pixel in eleven is darkened halfway toward mortar.
void drawWall(Picture& p) {
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const int row = y / 8, shift = (row % 2) * 8;
            const int bx = (x + shift) / 16;
            const int u = (x + shift) % 16, v = y % 8;
            Rgb c = hashRange(bx, row, 1, 3) == 0 ? brick2 : brick;
            if (u == 0 || v == 7) c = mortar;
            else if (v == 0) c = brickLight;
            else if (hashRange(x, y, 2, 11) == 0) c = mix(c, mortar, 1, 2);
            plot(p, x, y, c);
        }
}

void drawFloor(Picture& p) {
    const Rgb tileA = {216, 200, 168}, tileB = {202, 186, 152};
    for (int cy = 0; cy < Rows; ++cy)
        for (int cx = 0; cx < Cols; ++cx) {
            // Alternating the two tile tones by (cx + cy) parity gives a checkerboard.
            const Rgb base = (cx + cy) % 2 ? tileB : tileA;
            const int x0 = FieldX + cx * Cell, y0 = FieldY + cy * Cell;
            for (int y = 0; y < Cell; ++y)
                for (int x = 0; x < Cell; ++x) {
                    Rgb c = base;
                    // About one pixel in 23 is darkened and one in 23 lightened. The edge tones
                    // below then overwrite the top/left and bottom/right borders so each tile
                    // looks raised; where both apply, at the corners, the dark edge wins.
                    int n = hashRange(x0 + x, y0 + y, 3, 23);
                    if (n == 0) c = mix(base, {150, 130, 110}, 1, 3);
                    else if (n == 1) c = mix(base, {255, 250, 236}, 1, 3);
                    if (x == 0 || y == 0) c = mix(base, {255, 250, 236}, 2, 5);
                    if (x == Cell - 1 || y == Cell - 1) c = mix(base, {120, 100, 84}, 2, 5);
                    plot(p, x0 + x, y0 + y, c);
                }
            // now and then a pebble or a tuft of grass in the joints
            const int deco = hashRange(cx, cy, 4, 9);
            const int dx = x0 + 6 + hashRange(cx, cy, 5, 20), dy = y0 + 6 + hashRange(cx, cy, 6, 20);
            if (deco == 0) {
                fillRect(p, dx, dy, 3, 2, {170, 156, 140});
                plot(p, dx, dy, {228, 220, 206});
                fillRect(p, dx, dy + 2, 3, 1, {132, 116, 100});
            } else if (deco == 1) {
                const Rgb g = {110, 170, 80}, g2 = {80, 132, 60};
                plot(p, dx, dy, g);
                plot(p, dx + 2, dy - 1, g);
                plot(p, dx + 1, dy + 1, g2);
                plot(p, dx + 2, dy, g2);
                plot(p, dx + 4, dy, g);
                plot(p, dx + 3, dy + 1, g2);
            }
        }
    // the wall's shadow on the top row and a dark rim round the yard
    for (int x = FieldX; x < FieldX + Cols * Cell; ++x)
        for (int d = 0; d < 4; ++d) {
            Rgb c = pixelAt(p, x, FieldY + d);
            // The shadow weight is 4/9 on the field's top row and falls to 1/9 on the fourth.
            plot(p, x, FieldY + d, mix(c, {90, 70, 70}, 4 - d, 9));
        }
    const Rgb rim = {46, 40, 62};
    // The rim runs one pixel outside the field on every side: x 31–608, y 32–417.
    for (int x = FieldX - 1; x <= FieldX + Cols * Cell; ++x) {
        plot(p, x, FieldY - 1, rim);
        plot(p, x, BarY, rim);
    }
    for (int y = FieldY - 1; y <= BarY; ++y) {
        plot(p, FieldX - 1, y, rim);
        plot(p, FieldX + Cols * Cell, y, rim);
    }
}

// Dark top and left edges with light bottom and right edges. Later strokes win at the corners.
void bevelBox(Picture& p, int x, int y, int w, int h, Rgb fill, Rgb light, Rgb dark) {
    fillRect(p, x, y, w, h, fill);
    fillRect(p, x, y, w, 1, dark);
    fillRect(p, x, y, 1, h, dark);
    fillRect(p, x, y + h - 1, w, 1, light);
    fillRect(p, x + w - 1, y, 1, h, light);
}

void drawBar(Picture& p) {
    fillRect(p, 0, BarY + 1, p.w, p.h - BarY - 1, panel);
    fillRect(p, 0, BarY + 1, p.w, 1, panelLight);
    fillRect(p, 0, p.h - 1, p.w, 1, panelDark);
    // A dot every 8 pixels on every fourth row, with alternate dotted rows offset by 4, gives a
    // staggered grid.
    for (int y = BarY + 3; y < p.h - 2; y += 4)
        for (int x = (y / 4) % 2 * 4; x < p.w; x += 8) plot(p, x, y, mix(panel, panelDark, 1, 3));
}

void drawItemSlots(Picture& p, int x0) {
    // Three 36 × 36 slots, 42 pixels apart and starting 2 pixels left of x0, with "ITEMS" centred
    // at x0 + 60 below them.
    for (int k = 0; k < 3; ++k) bevelBox(p, x0 + 42 * k - 2, 423, 36, 36, slot, slotLight, panelDark);
    drawText(p, x0 + 60 - textWidth("ITEMS") / 2, 464, "ITEMS", slotLight);
}

// A ring groove with a socket under each dot and its letter in the middle.
void drawRing(Picture& p, int ox, int kind) {
    const Rgb groove = mix(panelDark, ringColors[kind], 1, 5);
    const Rgb socket = mix(slot, {10, 8, 14}, 1, 3);
    // The ring is centred at (493 + ox, 443). The groove runs from radius 11 to 20 with a
    // one-pixel lighter band out to 21, and the 60 × 57 loop box contains it.
    const float cx = 493.0f + ox, cy = 443.0f;
    for (int y = 420; y < 477; ++y)
        for (int x = 464 + ox; x < 524 + ox; ++x) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            if (d >= 11.0f && d <= 20.0f) plot(p, x, y, groove);
            else if (d > 20.0f && d <= 21.0f) plot(p, x, y, mix(panel, panelLight, 1, 2));
        }
    for (int k = 0; k < 8; ++k) {
        // The third ring's sockets sit one pixel lower than the others.
        const int x = ringDotX[k] + ox, y = ringDotY[k] + (kind == 2 ? 1 : 0);
        for (int j = 0; j < 7; ++j)
            for (int i = 0; i < 7; ++i) {
                // dx and dy run from −6 to 6 in steps of 2. Keeping dx² + dy² ≤ 40 drops pixels
                // such as (6, 4) at 52 but keeps (6, 2) at 40, which rounds the square's corners.
                int dx = 2 * i - 6, dy = 2 * j - 6;
                if (dx * dx + dy * dy <= 40) plot(p, x + i, y + j, socket);
            }
    }
    drawText(p, static_cast<int>(cx) - 2, static_cast<int>(cy) - 3, ringLetters[kind],
             mix(ringColors[kind], {255, 255, 255}, 1, 4));
}

Picture baseBackground() {
    Picture p = makePicture(640, 480, brick);
    drawWall(p);
    drawFloor(p);
    drawBar(p);
    return p;
}

}  // namespace

Picture makePracticeBackground() {
    Picture p = baseBackground();
    // the light panel the dark hit-log lines are written on
    const Rgb paper = {244, 238, 218}, paperEdge = {200, 190, 166};
    bevelBox(p, 28, 423, 236, 51, paper, {255, 252, 240}, paperEdge);
    for (int j = 1; j < 3; ++j) fillRect(p, 31, 425 + 15 * j, 230, 1, {232, 224, 200});
    drawItemSlots(p, 316);
    // Three rings, 51 pixels apart, to the right of the hit-log panel and the item slots.
    for (int r = 0; r < 3; ++r) drawRing(p, 51 * r, r);
    return p;
}

Picture makeVersusBackground() {
    Picture p = baseBackground();
    const Rgb sideColors[2] = {{255, 120, 110}, {120, 170, 255}};
    for (int side = 0; side < 2; ++side) {
        // The 2P half is shifted 305 pixels. Ring ox −296 moves the first 1P ring's centre to x
        // 197 and the first 2P ring's to 502.
        const int shift = 305 * side;
        drawItemSlots(p, 41 + shift);
        for (int r = 0; r < 3; ++r) drawRing(p, -296 + 51 * r + shift, r);
        const char* tag = side == 0 ? "1P" : "2P";
        drawText(p, (side == 0 ? 13 : 327), 436, tag, sideColors[side], 1);
    }
    // A dark and a light one-pixel line, side by side at x 321–322, divide the bar between the two
    // sides.
    fillRect(p, 321, BarY + 4, 1, p.h - BarY - 8, panelDark);
    fillRect(p, 322, BarY + 4, 1, p.h - BarY - 8, panelLight);
    return p;
}
