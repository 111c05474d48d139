#include "match/bombs.h"
#include "match/drawing.h"
#include "match/players.h"
#include "platform/kit.h"
#include "state/assets.h"

const int levelRingDots[2][8] = {{473, 477, 485, 494, 501, 502, 497, 489}, {440, 432, 427, 429, 436, 445, 453, 457}};

struct RingStyle {
    int filledFrame;
    int filledDy;
    int unavailableFrame;
    int unavailableDy;
};

static const RingStyle powerRing = {0, 0, 3, 1};
static const RingStyle countRing = {1, 0, 4, 1};
static const RingStyle speedRing = {2, 1, 5, 2};

// Dot k stands for level k + 2: filled up to the level, unavailable beyond
// the cap, and left out in between. Unavailable dots go over filled ones.
static void drawLevelRing(int level, int cap, int ox, const RingStyle& style) {
    for (int k = 0; k + 2 <= level && k <= 7; k++)
        DrawGraphAt(levelRingDots[0][k] + ox, levelRingDots[1][k] + style.filledDy, imgStatus[style.filledFrame], 1);
    for (int k = cap > 1 ? cap - 1 : 0; k <= 7; k++)
        DrawGraphAt(levelRingDots[0][k] + ox, levelRingDots[1][k] + style.unavailableDy,
                    imgStatus[style.unavailableFrame], 1);
}

static void drawRings(const Player& p, int ox) {
    drawLevelRing(p.powerLevel, p.powerMax, ox, powerRing);
    drawLevelRing(p.countLevel, p.countMax, ox + 51, countRing);
    drawLevelRing(p.speedLevel, p.speedMax, ox + 102, speedRing);
}

static void drawItems(const Player& p, int x) {
    for (int k = 0; k < 3; k++) {
        int item = p.items[k];
        // Empty slots, and values the sheet has no icon for, leave a gap.
        if (item < ItemRocket || item > ItemBrother) continue;
        DrawGraphAt(x + 42 * k, 425, imgItem[item - 1], 1);
    }
}

void drawPracticeHud() {
    DrawGraphAt(0, 0, imgBackground, 0);
    drawItems(players[0], 316);
    for (int j = 0; j < 3; j++) DrawFormattedStringWithFont(32, 427 + 15 * j, colorDark, fontLog, "%s", hitLog[j]);
    drawRings(players[0], 0);
}

void drawVersusHud() {
    DrawGraphAt(0, 0, imgBackground2, 0);
    for (int p = 0; p < 2; p++) {
        drawItems(players[p], 41 + 305 * p);
        drawRings(players[p], -296 + 305 * p);
    }
}
