/*
 * Builds a figure as an ordered list of shapes (ellipses, capsules, shaded rectangles and flat
 * rectangles) and rasterises it into a picture under a placement that offsets, rotates, scales and
 * can mirror it. The add functions only append, so call order sets stacking: a later shape covers
 * an earlier one. renderFigure turns the shapes' local bounds into a clipped pixel box. For each
 * pixel it maps the centre back into figure space, finds the topmost shape hit and picks a light,
 * base or shade tone from that shape's surface direction against a fixed light. A second pass over
 * that per-pixel top-shape map draws the outline ring and a seam colour where a shape meets a
 * later shape of a different part.
 */
#include <algorithm>
#include <cmath>

#include "assetgen.h"

// The rotation angle is in radians and is stored in the shape's r field, the same field a capsule
// uses for its radius.
void addEllipse(Figure& f, float cx, float cy, float rx, float ry, const Ramp& ramp, int part, float angle) {
    f.shapes.push_back({ShapeEllipse, cx, cy, rx, ry, angle, ramp, part});
}

// The capsule is the segment from (x0, y0) to (x1, y1) widened by radius r, so both ends are
// round.
void addCapsule(Figure& f, float x0, float y0, float x1, float y1, float r, const Ramp& ramp, int part) {
    f.shapes.push_back({ShapeCapsule, x0, y0, x1, y1, r, ramp, part});
}

void addRect(Figure& f, float cx, float cy, float hw, float hh, const Ramp& ramp, int part) {
    f.shapes.push_back({ShapeRect, cx, cy, hw, hh, 0, ramp, part});
}

// A flat shape is a rectangle whose ramp holds c in all four slots; renderFigure always gives it
// the base tone, never gives it a seam and never lets it cause one.
void addFlat(Figure& f, float cx, float cy, float hw, float hh, Rgb c, int part) {
    f.shapes.push_back({ShapeFlat, cx, cy, hw, hh, 0, Ramp{c, c, c, c}, part});
}

namespace {

// Whether (x, y) lies in the shape; if so, a surface direction for lighting.
bool shapeHit(const Shape& s, float x, float y, float& nx, float& ny) {
    switch (s.kind) {
    case ShapeEllipse: {
        float u = x - s.ax, v = y - s.ay;
        float c = std::cos(s.r), sn = std::sin(s.r);
        // The point is rotated by minus the angle into the ellipse's own axes and divided by the
        // radii, so the ellipse becomes the unit circle. The normal is that unit offset rotated
        // back. Example: angle 0, radii 4 and 2, point 2 right of centre gives u2 = 0.5, so it is
        // inside with normal (0.5, 0).
        float u2 = (u * c + v * sn) / s.bx, v2 = (-u * sn + v * c) / s.by;
        if (u2 * u2 + v2 * v2 > 1.0f) return false;
        nx = u2 * c - v2 * sn;
        ny = u2 * sn + v2 * c;
        return true;
    }
    case ShapeCapsule: {
        float dx = s.bx - s.ax, dy = s.by - s.ay;
        float len2 = dx * dx + dy * dy;
        // t is the point's projection onto the segment as a fraction of its length; a zero-length
        // segment makes the capsule a circle round (ax, ay).
        float t = len2 > 0 ? ((x - s.ax) * dx + (y - s.ay) * dy) / len2 : 0;
        t = std::clamp(t, 0.0f, 1.0f);
        float ex = x - (s.ax + t * dx), ey = y - (s.ay + t * dy);
        if (ex * ex + ey * ey > s.r * s.r) return false;
        // The normal is the offset from the nearest spine point divided by the radius, so its
        // length runs from 0 on the spine to 1 at the rim.
        nx = ex / s.r;
        ny = ey / s.r;
        return true;
    }
    case ShapeRect:
    case ShapeFlat: {
        float u = x - s.ax, v = y - s.ay;
        if (std::fabs(u) > s.bx || std::fabs(v) > s.by) return false;
        // Scaling by 0.7 keeps the corner direction, where both terms reach 0.7, just under length
        // 1, while the centre gives 0 and so the base tone.
        nx = 0.7f * u / s.bx;
        ny = 0.7f * v / s.by;
        return true;
    }
    }
    return false;
}

void shapeBounds(const Shape& s, float& x0, float& y0, float& x1, float& y1) {
    if (s.kind == ShapeCapsule) {
        x0 = std::min(s.ax, s.bx) - s.r;
        x1 = std::max(s.ax, s.bx) + s.r;
        y0 = std::min(s.ay, s.by) - s.r;
        y1 = std::max(s.ay, s.by) + s.r;
    } else {
        // A rotated ellipse always lies within a circle of its larger radius; rectangles get 1.5
        // times their larger half-size, which covers their corners at about 1.41 times.
        float m = s.kind == ShapeEllipse ? std::max(s.bx, s.by) : std::max(s.bx, s.by) * 1.5f;
        x0 = s.ax - m;
        x1 = s.ax + m;
        y0 = s.ay - m;
        y1 = s.ay + m;
    }
}

}  // namespace

void renderFigure(Picture& p, const Figure& f, const Placement& at, bool outline) {
    if (f.shapes.empty()) return;
    // The local box of the whole figure is the union of every shape's box.
    float lx0 = 1e9f, ly0 = 1e9f, lx1 = -1e9f, ly1 = -1e9f;
    for (const Shape& s : f.shapes) {
        float a, b, c, d;
        shapeBounds(s, a, b, c, d);
        lx0 = std::min(lx0, a);
        ly0 = std::min(ly0, b);
        lx1 = std::max(lx1, c);
        ly1 = std::max(ly1, d);
    }
    const float ca = std::cos(at.angle), sa = std::sin(at.angle);
    // A zero or negative scale falls back to 1, which keeps the divisions by sc below away from
    // zero.
    const float sc = at.scale > 0 ? at.scale : 1.0f;
    float wx0 = 1e9f, wy0 = 1e9f, wx1 = -1e9f, wy1 = -1e9f;
    // The four corners of the local box (bit 0 picks x, bit 1 picks y) are mirrored, rotated,
    // scaled and offset, and their extremes give the world box.
    for (int k = 0; k < 4; ++k) {
        float lx = (k & 1) ? lx1 : lx0, ly = (k & 2) ? ly1 : ly0;
        if (at.mirror) lx = -lx;
        float wx = at.x + sc * (lx * ca - ly * sa), wy = at.y + sc * (lx * sa + ly * ca);
        wx0 = std::min(wx0, wx);
        wy0 = std::min(wy0, wy);
        wx1 = std::max(wx1, wx);
        wy1 = std::max(wy1, wy);
    }
    // Two pixels of slack leave room for the outline ring. The box is clipped to the picture, and
    // nothing is drawn when it lies wholly outside.
    const int bx0 = std::max(0, static_cast<int>(std::floor(wx0)) - 2);
    const int by0 = std::max(0, static_cast<int>(std::floor(wy0)) - 2);
    const int bx1 = std::min(p.w - 1, static_cast<int>(std::ceil(wx1)) + 2);
    const int by1 = std::min(p.h - 1, static_cast<int>(std::ceil(wy1)) + 2);
    if (bx0 > bx1 || by0 > by1) return;
    const int bw = bx1 - bx0 + 1, bh = by1 - by0 + 1;

    // Top shape and tone at each pixel of the box.
    std::vector<int> top(static_cast<size_t>(bw) * bh, -1);
    std::vector<Rgb> tone(top.size(), Clear);
    const float lightX = -0.55f, lightY = -0.83f;
    for (int y = by0; y <= by1; ++y)
        for (int x = bx0; x <= bx1; ++x) {
            // Sample at the pixel centre and apply the inverse placement: undo the offset, rotate
            // by minus the angle, divide by the scale, then mirror.
            float dx = x + 0.5f - at.x, dy = y + 0.5f - at.y;
            float lx = (dx * ca + dy * sa) / sc, ly = (-dx * sa + dy * ca) / sc;
            if (at.mirror) lx = -lx;
            // Shapes are tested from last to first, so the first hit is the topmost; its index and
            // tone are stored and the search stops.
            for (int i = static_cast<int>(f.shapes.size()) - 1; i >= 0; --i) {
                const Shape& s = f.shapes[i];
                float nx, ny;
                if (!shapeHit(s, lx, ly, nx, ny)) continue;
                // The normal is mirrored and turned forward into screen space, so light always
                // comes from the same screen direction however the figure is placed.
                if (at.mirror) nx = -nx;
                float sx = nx * ca - ny * sa, sy = nx * sa + ny * ca;
                // lit is the dot product with the up-left light: above 0.45 picks light, below
                // -0.35 picks shade, anything else picks base. For example, normal (-0.6, -0.8) at
                // angle 0 gives 0.33 + 0.664 = 0.994, so it takes the light tone.
                float lit = sx * lightX + sy * lightY;
                Rgb c = s.kind == ShapeFlat ? s.ramp.base
                        : lit > 0.45f       ? s.ramp.light
                        : lit < -0.35f      ? s.ramp.shade
                                            : s.ramp.base;
                size_t k = static_cast<size_t>(y - by0) * bw + (x - bx0);
                top[k] = i;
                tone[k] = lift(c);
                break;
            }
        }
    // Positions outside the box count as empty (-1).
    auto topAt = [&](int x, int y) {
        if (x < bx0 || y < by0 || x > bx1 || y > by1) return -1;
        return top[static_cast<size_t>(y - by0) * bw + (x - bx0)];
    };
    for (int y = by0; y <= by1; ++y)
        for (int x = bx0; x <= bx1; ++x) {
            int i = topAt(x, y);
            size_t k = static_cast<size_t>(y - by0) * bw + (x - bx0);
            if (i < 0) {
                // An empty pixel becomes Ink when any four-neighbour is covered; with outline off,
                // empty pixels are left untouched.
                if (outline && (topAt(x - 1, y) >= 0 || topAt(x + 1, y) >= 0 || topAt(x, y - 1) >= 0 ||
                                topAt(x, y + 1) >= 0))
                    plot(p, x, y, Ink);
                continue;
            }
            const Shape& s = f.shapes[i];
            bool under = false;
            // A pixel of a non-flat shape takes its line colour when a four-neighbour belongs to a
            // later non-flat shape of another part. That traces a seam along the edge where the
            // later shape covers it; shapes that share a part number join without one.
            if (s.kind != ShapeFlat) {
                const int nb[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
                for (const auto& d : nb) {
                    int j = topAt(x + d[0], y + d[1]);
                    if (j > i && f.shapes[j].part != s.part && f.shapes[j].kind != ShapeFlat) under = true;
                }
            }
            plot(p, x, y, under ? lift(s.ramp.line) : tone[k]);
        }
}
