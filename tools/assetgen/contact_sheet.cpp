// The review sheet: every frame of every sheet on grey, with the cell each
// frame belongs to outlined, so a glance shows whether the pieces sit in it.
#include <algorithm>

#include "assetgen.h"

namespace {

constexpr int SheetWidth = 1120;
constexpr int Gap = 4;
const Rgb ground = {128, 128, 132};
const Rgb frameGround = {108, 108, 114};
const Rgb cellLine = {170, 170, 176};
const Rgb label = {250, 250, 250};

// Walks the layout once to place (draw = true) or only to measure.
int layOut(Picture* out, const std::vector<Sheet>& sheets) {
    int y = Gap;
    for (const Sheet& s : sheets) {
        const int frames = s.across * s.down;
        std::string title = s.name + "  " + std::to_string(s.fw) + "X" + std::to_string(s.fh) + "  " +
                            std::to_string(frames) + (frames == 1 ? " FRAME" : " FRAMES");
        if (out) drawText(*out, Gap, y, title, label);
        y += 10;
        int x = Gap, rowH = 0;
        for (int n = 0; n < frames; ++n) {
            if (x + s.fw > SheetWidth - Gap) {
                x = Gap;
                y += rowH + Gap;
                rowH = 0;
            }
            if (out) {
                fillRect(*out, x, y, s.fw, s.fh, frameGround);
                if (s.anchorX >= 0) {
                    const int cx = x + s.anchorX - 16, cy = y + s.anchorY - 16;
                    for (int i = 0; i < 32; i += 2) {
                        plot(*out, cx + i, cy, cellLine);
                        plot(*out, cx + i, cy + 31, cellLine);
                        plot(*out, cx, cy + i, cellLine);
                        plot(*out, cx + 31, cy + i, cellLine);
                    }
                }
                Picture frame = cropPicture(s.pic, (n % s.across) * s.fw, (n / s.across) * s.fh, s.fw, s.fh);
                if (s.fw >= 30) drawText(*out, x + 1, y + 1, std::to_string(n), {138, 138, 146});
                blit(*out, frame, x, y);
            }
            x += s.fw + Gap;
            rowH = std::max(rowH, s.fh);
        }
        y += rowH + Gap * 3;
    }
    return y;
}

}  // namespace

Picture makeContactSheet(const std::vector<Sheet>& sheets) {
    Picture out = makePicture(SheetWidth, layOut(nullptr, sheets), ground);
    layOut(&out, sheets);
    return out;
}
