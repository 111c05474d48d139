// The runner: a small kid in a red cap, blue shirt and yellow shoes, drawn
// from shaded shapes so that every facing, run step and the fall share one
// body. The origin of the figure is the point between the feet on the ground.
#include <cmath>

#include "assetgen.h"

namespace {

constexpr float Pi = 3.14159265f;

// Each Ramp holds four colours in the order light, base, shade, line, which is how cap.shade below
// and tinted in field_pieces read them.
const Ramp skin = {{255, 226, 194}, {244, 190, 150}, {210, 140, 108}, {150, 86, 66}};
const Ramp hair = {{152, 96, 58}, {112, 64, 38}, {78, 42, 28}, {52, 26, 20}};
const Ramp cap = {{255, 116, 104}, {224, 50, 58}, {158, 28, 46}, {98, 16, 34}};
const Ramp shirt = {{120, 178, 255}, {62, 118, 232}, {40, 74, 172}, {24, 40, 112}};
// shirtFar and shoesFar start at the base colour of shirt and shoes, one step darker, so limbs on
// the far side of the side view read as behind the body.
const Ramp shirtFar = {{62, 118, 232}, {44, 86, 190}, {32, 58, 140}, {22, 34, 96}};
const Ramp shorts = {{84, 84, 140}, {56, 54, 104}, {38, 36, 74}, {24, 22, 50}};
const Ramp shoes = {{255, 222, 110}, {240, 166, 40}, {184, 106, 30}, {112, 60, 20}};
const Ramp shoesFar = {{240, 166, 40}, {200, 126, 34}, {150, 84, 26}, {100, 54, 18}};
const Ramp skinFar = {{236, 180, 140}, {214, 150, 112}, {180, 112, 86}, {130, 72, 56}};
const Ramp pack = {{250, 214, 120}, {222, 170, 80}, {170, 118, 52}, {110, 72, 34}};
const Rgb eyeDark = {34, 26, 48};
const Rgb eyeWhite = {250, 250, 252};
const Rgb cheek = {250, 140, 140};
const Rgb mouth = {150, 50, 60};
const Rgb badge = {255, 244, 200};

// Only one side facing is built; the opposite facing comes from mirroring the rendered frame.
enum View { Side, Front, Back };
enum Eyes { EyesOpen, EyesShut, EyesCrossed, EyesWide };

// Offsets in pixels from the ground origin between the feet, with y growing downward, so a
// negative y lies above the ground.
struct Pose {
    View view = Front;
    float bob = 0;   // upper body drops by this much
    float lean = 0;  // head and shoulders move forward (side view)
    float footAx = -3, footAy = 0, footBx = 3, footBy = 0;      // side: A near, B far
    float handAx = -8, handAy = -11, handBx = 8, handBy = -11;  // relative to the ground origin
    Eyes eyes = EyesOpen;
};

// Draws a leg as a capsule from the hip down to 2.2 above the foot, then a shoe. A nonzero toe
// pushes the shoe forward and widens it from 2.8 to 3.4; the side view passes 1.2, and the front
// and back views pass 0.
void addLeg(Figure& f, float hipX, float hipY, float footX, float footY, float toe, bool far) {
    addCapsule(f, hipX, hipY, footX, footY - 2.2f, 1.8f, far ? skinFar : skin, 10);
    addEllipse(f, footX + toe, footY - 1.9f, toe != 0 ? 3.4f : 2.8f, 2.0f, far ? shoesFar : shoes, 11);
}

void addFrontEyes(Figure& f, float x, float y, Eyes eyes) {
    // side takes -1 and then +1, placing the two eyes 3.5 left and right of x.
    for (int side = -1; side <= 1; side += 2) {
        float ex = x + side * 3.5f;
        switch (eyes) {
        case EyesOpen:
            addFlat(f, ex, y, 1.0f, 1.5f, eyeDark, 30);
            addFlat(f, ex + 0.5f, y - 1.0f, 0.5f, 0.5f, eyeWhite, 30);
            break;
        case EyesWide:
            addFlat(f, ex, y, 1.5f, 2.0f, eyeWhite, 30);
            addFlat(f, ex, y + 0.5f, 0.6f, 0.6f, eyeDark, 30);
            break;
        case EyesShut:
            addFlat(f, ex, y + 0.8f, 1.5f, 0.5f, eyeDark, 30);
            break;
        case EyesCrossed:
            // Two diagonals of three dots each cross at the eye centre, which is drawn twice,
            // forming an X.
            for (int k = -1; k <= 1; ++k) {
                addFlat(f, ex + k, y + k, 0.5f, 0.5f, eyeDark, 30);
                addFlat(f, ex + k, y - k, 0.5f, 0.5f, eyeDark, 30);
            }
            break;
        }
    }
}

// The side view returns early. Front and back share the rest, and the back view adds the pack and
// replaces the face with the back of the head and a cap strap.
Figure buildRunner(const Pose& p) {
    Figure f;
    // bob is added in full to the shirt, head and hands, by half to the shorts, and not at all to
    // the hips and feet, so the feet stay planted while the body sags.
    const float b = p.bob;
    if (p.view == Side) {
        // lean moves the head by its full amount and the shirt and shoulders by half, tilting the
        // torso forward.
        const float lean = p.lean;
        // far arm, far leg, body, near leg, head, near arm
        addCapsule(f, -0.5f + lean * 0.5f, -16.5f + b, p.handBx, p.handBy + b, 1.7f, shirtFar, 2);
        addEllipse(f, p.handBx, p.handBy + b, 1.9f, 1.9f, skinFar, 2);
        addLeg(f, 0.5f, -8.5f, p.footBx, p.footBy, 1.2f, true);
        addEllipse(f, 0, -9.6f + b * 0.5f, 4.8f, 3.0f, shorts, 5);
        addEllipse(f, lean * 0.5f, -14.0f + b, 5.0f, 5.4f, shirt, 5);
        addLeg(f, -0.5f, -8.5f, p.footAx, p.footAy, 1.2f, false);
        addEllipse(f, -2.2f + lean, -28.0f + b, 9.6f, 9.0f, hair, 20);
        addEllipse(f, 1.2f + lean, -26.6f + b, 8.2f, 8.0f, skin, 20);
        addEllipse(f, -0.2f + lean, -32.4f + b, 9.4f, 5.6f, cap, 22);
        addEllipse(f, 8.4f + lean, -29.2f + b, 4.8f, 1.7f, cap, 23);  // brim
        // The side face shows one eye; EyesCrossed falls through to the default open eye.
        switch (p.eyes) {
        case EyesShut:
            addFlat(f, 5.0f + lean, -24.2f + b, 1.5f, 0.5f, eyeDark, 30);
            break;
        case EyesWide:
            addFlat(f, 5.0f + lean, -25.0f + b, 1.0f, 2.0f, eyeWhite, 30);
            addFlat(f, 5.5f + lean, -24.5f + b, 0.5f, 1.0f, eyeDark, 30);
            break;
        default:
            addFlat(f, 5.0f + lean, -25.0f + b, 1.0f, 1.5f, eyeDark, 30);
            addFlat(f, 5.5f + lean, -26.0f + b, 0.5f, 0.5f, eyeWhite, 30);
            break;
        }
        addFlat(f, 4.0f + lean, -21.5f + b, 1.0f, 0.6f, cheek, 30);
        addFlat(f, 7.5f + lean, -20.8f + b, 1.0f, 0.5f, mouth, 30);
        addCapsule(f, 0.5f + lean * 0.5f, -16.5f + b, p.handAx, p.handAy + b, 1.8f, shirt, 40);
        addEllipse(f, p.handAx, p.handAy + b, 2.0f, 2.0f, skin, 40);
        return f;
    }
    const bool back = p.view == Back;
    // arms behind the body, legs, shorts, shirt, hands, head
    addCapsule(f, -5.5f, -16.5f + b, p.handAx, p.handAy + b, 1.8f, shirt, 1);
    addCapsule(f, 5.5f, -16.5f + b, p.handBx, p.handBy + b, 1.8f, shirt, 2);
    addLeg(f, -2.6f, -8.5f, p.footAx, p.footAy, 0, false);
    addLeg(f, 2.6f, -8.5f, p.footBx, p.footBy, 0, false);
    addEllipse(f, 0, -9.6f + b * 0.5f, 6.0f, 3.2f, shorts, 5);
    addEllipse(f, 0, -14.0f + b, 6.6f, 5.4f, shirt, 5);
    if (back) addEllipse(f, 0, -14.5f + b, 4.6f, 4.4f, pack, 6);
    addEllipse(f, p.handAx, p.handAy + b, 2.1f, 2.1f, skin, 7);
    addEllipse(f, p.handBx, p.handBy + b, 2.1f, 2.1f, skin, 8);
    if (back) {
        addEllipse(f, 0, -27.0f + b, 9.8f, 9.0f, hair, 20);
        addEllipse(f, 0, -32.2f + b, 10.0f, 5.8f, cap, 22);
        addFlat(f, 0, -28.0f + b, 2.5f, 0.6f, cap.shade, 30);  // cap strap
    } else {
        addEllipse(f, 0, -28.6f + b, 10.4f, 9.4f, hair, 19);
        addEllipse(f, 0, -26.4f + b, 9.2f, 8.2f, skin, 20);
        addEllipse(f, 0, -32.4f + b, 10.0f, 5.6f, cap, 22);
        addEllipse(f, 0, -29.0f + b, 8.6f, 1.8f, cap, 23);  // brim
        addFlat(f, 0, -33.5f + b, 1.5f, 1.5f, badge, 30);
        addFrontEyes(f, 0, -24.0f + b, p.eyes);
        addFlat(f, -6.0f, -21.2f + b, 1.0f, 0.6f, cheek, 30);
        addFlat(f, 6.0f, -21.2f + b, 1.0f, 0.6f, cheek, 30);
        // Wide or crossed eyes get a round open mouth; the other eye states get a flat line.
        if (p.eyes == EyesWide || p.eyes == EyesCrossed)
            addFlat(f, 0, -20.6f + b, 1.0f, 1.0f, mouth, 30);
        else
            addFlat(f, 0, -20.8f + b, 1.5f, 0.5f, mouth, 30);
    }
    return f;
}

// An idle cycle over steps 0..7: during steps 4 to 7 the body sags by 1 and the hands by 1.5 in
// all (0.5 here plus the bob), and step 6 closes the eyes.
Pose standing(View view, int step) {
    Pose p;
    p.view = view;
    p.bob = step >= 4 && step < 8 ? 1 : 0;  // a slow breath over the cycle
    p.eyes = step == 6 ? EyesShut : EyesOpen;
    // In the side view the feet and hands are drawn close together under the body.
    if (view == Side) {
        p.footAx = 1;
        p.footBx = -1.5f;
        p.handAx = 1.5f;
        p.handAy = -10.5f;
        p.handBx = -1.5f;
        p.handBy = -11;
    }
    if (step >= 4 && step < 8) {
        p.handAy += 0.5f;
        p.handBy += 0.5f;
    }
    return p;
}

Pose running(View view, int step) {
    Pose p;
    p.view = view;
    // One full stride spans six steps, with t advancing 60 degrees per step.
    const float t = 2 * Pi * step / 6;
    const float s = std::sin(t), c = std::cos(t);
    // bob runs 1, 0, -0.5 and repeats twice per stride, one dip for each footfall.
    p.bob = (step % 3 == 0) ? 1.0f : (step % 3 == 1 ? 0.0f : -0.5f);
    if (view == Side) {
        p.lean = 1.5f;
        // The feet swing in opposite phase, and each lifts only while its cosine term is positive:
        // at step 0 (s 0, c 1) foot A is raised 3.2 while foot B rests on the ground, and step 3
        // reverses them.
        p.footAx = 6.0f * s;
        p.footAy = -3.2f * std::max(0.0f, c);
        p.footBx = -6.0f * s;
        p.footBy = -3.2f * std::max(0.0f, -c);
        // Each hand swings against its foot: hand A moves with -5s while foot A moves with +6s,
        // and both hands rise by up to 1.5 at the ends of the swing.
        p.handAx = -5.0f * s + 1.0f;
        p.handAy = -12.0f - 1.5f * std::fabs(s);
        p.handBx = 5.0f * s;
        p.handBy = -12.0f - 1.5f * std::fabs(s);
    } else {
        p.footAx = -3.0f;
        p.footBx = 3.0f;
        // Facing front or back, the feet stay 6 apart and lift in turn on the sign of s, while the
        // hands rise and fall 2.5 in opposite directions.
        p.footAy = -3.5f * std::max(0.0f, s);
        p.footBy = -3.5f * std::max(0.0f, -s);
        p.handAx = -8.5f;
        p.handBx = 8.5f;
        p.handAy = -12.0f + 2.5f * s;
        p.handBy = -12.0f - 2.5f * s;
    }
    return p;
}

// Plots a 5x5 star centred on (cx, cy) with a pale centre pixel; plot drops pixels that fall
// outside the picture.
void drawStar(Picture& pic, int cx, int cy, Rgb c) {
    static const char* const star[5] = {"..#..", ".###.", "#####", ".###.", ".#.#."};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            if (star[y][x] == '#') plot(pic, cx - 2 + x, cy - 2 + y, c);
    plot(pic, cx, cy, {255, 255, 230});
}

// Twenty frames: struck, thrown up and back, a bounce, then lying dazed
// under circling stars. The body pivots about its feet.
Picture deathFrame(int k) {
    Picture pic = makePicture(80, 83);
    Pose p;
    p.view = Front;
    float angle = 0, ox = 40, oy = 70;
    // Frames 0 and 1 show the hit: arms flung up and eyes wide, with the body raised 1 and then 4
    // and tipped by -0.12 per frame.
    if (k < 2) {
        p.eyes = EyesWide;
        p.handAx = -10;
        p.handAy = -20;
        p.handBx = 10;
        p.handBy = -20;
        oy -= k == 0 ? 1 : 4;
        angle = -0.12f * k;
    } else if (k < 8) {
        // Over frames 2 to 7, t runs 0, 0.2 up to 1. The angle goes from -0.25 to -pi/2, x slides
        // 15 to the right and y arcs; at t 0.5, oy = 70 - 5 - 12 = 53, and at t 1 it settles at
        // 60.
        float t = (k - 2) / 5.0f;  // 0..1 through the flight
        p.eyes = EyesWide;
        p.handAx = -10;
        p.handAy = -22 + 6 * t;
        p.handBx = 10;
        p.handBy = -22 + 6 * t;
        p.footAx = -4;
        p.footBx = 4;
        p.footAy = -2;
        angle = -0.25f - (Pi / 2 - 0.25f) * t;
        ox = 40 + 15 * t;
        oy = 70 - 10 * t - 12 * std::sin(Pi * t);
    } else if (k < 11) {
        // Frames 8 to 10 raise the body 3, then 1.5, then 0 above oy 60, with a tilt that shrinks
        // in proportion to the lift.
        const float lift[3] = {3, 1.5f, 0};
        p.eyes = EyesCrossed;
        angle = -Pi / 2 + 0.12f * lift[k - 8] / 3;
        ox = 55;
        oy = 60 - lift[k - 8];
        p.handAx = -9;
        p.handAy = -14;
        p.handBx = 9;
        p.handBy = -14;
    } else {
        p.eyes = EyesCrossed;
        angle = -Pi / 2;
        ox = 55;
        oy = 60;
        p.handAx = -9.5f;
        p.handAy = -13;
        p.handBx = 9;
        p.handBy = -15;
        p.footAx = -3.5f;
        p.footBx = 3.5f;
    }
    // (ox, oy) and angle go to renderFigure together with the pose; the per-phase branches above
    // only set these and the pose.
    renderFigure(pic, buildRunner(p), {ox, oy, angle, 1, false});
    if (k == 0 || k == 1) {
        // the flash of the hit
        const Rgb spark = {255, 250, 170};
        for (int i = 0; i < 8; ++i) {
            float a = i * Pi / 4 + 0.3f;
            // Eight rays 45 degrees apart span radii 17..22 in frame 0 and 20..26 in frame 1, so
            // the flash spreads outward.
            float r0 = 17 + 3 * k, r1 = 22 + 4 * k;
            for (float r = r0; r <= r1; r += 1)
                plot(pic, 40 + static_cast<int>(std::lround(r * std::cos(a))),
                     48 + static_cast<int>(std::lround(r * std::sin(a))), spark);
        }
    }
    if (k >= 9) {
        // stars circling over the head, which lies at the left
        const Rgb colors[3] = {{255, 230, 80}, {120, 230, 255}, {255, 150, 220}};
        for (int i = 0; i < 3; ++i) {
            // The three stars sit 120 degrees apart and advance 0.7 radians per frame around a
            // flattened 12 by 4 ellipse.
            float a = (k - 9) * 0.7f + i * 2 * Pi / 3;
            int sx = 26 + static_cast<int>(std::lround(12 * std::cos(a)));
            int sy = 43 + static_cast<int>(std::lround(4.0f * std::sin(a)));
            drawStar(pic, sx, sy, colors[i]);
        }
    }
    // The outline is added after the sparks and stars, so they are outlined too.
    outlinePicture(pic);
    return pic;
}

// Renders one unrotated frame with the ground origin at (ox, oy), mirrored when asked.
Picture runnerFrame(int w, int h, float ox, float oy, const Pose& p, bool mirror) {
    Picture pic = makePicture(w, h);
    renderFigure(pic, buildRunner(p), {ox, oy, 0, 1, mirror});
    return pic;
}

}  // namespace

void makeCharacterSheets(std::vector<Sheet>& out) {
    // Feet stand 10 px below the cell centre in every sheet.
    Sheet stand{"character0Stand.png", 9, 4, 36, 50, 18, 37, makePicture(324, 200)};
    const View rows[4] = {Side, Side, Front, Back};
    // Row 1 repeats the side view mirrored. Each row has nine frames built from step % 8, so the
    // ninth frame repeats step 0.
    for (int row = 0; row < 4; ++row)
        for (int step = 0; step < 9; ++step)
            blitFrame(stand.pic, runnerFrame(36, 50, 18, 47, standing(rows[row], step % 8), row == 1),
                      row * 9 + step, 9);
    out.push_back(stand);

    // Row 0 faces the drawn side; row 1 holds the same steps mirrored, with its origin at x 19
    // instead of 25.
    Sheet runRL{"character0RunRL.png", 6, 2, 46, 53, 25, 38, makePicture(276, 106)};
    for (int step = 0; step < 6; ++step) {
        blitFrame(runRL.pic, runnerFrame(46, 53, 25, 48, running(Side, step), false), step, 6);
        blitFrame(runRL.pic, runnerFrame(46, 53, 19, 48, running(Side, step), true), 6 + step, 6);
    }
    out.push_back(runRL);

    // Back-view cells are 59 tall against 49 for the front view, and the origin sits 3 lower in
    // them.
    Sheet runD{"character0RunD.png", 6, 1, 38, 49, 19, 34, makePicture(228, 49)};
    Sheet runU{"character0RunU.png", 6, 1, 38, 59, 19, 37, makePicture(228, 59)};
    for (int step = 0; step < 6; ++step) {
        blitFrame(runD.pic, runnerFrame(38, 49, 19, 44, running(Front, step), false), step, 6);
        blitFrame(runU.pic, runnerFrame(38, 59, 19, 47, running(Back, step), false), step, 6);
    }
    out.push_back(runD);
    out.push_back(runU);

    // Twenty death frames fill a 5 by 4 grid of 80x83 cells.
    Sheet death{"character0Death.png", 5, 4, 80, 83, 40, 60, makePicture(400, 332)};
    for (int k = 0; k < 20; ++k) blitFrame(death.pic, deathFrame(k), k, 5);
    out.push_back(death);
}
