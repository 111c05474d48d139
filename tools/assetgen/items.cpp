// Item icons, the bursts shown when an item is used, and the level dots.
#include <cmath>

#include "assetgen.h"

namespace {

constexpr float Pi = 3.14159265f;

// Rounds to the nearest whole pixel, with halves going away from zero.
int rnd(float v) { return static_cast<int>(std::lround(v)); }

// The arguments follow the Ramp order renderFigure reads: light, base, shade, then the seam line
// colour.
Ramp rampOf(Rgb light, Rgb base, Rgb shade, Rgb line) { return {light, base, shade, line}; }

const Ramp white = rampOf({255, 255, 255}, {226, 230, 240}, {170, 176, 196}, {110, 114, 140});
const Ramp red = rampOf({255, 130, 112}, {226, 54, 60}, {160, 30, 46}, {100, 16, 34});
const Ramp glass = rampOf({200, 240, 255}, {90, 180, 240}, {50, 110, 190}, {30, 60, 120});
const Ramp fire = rampOf({255, 250, 190}, {255, 200, 60}, {250, 120, 30}, {180, 60, 20});
const Ramp cloth = rampOf({200, 140, 255}, {142, 80, 214}, {96, 48, 160}, {60, 28, 104});
const Ramp hoodShadow = rampOf({60, 34, 90}, {46, 24, 72}, {36, 18, 58}, {28, 14, 44});
const Ramp skin = rampOf({255, 226, 194}, {244, 190, 150}, {210, 140, 108}, {150, 86, 66});
const Ramp capRed = rampOf({255, 116, 104}, {224, 50, 58}, {158, 28, 46}, {98, 16, 34});
const Ramp capBlue = rampOf({130, 190, 255}, {60, 120, 230}, {40, 76, 170}, {24, 40, 112});
const Ramp shirtBlue = rampOf({120, 178, 255}, {62, 118, 232}, {40, 74, 172}, {24, 40, 112});
const Ramp shirtGreen = rampOf({160, 240, 140}, {80, 190, 80}, {50, 130, 56}, {30, 80, 36});
const Rgb eyeDark = {34, 26, 48};

// Derives a whole ramp from one colour: light mixes c toward white, while shade and line mix it
// toward one dark colour with different weights.
Ramp tile(Rgb c) {
    return {mix(c, {255, 255, 255}, 2, 5), c, mix(c, {20, 14, 26}, 1, 3), mix(c, {20, 14, 26}, 2, 3)};
}

// This is the round icon backdrop: a 14.5 radius disc, then a 12.5 disc on the same part 0 over
// it. No seam is drawn between them, so the outer ring shows as a rim that is lit at the upper
// left and shaded at the lower right.
void addTile(Figure& f, Rgb c) {
    addEllipse(f, 16, 16, 14.5f, 14.5f, tile(c), 0);
    addEllipse(f, 16, 16, 12.5f, 12.5f, {c, mix(c, {255, 255, 255}, 1, 6), c, c}, 0);
}

// Items 0 to 2 pick a drawing and any other value draws the brothers. Each piece gets its own part
// for seams; the small dots share part 9 and, being flat, get no seams anyway.
Picture icon(int item) {
    Figure f;
    switch (item) {
    case 0:  // rocket
        addTile(f, {40, 56, 120});
        // Pieces are added back to front: flame, fins, body, nose, window, then the flat star dots
        // on top.
        addEllipse(f, 8.0f, 24.0f, 3.5f, 3.5f, fire, 1);
        addEllipse(f, 9.5f, 17.5f, 3.0f, 1.6f, red, 2, -0.8f);
        addEllipse(f, 14.5f, 22.5f, 3.0f, 1.6f, red, 3, -0.8f);
        addCapsule(f, 11.0f, 21.0f, 20.0f, 12.0f, 4.6f, white, 4);
        addEllipse(f, 21.5f, 10.5f, 3.6f, 3.6f, red, 5);
        addEllipse(f, 15.5f, 16.5f, 2.0f, 2.0f, glass, 6);
        addFlat(f, 24.5f, 25.5f, 0.5f, 0.5f, {255, 255, 200}, 9);
        addFlat(f, 6.5f, 9.5f, 0.5f, 0.5f, {255, 255, 200}, 9);
        addFlat(f, 25.5f, 17.5f, 0.5f, 0.5f, {200, 220, 255}, 9);
        break;
    case 1:  // cloak
        addTile(f, {40, 140, 140});
        addEllipse(f, 16, 21, 8.5f, 8.5f, cloth, 1);
        addEllipse(f, 16, 12, 6.5f, 6.5f, cloth, 2);
        addEllipse(f, 16, 13.5f, 4.0f, 3.8f, hoodShadow, 3);
        addFlat(f, 14.5f, 13.5f, 0.5f, 0.5f, {255, 240, 120}, 9);
        addFlat(f, 17.5f, 13.5f, 0.5f, 0.5f, {255, 240, 120}, 9);
        addFlat(f, 16, 24, 0.5f, 4.0f, {96, 48, 160}, 9);
        addFlat(f, 6.5f, 8.5f, 0.5f, 1.5f, {255, 255, 255}, 9);
        addFlat(f, 6.5f, 8.5f, 1.5f, 0.5f, {255, 255, 255}, 9);
        addFlat(f, 25.5f, 22.5f, 0.5f, 1.5f, {255, 255, 255}, 9);
        addFlat(f, 25.5f, 22.5f, 1.5f, 0.5f, {255, 255, 255}, 9);
        break;
    case 2:  // winged shoe
        addTile(f, {60, 150, 70});
        addEllipse(f, 8.0f, 12.0f, 4.5f, 1.8f, white, 1, -0.5f);
        addEllipse(f, 8.5f, 15.0f, 4.5f, 1.8f, white, 2, -0.2f);
        addEllipse(f, 9.5f, 18.0f, 4.0f, 1.6f, white, 3, 0.1f);
        // The two shoe ellipses share part 4, so no seam is drawn where they overlap.
        addEllipse(f, 13.5f, 15.5f, 4.5f, 5.5f, red, 4);
        addEllipse(f, 17.5f, 20.0f, 8.5f, 4.0f, red, 4);
        addCapsule(f, 9.0f, 24.0f, 25.0f, 24.0f, 1.6f, white, 5);
        addFlat(f, 15.5f, 15.5f, 1.5f, 0.5f, {255, 255, 255}, 9);
        addFlat(f, 17.5f, 17.5f, 1.5f, 0.5f, {255, 255, 255}, 9);
        break;
    default:  // brothers
        addTile(f, {200, 150, 40});
        addEllipse(f, 10.5f, 26.0f, 5.0f, 3.5f, shirtBlue, 1);
        addEllipse(f, 21.5f, 26.0f, 5.0f, 3.5f, shirtGreen, 2);
        addEllipse(f, 10.5f, 17.5f, 5.5f, 5.5f, skin, 3);
        addEllipse(f, 10.5f, 13.5f, 5.8f, 3.2f, capRed, 4);
        addEllipse(f, 21.5f, 17.5f, 5.5f, 5.5f, skin, 5);
        addEllipse(f, 21.5f, 13.5f, 5.8f, 3.2f, capBlue, 6);
        addFlat(f, 8.5f, 18.0f, 0.5f, 1.0f, eyeDark, 9);
        addFlat(f, 12.5f, 18.0f, 0.5f, 1.0f, eyeDark, 9);
        addFlat(f, 19.5f, 18.0f, 0.5f, 1.0f, eyeDark, 9);
        addFlat(f, 23.5f, 18.0f, 0.5f, 1.0f, eyeDark, 9);
        break;
    }
    Picture p = makePicture(32, 32);
    renderFigure(p, f, {0, 0, 0, 1, false});
    return p;
}

// A plus-shaped glint: a white centre and four arms, each size pixels long, in colour c.
void sparkle(Picture& p, int x, int y, int size, Rgb c) {
    plot(p, x, y, {255, 255, 255});
    for (int r = 1; r <= size; ++r) {
        plot(p, x - r, y, c);
        plot(p, x + r, y, c);
        plot(p, x, y - r, c);
        plot(p, x, y + r, c);
    }
}

// A puff of smoke or dust: a lit ball.
void addPuff(Figure& f, float x, float y, float r, const Ramp& ramp, int part) {
    // Puffs with a radius under 0.8 are dropped, so shrinking smoke vanishes instead of leaving
    // single specks.
    if (r >= 0.8f) addEllipse(f, x, y, r, r * 0.9f, ramp, part);
}

// Rocket take-off: a flash at the feet and a ring of fire that spreads
// along the ground and turns to smoke.
Picture rocketFrame(int k) {
    Picture p = makePicture(73, 47);
    const Ramp smoke = {{250, 246, 240}, {214, 206, 198}, {166, 156, 150}, {116, 108, 106}};
    Figure f;
    const float cx = 36, cy = 32;
    // The ring widens each frame and stays flat like a ring on the ground; at k = 2 the radii are
    // 18.2 and 4.5.
    const float rx = 9 + 4.6f * k, ry = 2.7f + 0.9f * k;
    const int balls = 12;
    for (int i = 0; i < balls; ++i) {
        // From frame 4, balls for which hashRange returns 0 are skipped, so the ring opens gaps.
        if (k >= 4 && hashRange(i, k, 9, 3) == 0) continue;  // the ring breaks up
        const float a = 2 * Pi * i / balls + 0.2f * k;
        // Puff radius shrinks by 0.6 a frame and odd balls are 0.8 larger. The jump of the base
        // from 4.8 to 5.5 at frame 3 comes with the change from the fire ramp to the smoke ramp.
        // Alternating parts 0 and 1 draw seams between neighbouring balls.
        const float r = (k < 3 ? 4.8f : 5.5f) - 0.6f * k + (i % 2) * 0.8f;
        addPuff(f, cx + rx * std::cos(a), cy + ry * std::sin(a) + 2, r, k < 3 ? fire : smoke, i % 2);
    }
    // The flash core is 9, 6 and 3 in frames 0 to 2, and from frame 3 it is 0 or less and skipped.
    const float core = 9.0f - 3.0f * k;
    if (core > 1) {
        addEllipse(f, cx, cy + 1, core * 1.4f, core * 0.8f, fire, 20);
        addEllipse(f, cx, cy + 1.5f, core * 0.8f, core * 0.45f, {{255, 255, 240}, {255, 252, 214}, {255, 236, 150}, {255, 210, 90}}, 21);
    }
    renderFigure(p, f, {0, 0, 0, 1, false});
    // streaks thrown upward by the blast
    if (k <= 3)
        for (int i = 0; i < 6; ++i) {
            // Six streaks about 7 pixels apart are plotted after the render so they lie over the
            // figure. They start 4 pixels higher and 1 pixel shorter each frame through frame 3.
            const int x = static_cast<int>(cx) + (i - 3) * 7 + 3 + hashRange(i, 0, 4, 3);
            const int top = 20 - 4 * k + hashRange(i, 1, 4, 6), len = 5 + hashRange(i, 2, 4, 4) - k;
            for (int y = 0; y < len; ++y) plot(p, x, top + y, y == 0 ? Rgb{255, 255, 220} : Rgb{255, 200, 80});
        }
    return p;
}

// The cloak: violet smoke swirling out from the body and thinning away.
Picture cloakFrame(int k) {
    Picture p = makePicture(86, 86);
    const Ramp smoke = {{226, 190, 255}, {164, 110, 230}, {112, 66, 184}, {70, 36, 128}};
    const Ramp smokeLight = {{248, 230, 255}, {210, 170, 250}, {160, 116, 220}, {110, 70, 170}};
    Figure f;
    const float cx = 46, cy = 52;
    for (int i = 0; i < 10; ++i) {
        // From frame 5 a puff is skipped when its hashRange value is below (k - 4) * 2 - 1, a
        // threshold of 1, 3 and 5 in frames 5, 6 and 7.
        if (k >= 5 && hashRange(i, k, 7, 8) < (k - 4) * 2 - 1) continue;
        float a = i * 2 * Pi / 10 + k * 0.38f;
        // The ring turns 0.38 rad and widens 3.1 pixels a frame. Odd puffs sit 3 further out and
        // are 1 smaller, and y is squashed to 0.8 to tilt the ring. Each puff is its own part, so
        // every overlap draws a seam.
        float r = 9 + 3.1f * k + (i % 2) * 3;
        float size = 8.0f - 0.7f * k - (i % 2);
        addPuff(f, cx + r * std::cos(a), cy + r * std::sin(a) * 0.8f, size, i % 2 ? smokeLight : smoke, i);
    }
    renderFigure(p, f, {0, 0, 0, 1, false});
    for (int i = 0; i < 6; ++i) {
        // Frame 0 has no sparkles. After that their arm length alternates 2, 1, 2 with the frame.
        if (k == 0) continue;
        float a = i * Pi / 3 + k * 0.6f;
        float r = 14 + 2.5f * k + hashRange(i, k, 3, 5);
        sparkle(p, rnd(cx + r * std::cos(a)), rnd(cy + r * std::sin(a) * 0.8f), k % 2 + 1, {240, 200, 255});
    }
    return p;
}

// The shoes: ribbons of wind spiralling up round the runner, speed lines
// streaming off behind and a few feathers let loose.
Picture shoesFrame(int k) {
    Picture p = makePicture(129, 115);
    const float cx = 41, feet = 92;
    const Ramp wind = {{250, 255, 250}, {190, 246, 214}, {120, 214, 170}, {60, 150, 120}};
    const Ramp windBack = {{190, 246, 214}, {130, 214, 176}, {90, 176, 140}, {50, 120, 100}};
    Figure back, front;
    const int steps = 24;
    for (int j = 0; j < 4; ++j) {
        // stacked rings of wind that turn, rise and widen; each is an arc
        // drawn in short strokes, thinner where it passes behind the legs
        const float y0 = feet - 3 - 11.0f * j - 2.0f * k;
        const float rx = 13 + 3.0f * j + 2.5f * k, ry = rx * 0.32f;
        // Each arc spans 1.3 pi radians, cut to 0.75, 0.5 and 0.25 of that in frames 5, 6 and 7.
        const float span = 1.3f * Pi * (k >= 5 ? 1 - 0.25f * (k - 4) : 1.0f);
        const float a0 = -0.25f * Pi + 0.5f * k + 1.3f * j;
        for (int i = 0; i < steps; ++i) {
            const float aa = a0 + span * i / steps, ab = a0 + span * (i + 1) / steps;
            // Stroke width tapers from 1.7 at the arc's start to about 0.84 at its last stroke.
            const float w = 1.7f - 0.9f * i / steps;
            const float xa = cx + rx * std::cos(aa), ya = y0 + ry * std::sin(aa);
            const float xb = cx + rx * std::cos(ab), yb = y0 + ry * std::sin(ab);
            // A stroke whose two end sines sum to more than zero lies on the lower, nearer half of
            // the ring and goes in front. The rest go behind, 0.7 as wide and in the darker ramp.
            if (std::sin(aa) + std::sin(ab) > 0)
                addCapsule(front, xa, ya, xb, yb, w, wind, j);
            else
                addCapsule(back, xa, ya, xb, yb, w * 0.7f, windBack, j);
        }
    }
    // Back strokes and front strokes are rendered as separate figures in that order, so the front
    // covers the back and no seam is drawn between the two layers.
    renderFigure(p, back, {0, 0, 0, 1, false});
    renderFigure(p, front, {0, 0, 0, 1, false});
    // Each of the six speed lines sits 7 rows below the last with hashRange jitter, starts 6
    // pixels further right each frame and grows 2 shorter. It has a 4-pixel light head and a shade
    // underline that runs from its fourth pixel to 3 short of its end.
    for (int i = 0; i < 6; ++i) {
        const int y = 56 + i * 7 + hashRange(i, 0, 5, 4);
        const int len = 16 + hashRange(i, 1, 5, 14) - 2 * k;
        const int x0 = static_cast<int>(cx) + 24 + 6 * k + hashRange(i, 2, 5, 14);
        for (int x = 0; x < len; ++x) {
            plot(p, x0 + x, y, x < 4 ? wind.light : wind.base);
            if (x > 2 && x < len - 3) plot(p, x0 + x, y + 1, wind.shade);
        }
    }
    Figure feathers;
    for (int i = 0; i < 3; ++i) {
        const float fx = cx - 16 + 16.0f * i + 3.0f * k, fy = 60 - 5.0f * k - 6.0f * (i % 2);
        // Feathers drift 3 right and 5 up and turn 0.35 rad each frame, with alternate ones 6
        // higher; none are drawn in frame 7.
        if (k < 7) addEllipse(feathers, fx, fy, 3.8f, 1.5f, white, i, -0.6f + 0.35f * k + i);
    }
    renderFigure(p, feathers, {0, 0, 0, 1, false});
    return p;
}

// The brothers: two clouds pop at the sides and a brother peeks out of each.
Picture brotherFrame(int k) {
    Picture p = makePicture(145, 52);
    const Ramp cloud = {{255, 255, 255}, {232, 236, 246}, {184, 190, 214}, {130, 136, 170}};
    Figure f;
    for (int side = -1; side <= 1; side += 2) {
        // The two clouds sit either side of column 73 and move 6 pixels further out each frame.
        const float cx = 73 + side * (26 + 6.0f * k), cy = 34;
        // The cloud radius runs 6, 7.5, 9 and 10.5 in frames 0 to 3, then drops back to 9 in frame
        // 4.
        const float r = 6 + 1.5f * k - (k == 4 ? 3 : 0);
        for (int i = 0; i < 5; ++i) {
            float a = i * 2 * Pi / 5 + side;
            // Five puffs ring each centre, with the ring turned by the side value in radians so
            // the two clouds differ; parts 10 to 14 draw seams between the puffs.
            addPuff(f, cx + r * 0.9f * std::cos(a), cy + r * 0.7f * std::sin(a), r * 0.7f, cloud, 10 + i);
        }
        // Heads appear from frame 2 and rise 2 pixels a frame; the left brother gets the blue cap
        // and the right one the red.
        if (k >= 2) {
            // a brother's head in his own cap colour
            const float hx = cx, hy = cy - 2 - (k - 2) * 2.0f;
            addEllipse(f, hx, hy, 5.5f, 5.2f, skin, 20);
            addEllipse(f, hx, hy - 3.5f, 5.8f, 3.0f, side < 0 ? capBlue : capRed, 21);
            addFlat(f, hx - 2.0f, hy + 0.5f, 0.5f, 1.0f, eyeDark, 22);
            addFlat(f, hx + 2.0f, hy + 0.5f, 0.5f, 1.0f, eyeDark, 22);
        }
    }
    renderFigure(p, f, {0, 0, 0, 1, false});
    // Four sparkles above the middle appear in frames 0 to 3 only and rise 2 pixels a frame; their
    // arm length alternates between 1 and 2 by frame and index.
    for (int i = 0; i < 4; ++i)
        if (k <= 3) sparkle(p, 73 + (i - 2) * 12 + 6, 14 + (i % 2) * 8 - k * 2, 1 + (k + i) % 2, {255, 230, 120});
    return p;
}

// kind indexes the three colours, so it must be 0, 1 or 2. An available dot uses the full colour,
// while an unavailable one is mostly grey with a hint of the colour and a fixed dark line.
Picture statusDot(int kind, bool available) {
    // The 7 by 7 mask of a disc; '#' marks a filled pixel.
    static const char* shape[7] = {"..###..", ".#####.", "#######", "#######", "#######", ".#####.", "..###.."};
    const Rgb colors[3] = {{255, 92, 56}, {70, 150, 255}, {90, 220, 90}};
    Rgb fill = available ? colors[kind] : mix({118, 114, 124}, colors[kind], 1, 5);
    Rgb light = available ? mix(colors[kind], {255, 255, 255}, 1, 2) : mix(fill, {255, 255, 255}, 1, 5);
    Rgb line = available ? mix(colors[kind], {20, 14, 26}, 3, 5) : Rgb{58, 54, 62};
    Picture p = makePicture(7, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            if (shape[y][x] != '#') continue;
            // A filled pixel counts as edge when it lies on the border or any four-neighbour is
            // unfilled. The border tests come first, so the neighbour lookups stay inside the
            // mask.
            bool edge = x == 0 || y == 0 || x == 6 || y == 6 || shape[y][x - 1] != '#' || shape[y][x + 1] != '#' ||
                        shape[y - 1][x] != '#' || shape[y + 1][x] != '#';
            plot(p, x, y, edge ? line : fill);
        }
    if (available) {
        // Three highlight pixels at the upper left of the inside.
        plot(p, 2, 2, light);
        plot(p, 3, 2, light);
        plot(p, 2, 3, light);
    } else {
        plot(p, 3, 3, line);  // a hollow centre: this level is out of reach
    }
    return p;
}

}  // namespace

void makeItemSheets(std::vector<Sheet>& out) {
    // Each strip's picture is the frame width times the frame count wide; here that is 4 icons of
    // 32, or 128.
    Sheet items{"zpItem.png", 4, 1, 32, 32, -1, -1, makePicture(128, 32)};
    for (int i = 0; i < 4; ++i) blitFrame(items.pic, icon(i), i, 4);
    out.push_back(items);

    Sheet rocket{"zpRocketEffect.png", 6, 1, 73, 47, 36, 36, makePicture(438, 47)};
    for (int k = 0; k < 6; ++k) blitFrame(rocket.pic, rocketFrame(k), k, 6);
    out.push_back(rocket);

    Sheet cloak{"zpInvisibleEffect.png", 8, 1, 86, 86, 46, 69, makePicture(688, 86)};
    for (int k = 0; k < 8; ++k) blitFrame(cloak.pic, cloakFrame(k), k, 8);
    out.push_back(cloak);

    Sheet shoes{"zpShoesEffect.png", 8, 1, 129, 115, 41, 84, makePicture(1032, 115)};
    for (int k = 0; k < 8; ++k) blitFrame(shoes.pic, shoesFrame(k), k, 8);
    out.push_back(shoes);

    Sheet brothers{"zpBrotherEffect.png", 5, 1, 145, 52, 73, 38, makePicture(725, 52)};
    for (int k = 0; k < 5; ++k) blitFrame(brothers.pic, brotherFrame(k), k, 5);
    out.push_back(brothers);

    // Of the six dots, i % 3 picks the colour and i < 3 marks availability, giving an available
    // row of three and a greyed row. The picture is 3 by 2 dots of 7, so 21 by 14.
    Sheet status{"status.png", 3, 2, 7, 7, -1, -1, makePicture(21, 14)};
    for (int i = 0; i < 6; ++i) blitFrame(status.pic, statusDot(i % 3, i < 3), i, 3);
    out.push_back(status);
}
