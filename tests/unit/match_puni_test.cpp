#include "match_fixture.h"
#include "match/player_update.h"

using PuniTest = MatchTest;

TEST_F(PuniTest, FiringLimitsByEffect) {
    struct Case {
        int effect, countLevel, out;
        bool fires;
        int outAfter;
    };
    const Case cases[] = {
        {ItemNone, 0, 0, false, 0},       {ItemNone, 3, 2, true, 3},        {ItemNone, 3, 3, false, 3},
        {ItemRocket, 0, 5, true, 6},      {ItemRocket, 10, 6, false, 6},    // the rocket replaces a higher count
        {ItemBrother, 0, 10, true, 12},   {ItemBrother, 20, 11, false, 11}, {ItemShoes, 1, 0, true, 1},
    };
    for (const Case& c : cases) {
        resetMatchState();
        placePlayer(0, 5, 5);
        players[0].effect = c.effect;
        players[0].countLevel = c.countLevel;
        players[0].puniOut = c.out;
        players[0].fireInterval = 7;
        actionHold[0][Fire] = 1;
        EXPECT_EQ(firePuni(0), c.fires) << c.effect << " " << c.countLevel << " " << c.out;
        EXPECT_EQ(players[0].puniOut, c.outAfter);
        EXPECT_EQ(static_cast<int>(puniNodes().size()), c.outAfter - c.out);
        EXPECT_EQ(players[0].fireCooldown, c.fires ? 7 : 0);
        EXPECT_EQ(soundStarts(sounds[SoundShot0]), c.fires ? 1 : 0);
        clearPunis();
    }
}

TEST_F(PuniTest, FireHeldFiresOnceAndCooldownCountsDown) {
    placePlayer(0, 5, 5);
    players[0].fireInterval = 3;
    players[0].countLevel = 50;
    // Fire's hold count per frame, and whether that frame fires.
    const int holds[] = {1, 0, 1, 0, 1, 2, 0, 1, 0, 1};
    const bool fires[] = {true, false, false, false, true, false, false, true, false, false};
    int out = 0;
    for (int f = 0; f < 10; f++) {
        actionHold[0][Fire] = holds[f];
        updatePlayers();
        if (fires[f]) out++;
        EXPECT_EQ(players[0].puniOut, out) << "frame " << f + 1;
    }
    // Frame 10 was refused by the cooldown (shot in 8), which it then ran out.
    EXPECT_EQ(players[0].fireCooldown, 0);
}

TEST_F(PuniTest, NewPuniTakesItsValuesFromThePlayer) {
    struct Case {
        int level, effect, speed;
    };
    const Case cases[] = {{-3, ItemNone, 0}, {-2, ItemNone, 2},   {-1, ItemNone, 6},   {0, ItemNone, 10},
                          {1, ItemNone, 13}, {2, ItemNone, 16},   {3, ItemNone, 19},   {50, ItemNone, 160},
                          {-3, ItemRocket, 30}, {50, ItemRocket, 30}};
    placePlayer(1, 3, 3);
    for (const Case& c : cases) {
        players[1].puniSpeed = c.level;
        players[1].effect = c.effect;
        Puni puni{};
        initPuni(&puni, 1);
        EXPECT_EQ(puni.speed, c.speed) << c.level << " " << c.effect;
    }

    Player& p = players[1];
    p.effect = ItemNone;
    p.posX = 1000;  // between cells: cell (3, 3) by rounding
    p.posY = 1100;
    p.puniStage = 4;
    p.powerLevel = 9;
    p.powerMax = 4;
    const struct {
        int facing, posX, posY;
    } placements[] = {{0, 1000, 960}, {1, 1000, 960}, {2, 960, 1100}, {3, 960, 1100}};
    for (const auto& c : placements) {
        p.facing = c.facing;
        Puni puni{};
        initPuni(&puni, 1);
        EXPECT_EQ(puni.posX, c.posX) << c.facing;
        EXPECT_EQ(puni.posY, c.posY) << c.facing;
        EXPECT_EQ(puni.facing, c.facing);
        EXPECT_EQ(puni.direction, c.facing);
        EXPECT_EQ(puni.cellX, 3);
        EXPECT_EQ(puni.frontCellY, 3);
        EXPECT_EQ(puni.fuse, 239);
        EXPECT_EQ(puni.range, 4);
        EXPECT_EQ(puni.owner, 1);
    }
}

TEST_F(PuniTest, BrothersWalkAcrossTheFacing) {
    const struct {
        int facing, first, second;
    } cases[] = {{0, 2, 3}, {1, 2, 3}, {2, 0, 1}, {3, 0, 1}};
    for (const auto& c : cases) {
        resetMatchState();
        placePlayer(0, 5, 5);
        players[0].facing = c.facing;
        players[0].effect = ItemBrother;
        actionHold[0][Fire] = 1;
        ASSERT_TRUE(firePuni(0));
        const std::vector<Puni*> nodes = puniNodes();
        ASSERT_EQ(nodes.size(), 2u);
        EXPECT_EQ(nodes[0]->direction, c.second) << c.facing;  // the second stands ahead
        EXPECT_EQ(nodes[1]->direction, c.first) << c.facing;
        EXPECT_EQ(nodes[0]->facing, c.facing);
        EXPECT_EQ(nodes[1]->facing, c.facing);
        EXPECT_EQ(soundStarts(sounds[SoundShot0]), 1);
        EXPECT_EQ(players[0].puniOut, 2);
    }
    // Facing right, the front cells still look right as they walk.
    resetMatchState();
    placePlayer(0, 5, 5);
    players[0].facing = 0;
    players[0].effect = ItemBrother;
    players[0].puniSpeed = 50;
    actionHold[0][Fire] = 1;
    firePuni(0);
    updatePunis();
    for (Puni* puni : puniNodes()) {
        EXPECT_EQ(puni->posX, 1600);
        EXPECT_EQ(puni->frontCellX, 5);
        puni->posX += 1;
        movePuni(puni);
        EXPECT_EQ(puni->frontCellX, 6);
    }
}

TEST_F(PuniTest, TouchSetsOffOnlyBelowThreeSeconds) {
    for (int fuse : {180, 179, -5}) {
        resetMatchState();
        placePlayer(0, 4, 4);
        addPuni(4 * 320, 4 * 320, fuse, 1);
        touchPunis(0);
        updatePunis();
        const bool exploded = fuse != 180;
        EXPECT_EQ(puniNodes().empty(), exploded) << fuse;
        EXPECT_EQ(bombNodes().size(), exploded ? 1u : 0u) << fuse;
        EXPECT_EQ(players[1].puniOut, exploded ? 0 : 1);  // the owner, not the toucher
    }
}

TEST_F(PuniTest, WallRuleAtOneEightyInclusive) {
    // Pressing right against the edge: 180 goes off now, 181 in the next frame.
    for (int fuse : {180, 181}) {
        resetMatchState();
        Puni* puni = addPuni(5440, 320 * 6, fuse);
        puni->speed = 2;
        updatePunis();
        if (fuse == 180) {
            ASSERT_TRUE(puniNodes().empty());
            ASSERT_EQ(bombNodes().size(), 1u);
            EXPECT_EQ(bombNodes()[0]->cellX, 17);
            EXPECT_EQ(bombNodes()[0]->cellY, 6);
            EXPECT_EQ(bombNodes()[0]->age, -12);
        } else {
            EXPECT_EQ(puni->fuse, 180);
            updatePunis();
            EXPECT_TRUE(puniNodes().empty());
        }
    }
    // A step of 0 never meets the wall; a fuse below 0 keeps counting.
    Puni* still = addPuni(0, 0, -1);
    still->direction = 1;
    still->speed = 1;
    for (int f = 0; f < 10; f++) updatePunis();
    EXPECT_EQ(still->fuse, -11);
    EXPECT_EQ(puniNodes().size(), 1u);
}

TEST_F(PuniTest, ShotIntoTheEdgeWaitsThereUntilThreeSecondsAreLeft) {
    placePlayer(0, 17, 5);
    players[0].facing = 0;
    players[0].puniStage = 5;
    players[0].puniSpeed = 0;
    actionHold[0][Fire] = 1;
    ASSERT_TRUE(firePuni(0));
    int frame = 0;
    while (!puniNodes().empty() && frame < 400) {
        updatePunis();
        frame++;
        if (!puniNodes().empty()) {
            EXPECT_EQ(puniNodes()[0]->posX, 5440);
        }
    }
    EXPECT_EQ(frame, 120);
    EXPECT_EQ(players[0].puniOut, 0);
}

TEST_F(PuniTest, FuseZeroBecomesABombAtTheFrontCell) {
    Puni* puni = addPuni(320 * 3, 320 * 7, 1, 1);
    puni->range = 4;
    puni->facing = 3;
    puni->direction = 3;
    puni->speed = 40;  // 20 a frame upward: the front cell is row 6 after one step
    updatePunis();
    EXPECT_EQ(puni->fuse, 0);
    updatePunis();
    ASSERT_TRUE(puniNodes().empty());
    EXPECT_EQ(players[1].puniOut, 0);
    const std::vector<Bomb*> bombs = bombNodes();
    ASSERT_EQ(bombs.size(), 1u);
    EXPECT_EQ(bombs[0]->cellX, 3);
    EXPECT_EQ(bombs[0]->cellY, (320 * 7 - 40) / 320);
    EXPECT_EQ(bombs[0]->range, 4);
}

TEST_F(PuniTest, BlastSetsTheFuseAndTheChainGoesOffNextFrameAfterAStep) {
    // Facing right, one step short of the grid line of column 5.
    Puni* puni = addPuni(1595, 320 * 2, 500);
    puni->speed = 10;
    addBomb(5, 2, 0, 0);
    updatePunis();
    EXPECT_EQ(puni->fuse, 0);
    EXPECT_EQ(puni->frontCellX, 5);
    EXPECT_EQ(bombNodes().size(), 1u);
    updatePunis();
    ASSERT_TRUE(puniNodes().empty());
    ASSERT_EQ(bombNodes().size(), 2u);
    EXPECT_EQ(bombNodes()[0]->cellX, 6);  // after one more step, over the line
    EXPECT_EQ(bombNodes()[0]->cellY, 2);

    // A ぷに whose centre cell, not its front, lies in the blast is set off too.
    Puni* behind = addPuni(320 * 9, 320 * 9, 500);
    addBomb(9, 8, 1, 7);
    updatePunis();
    EXPECT_EQ(behind->frontCellY, 9);
    EXPECT_EQ(behind->fuse, 0);
}

TEST_F(PuniTest, BombMadeThisFrameIsHarmlessToThePuniBehindIt) {
    Puni* back = addPuni(320 * 5, 320 * 5, 100);
    Puni* front = addPuni(320 * 5, 320 * 5, 0);  // head: explodes first, on the same cell
    front->range = 1;
    updatePunis();
    ASSERT_EQ(puniNodes(), std::vector<Puni*>{back});
    EXPECT_EQ(back->fuse, 99);
    ASSERT_EQ(bombNodes().size(), 1u);
    EXPECT_EQ(bombNodes()[0]->age, -12);
}

TEST_F(PuniTest, SortIsStableOnEqualDepth) {
    const int depths[] = {300, 100, 300, 100, 200, 0};
    std::vector<Puni*> made;
    for (int y : depths) made.push_back(addPuni(0, y, 500));  // the last made is the head
    sortPunisByY();
    // Head order before: 0, 200, 100 (made[3]), 300 (made[2]), 100 (made[1]), 300 (made[0]).
    EXPECT_EQ(puniNodes(), std::vector<Puni*>({made[5], made[3], made[1], made[4], made[2], made[0]}));
    // The back links agree with the forward ones.
    std::vector<Puni*> backward;
    for (Puni* p = puniList.prev; p != &puniList; p = p->prev) backward.insert(backward.begin(), p);
    EXPECT_EQ(backward, puniNodes());

    // A ぷに fired now stays ahead of an older one on the same row.
    resetMatchState();
    Puni* older = addPuni(0, 640, 500);
    Puni* deeper = addPuni(0, 960, 500);
    Puni* fired = addPuni(0, 640, 500);
    sortPunisByY();
    EXPECT_EQ(puniNodes(), (std::vector<Puni*>{fired, older, deeper}));

    clearPunis();
    clearPunis();  // on an empty list
    EXPECT_EQ(puniList.next, &puniList);
    EXPECT_EQ(puniList.prev, &puniList);
}

// Under AddressSanitizer a failed malloc would abort instead of returning
// null; let it return null so the game's own answer can be seen.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

TEST(PuniNodes, AllocationThatFailsEndsTheProcessWithCodeOne) {
    EXPECT_EXIT(allocateNode(static_cast<unsigned long>(-1) / 2), testing::ExitedWithCode(1), "");
}
