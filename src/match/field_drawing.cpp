#include "match/drawing.h"
#include "match/players.h"
#include "match/puni.h"
#include "platform/kit.h"
#include "state/assets.h"
#include "state/game_state.h"

Puni* puniDrawCursor;

// A field object's anchor on screen: the cell's left edge, 3 px above its top.
static int anchorX(int posX) { return (posX + 320) / 10; }
static int anchorY(int posY) { return (posY + 305) / 10; }

// Draws frame `frame` of a sheet part of `size` frames; a frame outside it
// (from a stray timer or a value a file supplied) draws nothing.
static void drawSheetFrame(int x, int y, const int* sheet, int size, int frame) {
    if (frame < 0 || frame >= size) return;
    DrawGraphAt(x, y, sheet[frame], 1);
}

static void drawPuni(const Puni* puni) {
    if (puni->fuse < 0) return;
    if (puni->owner < 0 || puni->owner > 1) return;
    int kind = players[puni->owner].puniKind;
    if (kind < 0 || kind > 2) return;
    // One row per whole second of fuse left (3 or more share row 0); the
    // eight columns pulse through each second.
    int row = puni->fuse >= 180 ? 0 : 3 - puni->fuse / 60;
    int column = (60 - puni->fuse % 60) / 8;
    DrawGraphAt(anchorX(puni->posX), anchorY(puni->posY) - 10, imgPuni[kind * 32 + row * 8 + column], 1);
}

void drawPunisUpTo(unsigned char restart, int yLimit) {
    if (restart == 1) puniDrawCursor = puniList.next;
    if (puniDrawCursor == nullptr) return;
    while (puniDrawCursor != &puniList && puniDrawCursor->posY < yLimit) {
        drawPuni(puniDrawCursor);
        puniDrawCursor = puniDrawCursor->next;
    }
}

static void drawPlayerSprite(const Player& p, int x0, int y0) {
    int run = p.animFrame % 24 / 4;
    switch (p.anim) {
        case 0:
        case 1:
        case 2:
        case 3:
            // The ninth frame of each facing's row is never shown.
            drawSheetFrame(x0 - 2, y0 - 18, imgStand + p.anim * 9, 8, p.animFrame % 32 / 4);
            break;
        case 4:
            drawSheetFrame(x0 - 9, y0 - 19, imgRunRL, 6, run);
            break;
        case 5:
            drawSheetFrame(x0 - 3, y0 - 19, imgRunRL + 6, 6, run);
            break;
        case 6:
            drawSheetFrame(x0 - 3, y0 - 15, imgRunD, 6, run);
            break;
        case 7:
            drawSheetFrame(x0 - 3, y0 - 18, imgRunU, 6, run);
            break;
        case 8:
            drawSheetFrame(x0 - 24, y0 - 41, imgDeath, 20, p.animFrame % 80 / 4);
            break;
        default:
            break;
    }
}

static void drawEffectOverlay(const Player& p, int x0, int y0) {
    int t = p.effectTimer;
    switch (p.effect) {
        case ItemRocket:
            if (300 - t < 24) drawSheetFrame(x0 - 20, y0 - 17, imgRocketEffect, 6, (300 - t) / 4);
            break;
        case ItemInvisible:
            if (480 - t < 32) {
                drawSheetFrame(x0 - 30, y0 - 50, imgInvisibleEffect, 8, (480 - t) / 4);
            } else if (t == 40) {
                StartSoundMem(sounds[SoundInvisibleEnd], PlayBackground, 1);
            } else if (t >= 1 && t <= 35) {
                // The sheet plays backwards as the cloak wears off.
                drawSheetFrame(x0 - 30, y0 - 50, imgInvisibleEffect, 8, (32 - t) / 4);
            }
            break;
        case ItemShoes:
            if (480 - t < 32) drawSheetFrame(x0 - 25, y0 - 65, imgShoesEffect, 8, (480 - t) / 4);
            break;
        case ItemBrother:
            if (300 - t < 20) drawSheetFrame(x0 - 57, y0 - 19, imgBrotherEffect, 5, (300 - t) / 4);
            break;
        default:
            break;
    }
}

void drawPlayer(int row) {
    if (row < 0 || row > 1) return;
    const Player& p = players[row];
    int x0 = anchorX(p.posX);
    int y0 = anchorY(p.posY);
    bool cloaked = p.effect == ItemInvisible;
    if (cloaked) ChangeBlendMode(BlendAlpha, 128);
    drawPlayerSprite(p, x0, y0);
    if (cloaked) ChangeBlendMode(BlendNone, 0);
    DrawFormattedStringWithFont(x0 + 16 - p.nameWidth / 2, y0 + 34, colorWhite, fontName, "%s", p.name);
    drawEffectOverlay(p, x0, y0);
}

void drawMatchObjects() {
    if (scene == PracticeMatch || scene == PracticeReplay) {
        drawPunisUpTo(1, players[0].posY);
        drawPlayer(0);
        drawPunisUpTo(0, 3521);
    } else if (scene == VersusMatch || scene == VersusReplay) {
        // On equal y player 0 counts as the upper one.
        int upper = players[1].posY < players[0].posY ? 1 : 0;
        int lower = 1 - upper;
        drawPunisUpTo(1, players[upper].posY);
        drawPlayer(upper);
        drawPunisUpTo(0, players[lower].posY);
        drawPlayer(lower);
        drawPunisUpTo(0, 3521);
    }
}
