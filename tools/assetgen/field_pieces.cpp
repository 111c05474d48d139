// ぷに (three kinds, four fuse rows of eight pulse steps), the blast warning
// marker and the nine-frame flame.
#include <algorithm>
#include <cmath>

#include "assetgen.h"

namespace {

constexpr float Pi = 3.14159265f;

const Ramp puniRamps[3] = {
    {{178, 240, 255}, {84, 196, 246}, {40, 128, 200}, {22, 70, 130}},   // sky
    {{255, 200, 226}, {246, 120, 176}, {190, 64, 132}, {120, 32, 84}},  // peach pink
    {{214, 255, 150}, {140, 222, 70}, {76, 160, 40}, {40, 96, 28}},     // lime
};
// alarm replaces the body colours on the even columns of row 3, producing a red flash.
const Ramp alarm = {{255, 176, 150}, {246, 84, 70}, {190, 40, 52}, {120, 20, 32}};
const Rgb white = {255, 255, 255};
const Rgb pupil = {30, 24, 44};
const Ramp eyeRamp = {{255, 255, 255}, {250, 250, 252}, {200, 206, 226}, {120, 120, 150}};
const Ramp wick = {{170, 140, 110}, {120, 94, 70}, {84, 62, 46}, {56, 40, 30}};
const Ramp sweat = {{230, 250, 255}, {150, 214, 255}, {90, 160, 230}, {50, 100, 170}};

// Blends each ramp colour n/d toward to, but the line colour only (n/2)/d with integer halving:
// for n 1 and d 3 the line is unchanged, and for n 2 and d 5 it moves one fifth of the way.
Ramp tinted(const Ramp& r, Rgb to, int n, int d) {
    return {mix(r.light, to, n, d), mix(r.base, to, n, d), mix(r.shade, to, n, d), mix(r.line, to, n / 2, d)};
}

// Draws a plus-shaped spark with arms size long: a core pixel, the mid colour at radius 1 and the
// outer colour beyond it. On the outermost ring only two arms are drawn, left and up for an even
// flicker and right and down for an odd one. A size of 2 or more also adds diagonal pixels at
// radius 1.
void drawSpark(Picture& p, int x, int y, int size, int flicker) {
    const Rgb core = {255, 255, 220}, mid = {255, 214, 70}, outer = {255, 120, 30};
    plot(p, x, y, core);
    for (int r = 1; r <= size; ++r) {
        Rgb c = r == 1 ? mid : outer;
        const int d[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (int i = 0; i < 4; ++i)
            if (r < size || (i + flicker) % 2 == 0) plot(p, x + d[i][0] * r, y + d[i][1] * r, c);
        if (r == 1 && size >= 2) {
            plot(p, x - 1, y - 1, outer);
            plot(p, x + 1, y + 1, outer);
            plot(p, x + 1, y - 1, outer);
            plot(p, x - 1, y + 1, outer);
        }
    }
}

// One ぷに frame: row = whole seconds of fuse left (0: three or more), col =
// the step through that second. The urgency grows row by row.
Picture puniFrame(int kind, int row, int col) {
    Picture pic = makePicture(40, 40);
    const float amp[4] = {0.05f, 0.08f, 0.12f, 0.16f};
    // Rows 0 to 2 pulse once across the eight columns; row 3 doubles the phase and pulses twice.
    const float phase = 2 * Pi * col / 8 * (row == 3 ? 2 : 1);
    // A positive s widens rx and flattens ry by the same fraction, up to the row's amplitude: row
    // 0, col 2 has phase pi/2, s 0.05, rx 12.075 and ry 9.025.
    const float s = amp[row] * std::sin(phase);
    const float rx = 11.5f * (1 + s), ry = 9.5f * (1 - s);
    // cy is derived from ry, so the bottom of the body stays on the ground line whatever the
    // squash.
    const float cx = 16.0f, ground = 37.5f, cy = ground - ry;
    Ramp body = puniRamps[kind];
    // Row 2 brightens a third of the way toward white on the swelling part of its pulse, where sin
    // exceeds 0.3.
    if (row == 2 && std::sin(phase) > 0.3f) body = tinted(body, white, 1, 3);
    // Row 3 alternates the alarm ramp on even columns with a 2/5 white tint on odd ones.
    if (row == 3) body = (col % 2 == 0) ? alarm : tinted(body, white, 2, 5);

    Figure f;
    // The feet take the unmodified ramp of the kind, darkened by a third, so they do not flash
    // with the body.
    addEllipse(f, cx - 6.5f, ground - 1.2f, 3.2f, 1.9f, tinted(puniRamps[kind], {40, 30, 60}, 1, 3), 1);
    addEllipse(f, cx + 6.5f, ground - 1.2f, 3.2f, 1.9f, tinted(puniRamps[kind], {40, 30, 60}, 1, 3), 2);
    const float top = cy - ry;
    // The wick starts just inside the top of the body and leans up to the right; because it
    // follows top, it moves with the squash.
    addCapsule(f, cx + 2.5f, top + 1.5f, cx + 5.0f, top - 3.0f, 1.0f, wick, 3);
    addEllipse(f, cx, cy, rx, ry, body, 4);
    addFlat(f, cx - rx * 0.55f, cy - ry * 0.55f, 1.5f, 1.0f, white, 9);  // shine
    // The eyes sit 1.5 above the centre, scaled by 1-s, so they move slightly with the squash.
    const float ey = cy - 1.5f * (1 - s);
    if (row == 3) {
        // squeezed shut: > <
        for (int i = -1; i <= 1; ++i) {
            // Each eye uses three dots with the middle one pushed 1 toward the centre line,
            // forming the chevrons.
            addFlat(f, cx - 5.0f + (1 - std::abs(i)) * 1.0f, ey + i, 0.6f, 0.6f, pupil, 9);
            addFlat(f, cx + 5.0f - (1 - std::abs(i)) * 1.0f, ey + i, 0.6f, 0.6f, pupil, 9);
        }
    } else {
        const float er = row == 2 ? 3.0f : 2.5f;
        addEllipse(f, cx - 4.5f, ey, er, er + 0.5f, eyeRamp, 5);
        addEllipse(f, cx + 4.5f, ey, er, er + 0.5f, eyeRamp, 6);
        // Only row 0 shifts both pupils 0.5 to the right.
        const float look = row == 0 ? 0.5f : 0.0f;
        addFlat(f, cx - 4.0f + look, ey + 0.5f, 1.0f, row == 2 ? 1.0f : 1.5f, pupil, 9);
        addFlat(f, cx + 5.0f + look, ey + 0.5f, 1.0f, row == 2 ? 1.0f : 1.5f, pupil, 9);
    }
    // mouth: a smile when calm, a wobble when worried, wide open at the end
    const float my = cy + ry * 0.45f;
    if (row <= 1) {
        addFlat(f, cx, my, 1.5f, 0.5f, body.line, 9);
        addFlat(f, cx - 2.0f, my - 1.0f, 0.5f, 0.5f, body.line, 9);
        addFlat(f, cx + 2.0f, my - 1.0f, 0.5f, 0.5f, body.line, 9);
    } else if (row == 2) {
        addFlat(f, cx, my, 2.0f, 0.5f, body.line, 9);
    } else {
        addFlat(f, cx, my, 2.0f, 1.5f, {120, 20, 40}, 9);
    }
    // From row 2 onward a sweat drop sits at the upper right of the body.
    if (row >= 2) addEllipse(f, cx + rx - 1.0f, cy - ry * 0.6f, 1.6f, 2.2f, sweat, 7);
    renderFigure(pic, f, {0, 0, 0, 1, false});

    // The spark is placed just above the wick tip and rounded to whole pixels, because drawSpark
    // plots directly.
    const int sx = static_cast<int>(std::lround(cx + 5.5f)), sy = static_cast<int>(std::lround(top - 4.0f));
    const int sparkSize[4] = {1, 2, 2, 3};
    // sparkSize grows with the row, and col is passed as flicker so the outer arms alternate from
    // frame to frame.
    drawSpark(pic, sx, sy, sparkSize[row], col);
    if (row == 3) {
        // embers thrown off the fuse
        for (int i = 0; i < 3; ++i) {
            // Three embers sit 0.9 radians apart around straight up, turning 0.4 radians per
            // column, at radius 5 to 8, a cycle that repeats every four columns.
            float a = -Pi / 2 + (i - 1) * 0.9f + col * 0.4f;
            float r = 5.0f + (col % 4);
            plot(pic, sx + static_cast<int>(std::lround(r * std::cos(a))),
                 sy + static_cast<int>(std::lround(r * std::sin(a))), {255, 200, 60});
        }
    }
    return pic;
}

Picture warningMarker() {
    Picture pic = makePicture(32, 32);
    const Rgb red = {236, 56, 44}, glow = {255, 196, 72}, dot = {250, 110, 60};
    // sparse hatching inside, so what stands in the cell stays in view
    for (int y = 4; y < 28; ++y)
        for (int x = 4; x < 28; ++x)
            if ((x + y) % 6 == 0 && (x / 2 + y) % 2 == 0) plot(pic, x, y, dot);
    // corner brackets
    for (int corner = 0; corner < 4; ++corner) {
        // Corner 0 is top left, 1 top right, 2 bottom left and 3 bottom right; sx and sy point
        // each bracket inward from its origin at 1 or 30.
        const int sx = corner % 2 ? -1 : 1, sy = corner / 2 ? -1 : 1;
        const int x0 = corner % 2 ? 30 : 1, y0 = corner / 2 ? 30 : 1;
        for (int i = 0; i < 9; ++i)
            for (int t = 0; t < 2; ++t) {
                // Each bracket has two arms 9 long and 2 thick, with the outer line in glow and
                // the inner line in red.
                plot(pic, x0 + sx * i, y0 + sy * t, t == 0 ? glow : red);
                plot(pic, x0 + sx * t, y0 + sy * i, t == 0 ? glow : red);
            }
    }
    // a ring at the centre
    for (int a = 0; a < 48; ++a) {
        // 48 samples around radius 5.5, floored to pixels and coloured four red then two glow,
        // which draws a dashed ring.
        float t = 2 * Pi * a / 48;
        plot(pic, 16 + static_cast<int>(std::floor(5.5f * std::cos(t))),
             16 + static_cast<int>(std::floor(5.5f * std::sin(t))), a % 6 < 4 ? red : glow);
    }
    plot(pic, 15, 15, glow);
    plot(pic, 16, 15, glow);
    plot(pic, 15, 16, glow);
    plot(pic, 16, 16, glow);
    outlinePicture(pic, {70, 14, 14});
    return pic;
}

// Flame frame k: a fireball in the cell that throws a tongue of fire up,
// bursts, then breaks into embers and smoke.
Picture flameFrame(int k) {
    Picture pic = makePicture(70, 78);
    // Per-frame tables: the ball swells to 19 and shrinks again, the tongue reaches 60 tall at
    // frame 5, and fade selects darker palette rows from frame 5 on.
    const float ballR[9] = {8, 13, 17, 19, 19, 17, 14, 10, 6};
    const float height[9] = {12, 24, 38, 50, 58, 60, 56, 48, 38};
    const float width[9] = {6, 9, 11.5f, 13, 13, 12, 10, 8, 6};
    const int fade[9] = {0, 0, 0, 0, 0, 1, 2, 3, 4};
    const float bx = 35, by = 61, baseY = 66;
    const Rgb bands[5][4] = {
        {{255, 255, 214}, {255, 226, 84}, {255, 146, 34}, {226, 56, 24}},
        {{255, 240, 150}, {255, 196, 60}, {246, 112, 30}, {196, 44, 24}},
        {{255, 210, 90}, {250, 150, 40}, {220, 80, 28}, {160, 36, 26}},
        {{250, 170, 60}, {220, 100, 32}, {170, 52, 30}, {110, 70, 66}},
        {{220, 110, 40}, {170, 64, 34}, {120, 60, 56}, {96, 84, 84}},
    };
    // three tongues: a tall one in the middle, two shorter at the sides
    const float tongueX[3] = {0, -8, 8}, tongueH[3] = {1, 0.6f, 0.5f}, tongueW[3] = {1, 0.6f, 0.55f};
    for (int y = 0; y < 78; ++y)
        for (int x = 0; x < 70; ++x) {
            float heat = 0;
            float dx = x + 0.5f - bx, dy = (y + 0.5f - by) * 1.3f;
            // dy is stretched by 1.3, so the ball is 1.3 times shorter than it is wide, and its
            // heat falls linearly to 0 at the edge.
            heat = std::max(heat, 1 - std::sqrt(dx * dx + dy * dy) / ballR[k]);
            for (int j = 0; j < 3; ++j) {
                // t is 0 at a tongue's base and 1 at its tip; each later tongue starts 4 pixels
                // higher, and its height is scaled by tongueH.
                float t = (baseY - 4 * j - (y + 0.5f)) / (height[k] * tongueH[j]);
                if (t <= 0 || t >= 1) continue;
                float sway = (2.5f - j * 0.5f) * std::sin((y + 0.5f) * 0.33f + k * 1.9f + j * 2.1f) * t;
                // The width tapers toward the tip by (1-t)^0.75 with a slight bulge from the sine
                // term; the 0.1 floor below keeps h from dividing by zero.
                float w = width[k] * tongueW[j] * std::pow(1 - t, 0.75f) * (0.75f + 0.25f * std::sin(t * Pi));
                float h = 1 - std::fabs(x + 0.5f - bx - tongueX[j] - sway) / std::max(w, 0.1f);
                heat = std::max(heat, h * (1 - 0.35f * t));
            }
            // ragged edges, more torn as the fire dies
            float n = (hashRange(x / 2, y / 2, k, 1000) / 1000.0f) * (0.18f + 0.1f * fade[k]);
            heat -= n;
            if (fade[k] >= 2 && hashRange(x / 3, y / 3, k + 17, 100) < 12 * fade[k]) heat -= 0.3f;
            // A heat of 0.5 gives band 1; at frame 7, where fade is 3, it becomes min(3, 1+1) = 2,
            // taken from bands[3].
            int band = heat > 0.72f ? 0 : heat > 0.48f ? 1 : heat > 0.26f ? 2 : heat > 0.06f ? 3 : -1;
            if (band < 0) continue;
            band = std::min(3, band + fade[k] / 2);
            plot(pic, x, y, bands[fade[k]][band]);
        }
    // sparks flung out at the burst
    if (k >= 2 && k <= 6) {
        for (int i = 0; i < 10; ++i) {
            // flung up and sideways, never down through the floor
            float a = Pi + Pi * hashRange(i, 3, 0, 360) / 360.0f;
            // The radius grows 4.5 per frame plus a fixed 0..5 for each spark, and the colour
            // turns orange from frame 5.
            float r = 9 + (k - 2) * 4.5f + hashRange(i, 5, 0, 6);
            int sx = static_cast<int>(std::lround(bx + r * std::cos(a)));
            int sy = static_cast<int>(std::lround(by - 6 + r * std::sin(a) * 0.9f));
            plot(pic, sx, sy, k < 5 ? Rgb{255, 240, 150} : Rgb{255, 150, 50});
        }
    }
    outlinePicture(pic, {96, 22, 14});
    return pic;
}

}  // namespace

void makePuniSheets(std::vector<Sheet>& out) {
    for (int kind = 0; kind < 3; ++kind) {
        // One sheet per kind, holding 8 columns by 4 rows of 40x40 frames, indexed row * 8 + col.
        Sheet s{"puni" + std::to_string(kind) + ".png", 8, 4, 40, 40, 16, 29, makePicture(320, 160)};
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 8; ++col) blitFrame(s.pic, puniFrame(kind, row, col), row * 8 + col, 8);
        out.push_back(s);
    }
}

void makeBlastSheets(std::vector<Sheet>& out) {
    // The warning marker is a single 32x32 frame that forms its own sheet.
    out.push_back({"bomb1.png", 1, 1, 32, 32, 16, 16, warningMarker()});
    Sheet flames{"bomb2.png", 9, 1, 70, 78, 35, 65, makePicture(630, 78)};
    for (int k = 0; k < 9; ++k) blitFrame(flames.pic, flameFrame(k), k, 9);
    out.push_back(flames);
}

// The window icon: a calm ぷに, with black as see-through.
Picture makeIcon() { return cropPicture(puniFrame(0, 0, 0), 0, 7, 32, 32); }
