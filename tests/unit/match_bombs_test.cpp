/*
 * Tests a match's bomb rules on the fixture's match state: which cells a bomb makes deadly at each
 * age, how ageing unlinks spent bombs, what a hit does to a player, how hits are timestamped into
 * a three-line log, and which markers and flame frames are drawn. drawnImages reads back every
 * image drawn and expects the same last argument on each.
 */
#include <climits>
#include <string>
#include <tuple>

#include "match_fixture.h"

using BombTest = MatchTest;

// A cell at distance d along the cross is deadly for ages 6d to 6d + 6, so neighbouring distances
// share age 6d. With range 2 the last window ends at 18.
TEST_F(BombTest, DeadlyCellWindows) {
    struct Case {
        int range, age, x, y;
        bool deadly;
    };
    // Bomb centred on (5, 5).
    const Case cases[] = {
        {2, -1, 5, 5, false},  {2, -12, 6, 5, false},  // the warning kills nothing
        {2, 0, 5, 5, true},    {2, 0, 6, 5, false},
        {2, 6, 5, 5, true},    {2, 6, 6, 5, true},     // centre and distance 1 overlap at 6
        {2, 6, 4, 5, true},    {2, 6, 5, 6, true},    {2, 6, 5, 4, true},
        {2, 7, 5, 5, false},   {2, 7, 6, 5, true},
        {2, 12, 6, 5, true},   {2, 12, 7, 5, true},    // distances 1 and 2 overlap at 12
        {2, 13, 6, 5, false},  {2, 18, 5, 3, true},
        {2, 19, 7, 5, false},  {2, 19, 5, 7, false},   // 6r + 7: burning out
        {2, 12, 8, 5, false},  {2, 18, 8, 5, false},   // beyond the range
        {2, 6, 6, 6, false},   {2, 12, 6, 6, false},   // off the cross
        {0, 6, 5, 5, true},    {0, 7, 5, 5, false},    {0, 6, 6, 5, false},
    };
    for (const Case& c : cases) {
        // The two null pointers leave the bomb out of the list, and isDeadlyCell tests it alone.
        Bomb bomb{5, 5, c.range, c.age, nullptr, nullptr};
        EXPECT_EQ(isDeadlyCell(&bomb, c.x, c.y), c.deadly)
            << "range " << c.range << " age " << c.age << " cell " << c.x << "," << c.y;
    }
    // No field bound: a cross cell outside the field counts like any other.
    Bomb corner{0, 0, 1, 6, nullptr, nullptr};
    EXPECT_TRUE(isDeadlyCell(&corner, -1, 0));
    EXPECT_TRUE(isDeadlyCell(&corner, 0, -1));
}

TEST_F(BombTest, AgesAndIsRemovedAfterTwelvePerCellPlusTwelve) {
    for (int range : {0, 2, 23}) {
        Bomb* older = addBomb(1, 1, 1, 0);
        // A bomb one age short of its end sits between an older and a newer one, so its removal
        // must relink both neighbours.
        Bomb* bomb = addBomb(4, 4, range, 12 * range + 11);
        Bomb* newer = addBomb(7, 7, 1, -12);
        ageBombs();
        EXPECT_EQ(bomb->age, 12 * range + 12) << range;  // last tested and drawn at this age
        EXPECT_EQ(bombNodes().size(), 3u);
        ageBombs();
        // The list keeps the newest bomb first and is circular round the sentinel bombList, whose
        // prev is the oldest bomb.
        ASSERT_EQ(bombNodes(), (std::vector<Bomb*>{newer, older})) << range;
        EXPECT_EQ(newer->prev, &bombList);
        EXPECT_EQ(older->prev, newer);
        EXPECT_EQ(bombList.prev, older);
        EXPECT_EQ(newer->age, -10);
        EXPECT_EQ(older->age, 2);
        // clearBombs leaves the sentinel pointing at itself, ready for the next range.
        clearBombs();
        EXPECT_EQ(bombList.next, &bombList);
        EXPECT_EQ(bombList.prev, &bombList);
    }
}

TEST_F(BombTest, OneBombHitsTwoPlayersAndTwoBombsHitOnePlayerTwice) {
    scene = VersusReplay;
    placePlayer(0, 3, 3);
    placePlayer(1, 4, 3);
    players[0].effect = ItemInvisible;  // no effect protects
    addBomb(3, 3, 1, 6);                // centre and distance 1 at once
    checkPlayerHit(0);
    checkPlayerHit(1);
    // One bomb kills both players: each hit clears alive and restarts animation 8 from frame 0.
    for (int row : {0, 1}) {
        EXPECT_EQ(players[row].alive, 0);
        EXPECT_EQ(players[row].anim, 8);
        EXPECT_EQ(players[row].animFrame, 0);
    }

    resetMatchState();
    placePlayer(0, 3, 3);
    // animFrame starts off zero so the test can see the hit reset it.
    players[0].animFrame = 9;
    addBomb(3, 3, 0, 3);   // centre
    addBomb(3, 5, 2, 12);  // distance 2 up
    addBomb(3, 4, 1, 13);  // distance 1 but past its window
    // Two of the three bombs are deadly here, so one check hits the player twice.
    frameCounter = 61;
    checkPlayerHit(0);
    EXPECT_EQ(players[0].alive, 0);
    EXPECT_EQ(players[0].anim, 8);
    EXPECT_EQ(players[0].animFrame, 0);
    EXPECT_EQ(soundStarts(sounds[SoundMiss]), 2);
    EXPECT_EQ(countCalls("HaltSoundMem"), 1);  // the second hit restarts the playing miss sound
    // 61 frames is one second and one frame, and hundredths are (frames mod 60) × 100 / 60 rounded
    // down, here 1.
    EXPECT_STREQ(hitLog[0], "ぷに 被弾(0分01秒01)");
    EXPECT_STREQ(hitLog[1], hitLog[0]);
    EXPECT_EQ(hitLog[2][0], '\0');
}

TEST_F(BombTest, HitLogStampsTheMatchTime) {
    const std::tuple<int, const char*, std::string> cases[] = {
        {1, "ぷに", "ぷに 被弾(0分00秒01)"},
        {59, "ぷに", "ぷに 被弾(0分00秒98)"},
        {125, "ぷに", "ぷに 被弾(0分02秒08)"},
        {3600, "ぷに", "ぷに 被弾(1分00秒00)"},
        {INT_MAX, "ゾロぷにゾロ", "ゾロぷにゾロ 被弾(596523分14秒11)"},  // 12 bytes, longest line
    };
    // Minutes are frames / 3600 and seconds are the rest / 60. For example, 125 gives 2 s with 5
    // frames left, and 500 / 60 = 8 hundredths.
    for (const auto& [f, name, expected] : cases) {
        std::memset(hitLog, 0, sizeof hitLog);
        std::strcpy(players[1].name, name);
        frameCounter = f;
        logHit(1);
        EXPECT_EQ(std::string(hitLog[0]), expected) << f;
    }
}

TEST_F(BombTest, FourthHitScrollsTheLog) {
    std::strcpy(players[0].name, "ab");
    const int frames[] = {60, 120, 180, 240, 300};
    for (int f : frames) {
        frameCounter = f;
        // The log keeps the three latest hits, oldest first, so after five hits the lines hold the
        // ones at 180, 240 and 300 frames.
        logHit(0);
    }
    EXPECT_STREQ(hitLog[0], "ab 被弾(0分03秒00)");
    EXPECT_STREQ(hitLog[1], "ab 被弾(0分04秒00)");
    EXPECT_STREQ(hitLog[2], "ab 被弾(0分05秒00)");
}

struct Drawn {
    int x, y, image;
    bool operator==(const Drawn&) const = default;
};

static std::vector<Drawn> drawnImages() {
    std::vector<Drawn> out;
    for (const KitCall& c : callsTo("DrawGraphAt")) {
        // Every bomb image is expected with the last argument 1.
        EXPECT_EQ(c.args[3], 1);
        out.push_back({c.args[0], c.args[1], c.args[2]});
    }
    return out;
}

TEST_F(BombTest, CornerBombDrawsOnlyTheArmsInsideTheField) {
    const int m = 600;  // marker
    auto flame = [](int f) { return 610 + f; };
    struct Case {
        int age;
        std::vector<Drawn> drawn;
        int sounds;
    };
    // Range 2 at the top-left corner: only the right and down arms lie in the field.
    const Case cases[] = {
        {-5, {{32, 33, m}, {64, 33, m}, {32, 65, m}, {96, 33, m}, {32, 97, m}}, 0},
        {0, {{64, 33, m}, {32, 65, m}, {96, 33, m}, {32, 97, m}, {13, -16, flame(0)}}, 1},
        {6, {{96, 33, m}, {32, 97, m}, {13, -16, flame(3)}, {45, -16, flame(0)}, {13, 16, flame(0)}}, 2},
        {12, {{13, -16, flame(6)}, {45, -16, flame(3)}, {13, 16, flame(3)}, {77, -16, flame(0)}, {13, 48, flame(0)}},
         2},
        {20, {{45, -16, flame(7)}, {13, 16, flame(7)}, {77, -16, flame(4)}, {13, 48, flame(4)}}, 0},
    };
    // Each cell shows a marker at (32x + 32, 32y + 33) until its flame starts. The flame at (32x +
    // 13, 32y − 16) shows frame (age − 6d) / 2. The bomb sound starts once per cell whose flame
    // starts at that age: two arm cells at ages 6 and 12, none at 20. Markers are drawn before
    // flames.
    for (const Case& c : cases) {
        resetMatchState();
        addBomb(0, 0, 2, c.age);
        drawBombs();
        EXPECT_EQ(drawnImages(), c.drawn) << "age " << c.age;
        EXPECT_EQ(soundStarts(sounds[SoundBomb]), c.sounds) << "age " << c.age;
    }
}

TEST_F(BombTest, FlamesLieOverEveryMarker) {
    addBomb(4, 4, 0, 0);    // older: flame only
    addBomb(8, 8, 0, -11);  // newer, at the head: marker only
    // Every marker is drawn before any flame, even though the newer, marker-only bomb is listed
    // first.
    drawBombs();
    EXPECT_EQ(drawnImages(), (std::vector<Drawn>{{8 * 32 + 32, 8 * 32 + 33, 600}, {4 * 32 + 13, 4 * 32 - 16, 610}}));
}
