/*
 * Checks field drawing through the recording kit. drawMatchObjects interleaves players and ぷに by
 * y, and drawPlayer picks the sprite frame, the name label and any item overlay from a player's
 * animation and effect timer. The fixture names each sheet's handles through nameSheet, so drawn()
 * reports each picture as a sheet name, a frame and a position. It also empties the global sorted
 * ぷに list, which addPuni then fills from nodes the fixture owns. Case tables rerun SetUp for each
 * case, which also puts scene back to PracticeMatch.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/frame.h"
#include "drawn_images.h"
#include "match/drawing.h"
#include "match/players.h"
#include "match/puni.h"
#include "platform/kit.h"
#include "recording_kit.h"
#include "state/assets.h"

namespace {

// The X of each DrawGraphAt in call order, which is the depth order the tests check.
std::vector<int> drawnX() {
    std::vector<int> out;
    for (const KitCall& c : callsTo("DrawGraphAt")) out.push_back(c.args[0]);
    return out;
}

// Every recorded op in order, used to check which call came last.
std::vector<std::string> ops() {
    std::vector<std::string> out;
    for (const KitCall& c : kit.calls) out.push_back(c.op);
    return out;
}

// A handle kept for the cloak-end sound alone, so a StartSoundMem carrying it can only be that
// sound.
constexpr int CloakEndSound = 77;

class FieldDrawing : public ::testing::Test {
protected:
    // Backing store for addPuni; SetUp resets used, so a case loop that reruns SetUp reuses the
    // same nodes.
    Puni nodes[8];
    int used = 0;

    void SetUp() override {
        resetKit();
        used = 0;
        handleNames.clear();
        nameSheet(imgStand, 36, 100, "stand");
        nameSheet(imgRunRL, 12, 200, "runRL");
        nameSheet(imgRunD, 6, 300, "runD");
        nameSheet(imgRunU, 6, 400, "runU");
        nameSheet(imgDeath, 20, 500, "death");
        nameSheet(imgPuni, 96, 600, "puni");
        nameSheet(imgRocketEffect, 6, 800, "rocket");
        nameSheet(imgInvisibleEffect, 8, 810, "cloak");
        nameSheet(imgShoesEffect, 8, 820, "shoes");
        nameSheet(imgBrotherEffect, 5, 830, "brother");
        sounds[SoundInvisibleEnd] = CloakEndSound;
        colorWhite = 0xFFFFFF;
        fontName = 55;
        std::memset(players, 0, sizeof players);
        // The list is circular around the puniList sentinel, and a sentinel pointing at itself
        // means an empty list.
        puniList.next = puniList.prev = &puniList;
        puniDrawCursor = nullptr;
        scene = PracticeMatch;
    }
    // The nodes die with the fixture while puniList is global, so the list is emptied again rather
    // than left pointing into them.
    void TearDown() override { puniList.next = puniList.prev = &puniList; }

    // Appends at the tail: tests add in ascending y, as the sorted list holds them.
    Puni* addPuni(int posX, int posY, int fuse = 598, int owner = 0) {
        Puni* p = &nodes[used++];
        std::memset(p, 0, sizeof *p);
        p->posX = posX;
        p->posY = posY;
        p->fuse = fuse;
        p->owner = owner;
        // p is linked just before the sentinel, which puts it at the tail.
        p->prev = puniList.prev;
        p->next = &puniList;
        puniList.prev->next = p;
        puniList.prev = p;
        return p;
    }

    static void placePlayer(int row, int posX, int posY) {
        players[row].posX = posX;
        players[row].posY = posY;
    }
};

// Anchors used below: posX 0/640/960/1600/2240 -> X0 32/96/128/192/256 (a
// ぷに is drawn at X0); player posX 320 -> sprite x 62, posX 1280 -> 158.

TEST_F(FieldDrawing, PracticeDrawsPuniAtPlayerYOverThePlayerAndOneHigherUnderIt) {
    placePlayer(0, 320, 1000);
    addPuni(0, 999);
    addPuni(640, 1000);
    addPuni(960, 3520);
    drawMatchObjects();
    // The ぷに at y 999 comes before the player, and the ones at y 1000 and 3520 come after it.
    EXPECT_EQ(drawnX(), (std::vector<int>{32, 62, 96, 128}));
}

TEST_F(FieldDrawing, PracticeWithNoPuniStillDrawsThePlayer) {
    placePlayer(0, 320, 1000);
    drawMatchObjects();
    EXPECT_EQ(drawn(), (std::vector<std::string>{"stand0@62,112"}));
    // The name label is drawn even when there are no ぷに.
    EXPECT_EQ(countCalls("DrawFormattedStringWithFont"), 1);
}

TEST_F(FieldDrawing, VersusDepthOrder) {
    struct Case {
        int y0, y1;
        std::vector<int> punisY;
        std::vector<int> expectedX;
    };
    const int px[5] = {0, 640, 960, 1600, 2240};
    const Case cases[] = {
        // Same y: player 0 counts as the upper one; a ぷに at that y goes over both.
        {1000, 1000, {999, 1000}, {32, 62, 158, 96}},
        // Player 0 lower: ぷに above 1P-2, player 1, the band between, player 0, the rest.
        {2000, 1000, {500, 1000, 1999, 2000, 3520}, {32, 158, 96, 128, 62, 192, 256}},
        // Player 0 upper.
        {1000, 2000, {500, 1000, 1999, 2000, 3520}, {32, 62, 96, 128, 158, 192, 256}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh kit, players, list and nodes, and scene is then set back to
        // versus because SetUp resets it.
        SetUp();
        scene = VersusMatch;
        placePlayer(0, 320, c.y0);
        placePlayer(1, 1280, c.y1);
        // ぷに i takes its X from px[i], so each drawn X tells which one it was.
        for (size_t i = 0; i < c.punisY.size(); i++) addPuni(px[i], c.punisY[i]);
        drawMatchObjects();
        // In the tie case the ぷに at 999 comes before both players and the one at 1000 after both,
        // with player 0 (62) ahead of player 1 (158).
        EXPECT_EQ(drawnX(), c.expectedX) << "player y " << c.y0 << ", " << c.y1;
    }
}

TEST_F(FieldDrawing, ReplayScenesDrawAndOtherScenesDrawNothing) {
    placePlayer(0, 320, 1000);
    players[0].effect = ItemInvisible;
    // Timer 40 is the frame whose draw starts the cloak-end sound, as the cloak test shows, so a
    // scene that skipped the sprites but still ran that sound would leave a call.
    players[0].effectTimer = 40;
    addPuni(0, 500);
    const struct {
        int scene;
        bool draws;
    } cases[] = {{PracticeReplay, true}, {VersusReplay, true}, {PracticeReplayLoad, false},
                 {VersusReplayLoad, false}, {PracticeMenu, false}};
    for (const auto& c : cases) {
        clearCalls();
        scene = c.scene;
        drawMatchObjects();
        if (c.draws) {
            EXPECT_FALSE(kit.calls.empty()) << c.scene;
        } else {
            EXPECT_TRUE(kit.calls.empty()) << c.scene;  // no sprite, no label, no cloak-end sound
        }
    }
}

TEST_F(FieldDrawing, PuniFrameFollowsFuseAndOwnersKind) {
    const struct {
        int fuse, owner, kind;
        const char* expected;  // nullptr: nothing drawn
    } cases[] = {
        {598, 0, 0, "puni0"},   // just fired with stage 10: row 0, column 0
        {180, 0, 0, "puni7"},   // 3 s left, last column
        {179, 0, 0, "puni8"},   // row 1, column 0
        {120, 0, 0, "puni15"},
        {119, 0, 0, "puni16"},
        {53, 0, 0, "puni24"},   // column 0 lasts 7 frames
        {52, 0, 0, "puni25"},
        {5, 0, 0, "puni30"},
        {4, 0, 0, "puni31"},
        {0, 0, 0, "puni31"},    // set to 0 by a blast this frame: still drawn
        {0, 0, 2, "puni95"},    // third kind's sheet
        {179, 1, 1, "puni40"},  // the owner's kind, not player 0's
        {-1, 0, 0, nullptr},
        {100, 0, 3, nullptr},
        {100, 0, -1, nullptr},
    };
    // ぷに frames run in rows of 8 with 32 per kind, so kind 2 at fuse 0 gives 64 + 31 = 95, and
    // only kinds 0 to 2 have a sheet.
    for (const auto& c : cases) {
        SetUp();
        scene = VersusMatch;
        // Both players lie far below the ぷに at y 96, so neither draws in front of it.
        placePlayer(0, 0, 3520);
        placePlayer(1, 0, 3520);
        players[0].anim = players[1].anim = -1;  // keep the players' sprites out of the picture
        // Only the owner gets the kind; in the owner-1 case player 0 keeps kind 0 from the memset,
        // so puni40 = 32 + 8 shows the owner's sheet is used.
        players[c.owner].puniKind = c.kind;
        addPuni(105, 96, c.fuse, c.owner);
        drawMatchObjects();
        std::vector<std::string> expected;
        // X0 = 425 / 10 = 42, Y0 = 401 / 10 = 40, drawn 10 px higher.
        if (c.expected) expected.push_back(std::string(c.expected) + "@42,30");
        EXPECT_EQ(drawn(), expected) << "fuse " << c.fuse << " kind " << c.kind;
    }
}

TEST_F(FieldDrawing, PlayerSpriteByAnimation) {
    const struct {
        int anim, animFrame;
        const char* expected;  // nullptr: no sprite
    } cases[] = {
        // X0 = 64, Y0 = 130.
        {0, 0, "stand0@62,112"},
        {1, 31, "stand16@62,112"},
        {3, 32, "stand27@62,112"},  // the standing cycle wraps after 32 frames, never reaching frame 8
        {2, 35, "stand18@62,112"},
        {4, 23, "runRL5@55,111"},
        {5, 24, "runRL6@61,111"},
        {6, 4, "runD1@61,115"},
        {7, 47, "runU5@61,112"},
        {8, 1, "death0@40,89"},  // first frame after the hit
        {8, 79, "death19@40,89"},
        {9, 0, nullptr},
        {-1, 0, nullptr},
        {0, -5, nullptr},
    };
    // The expected standing frames fit anim × 9 + (animFrame mod 32) / 4: anim 1 at frame 31 gives
    // 9 + 7 = 16, and anim 3 at frame 32 wraps to 27 + 0.
    for (const auto& c : cases) {
        SetUp();
        placePlayer(0, 320, 1000);
        players[0].anim = c.anim;
        players[0].animFrame = c.animFrame;
        // drawPlayer is called directly, so the scene set in SetUp plays no part.
        drawPlayer(0);
        std::vector<std::string> expected;
        if (c.expected) expected.push_back(c.expected);
        EXPECT_EQ(drawn(), expected) << "anim " << c.anim << " frame " << c.animFrame;
        EXPECT_EQ(countCalls("DrawFormattedStringWithFont"), 1) << "the label is drawn in every state";
    }
}

TEST_F(FieldDrawing, NameLabelCentredUnderThePlayer) {
    placePlayer(1, 320, 1000);
    std::strcpy(players[1].name, "abcd");
    players[1].nameWidth = 25;
    // Anim 8, the death animation, still gets its label.
    players[1].anim = 8;
    drawPlayer(1);
    auto labels = callsTo("DrawFormattedStringWithFont");
    ASSERT_EQ(labels.size(), 1u);
    // X is X0 64 plus 16 minus half of the 25 px name width (12 by integer division), Y is Y0 130
    // plus 34, and then come the white colour and fontName 55 from SetUp.
    EXPECT_EQ(labels[0].args, (std::vector<int>{64 + 16 - 12, 130 + 34, 0xFFFFFF, 55}));
    EXPECT_EQ(labels[0].text, "abcd");
}

TEST_F(FieldDrawing, CloakBlendsOnlyTheSpriteAndPlaysItsEndSoundOnce) {
    placePlayer(0, 320, 1000);
    players[0].effect = ItemInvisible;
    std::map<int, std::string> overlay;  // t -> overlay drawn in that frame
    int soundFrames = 0;
    // Walks the whole cloak from 479 down to 0 with one drawPlayer per timer value, collecting
    // overlays and counting sound starts.
    for (int t = 479; t >= 0; t--) {
        clearCalls();
        players[0].effectTimer = t;
        drawPlayer(0);
        auto calls = kit.calls;
        // Alpha 128 wraps the sprite alone, and blending is switched off before the label.
        ASSERT_GE(calls.size(), 4u);
        EXPECT_EQ(calls[0].op, "ChangeBlendMode");
        EXPECT_EQ(calls[0].args, (std::vector<int>{BlendAlpha, 128}));
        EXPECT_EQ(calls[1].op, "DrawGraphAt");
        EXPECT_EQ(calls[2].op, "ChangeBlendMode");
        EXPECT_EQ(calls[2].args, (std::vector<int>{BlendNone, 0}));
        EXPECT_EQ(calls[3].op, "DrawFormattedStringWithFont");
        // Exactly two blend changes, so the overlay, when there is one, is drawn opaque after
        // them.
        EXPECT_EQ(countCalls("ChangeBlendMode"), 2) << "t " << t;
        for (const KitCall& c : callsTo("StartSoundMem")) {
            EXPECT_EQ(c.args, (std::vector<int>{CloakEndSound, PlayBackground, 1}));
            // The end sound belongs to timer 40 alone.
            EXPECT_EQ(t, 40);
            soundFrames++;
        }
        auto pics = drawn();
        // pics[0] is the sprite, and a second picture is that frame's overlay.
        if (pics.size() > 1) overlay[t] = pics[1];
        EXPECT_LE(pics.size(), 2u);
    }
    EXPECT_EQ(soundFrames, 1);

    // The opening overlay advances every 4 frames counted from 479, so 476 is the first cloak1 and
    // 449 the last cloak7; nothing shows from 448 down to 36.
    const struct {
        int t;
        const char* expected;  // nullptr: no overlay
    } windows[] = {
        {479, "cloak0@34,80"}, {477, "cloak0@34,80"}, {476, "cloak1@34,80"}, {449, "cloak7@34,80"},
        {448, nullptr},        {41, nullptr},         {40, nullptr},         {39, nullptr},
        {36, nullptr},         {35, "cloak0@34,80"},  {29, "cloak0@34,80"},  {28, "cloak1@34,80"},
        {5, "cloak6@34,80"},   {4, "cloak7@34,80"},   {1, "cloak7@34,80"},   {0, nullptr},
    };
    for (const auto& w : windows) {
        auto it = overlay.find(w.t);
        if (w.expected) {
            ASSERT_NE(it, overlay.end()) << "t " << w.t;
            EXPECT_EQ(it->second, w.expected) << "t " << w.t;
        } else {
            EXPECT_EQ(it, overlay.end()) << "t " << w.t;
        }
    }

    // The frame after the effect ends is opaque again.
    clearCalls();
    players[0].effect = ItemNone;
    drawPlayer(0);
    EXPECT_EQ(countCalls("ChangeBlendMode"), 0);
}

TEST_F(FieldDrawing, EachCloakedVersusPlayerPlaysItsOwnEndSound) {
    scene = VersusMatch;
    placePlayer(0, 320, 1000);
    placePlayer(1, 1280, 2000);
    for (Player& p : players) {
        p.effect = ItemInvisible;
        p.effectTimer = 40;
    }
    drawMatchObjects();
    // Each player at timer 40 starts the sound, and the second start of handle 77 does not halt
    // the first.
    EXPECT_EQ(countCalls("StartSoundMem"), 2);
    EXPECT_EQ(countCalls("HaltSoundMem"), 0);
}

TEST_F(FieldDrawing, ItemOverlayWindows) {
    const struct {
        int effect, t;
        const char* expected;  // nullptr: no overlay
    } cases[] = {
        // X0 = 64, Y0 = 130.
        {ItemRocket, 299, "rocket0@44,113"},
        {ItemRocket, 277, "rocket5@44,113"},
        {ItemRocket, 276, nullptr},
        {ItemShoes, 479, "shoes0@39,65"},
        {ItemShoes, 449, "shoes7@39,65"},
        {ItemShoes, 448, nullptr},
        {ItemBrother, 299, "brother0@7,111"},
        {ItemBrother, 281, "brother4@7,111"},
        {ItemBrother, 280, nullptr},
        {ItemNone, 299, nullptr},
    };
    // Rocket at 277 is 22 frames in, and 22 / 4 = 5; brother at 281 is 18 frames in, which gives
    // 4. Each overlay is gone one frame later.
    for (const auto& c : cases) {
        SetUp();
        placePlayer(0, 320, 1000);
        players[0].effect = c.effect;
        players[0].effectTimer = c.t;
        drawPlayer(0);
        // The standing sprite at X 62 always comes first.
        std::vector<std::string> expected{"stand0@62,112"};
        if (c.expected) expected.push_back(c.expected);
        EXPECT_EQ(drawn(), expected) << "effect " << c.effect << " t " << c.t;
        // The overlay comes after the label, at full opacity.
        EXPECT_EQ(countCalls("ChangeBlendMode"), 0);
        if (c.expected) {
            // The overlay is the very last call, after the label.
            EXPECT_EQ(ops().back(), "DrawGraphAt");
        }
    }
}

}  // namespace
