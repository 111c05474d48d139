/*
 * Checks how initPlayers fills the player records for practice, versus and the two replay scenes,
 * and how updatePlayers, movePlayer and checkItemKeys then act on them frame by frame. Input is
 * given by writing hold counts into actionHold directly: 1 is a fresh press and larger counts mean
 * a key held on. The MatchTest fixture resets everything before each test, and table-driven tests
 * reset again per case so no state carries over.
 */
#include "match/player_update.h"
#include "match_fixture.h"

using PlayersTest = MatchTest;

// Practice copies the menu values into record 0 unchanged, so a speed of 0 and a ぷに speed of -3
// come through as set, while the ぷに kind, character, effect, timer and ぷに count are forced
// whatever the record held.
TEST_F(PlayersTest, PracticeTakesTheMenuValuesAsTheyStand) {
    scene = PracticeMatch;
    std::memcpy(players[0].name, "0123456789ABCDE", 16);
    std::memcpy(practiceSettings.name, "abc\0zzzzzzzzz", NameSize);
    practiceSettings.speed = 0;
    practiceSettings.count = 7;
    practiceSettings.power = 20;
    practiceSettings.puniSpeed = -3;
    practiceSettings.puniStage = 10;
    practiceSettings.fireInterval = 30;
    practiceSettings.items[0] = 4;
    practiceSettings.items[1] = 0;
    practiceSettings.items[2] = 2;
    players[0].puniKind = 0;
    players[0].character = 5;
    players[0].effect = ItemShoes;
    players[0].effectTimer = 40;
    players[0].puniOut = 3;
    players[1].posX = 1234;  // practice leaves the other record alone
    initPlayers();

    const Player& p = players[0];
    // The literal is split after the \0 so the digits do not extend it into an octal escape; the
    // bytes after the copied NUL are still the old name's.
    EXPECT_EQ(std::memcmp(p.name, "abc\0" "456789ABCDE", 16), 0);  // copied up to and with the NUL
    EXPECT_EQ(p.speedLevel, 0);
    EXPECT_EQ(p.speedMax, 0);
    // moveSpeed is 6 per speed level plus 35, so level 0 gives 35; the step test below uses the
    // same formula.
    EXPECT_EQ(p.moveSpeed, 35);
    EXPECT_EQ(p.countLevel, 7);
    EXPECT_EQ(p.countMax, 7);
    EXPECT_EQ(p.powerLevel, 20);
    EXPECT_EQ(p.powerMax, 20);
    EXPECT_EQ(p.puniSpeed, -3);
    EXPECT_EQ(p.puniStage, 10);
    EXPECT_EQ(p.fireInterval, 30);
    EXPECT_EQ(p.items[0], 4);
    EXPECT_EQ(p.items[2], 2);
    EXPECT_EQ(p.puniKind, 2);
    EXPECT_EQ(p.character, 0);
    EXPECT_EQ(p.effect, ItemNone);
    EXPECT_EQ(p.effectTimer, 0);
    EXPECT_EQ(p.puniOut, 0);
    EXPECT_EQ(p.alive, 1);
    EXPECT_EQ(p.facing, 2);
    EXPECT_EQ(p.anim, 2);
    EXPECT_EQ(p.animFrame, 0);
    EXPECT_EQ(p.posX, 0);
    EXPECT_EQ(p.cellY, 0);
    EXPECT_EQ(p.nameWidth, 18);
    // The width comes from one measuring call on the name up to its NUL, with the length 3 and the
    // font handle set by resetMatchState.
    const std::vector<KitCall> measured = callsTo("MeasureStringWidthWithFont");
    ASSERT_EQ(measured.size(), 1u);
    EXPECT_EQ(measured[0].text, "abc");
    EXPECT_EQ(measured[0].args, (std::vector<int>{3, fontName, 0}));
    EXPECT_EQ(players[1].posX, 1234);
}

// Each row gives character, ぷに kind and full-power flag, then the expected values. With the flag
// the levels start at their maxima, without it at 1: character 0 gives speed 6 and moveSpeed 6 * 6
// + 35 = 71 with the flag, speed 1 and 41 without.
TEST_F(PlayersTest, VersusWorksTheLevelsOutFromTheTables) {
    struct Case {
        int character, kind;
        unsigned char full;
        int speed, count, power, speedMax, countMax, powerMax, moveSpeed, puniSpeed, stage, interval;
    };
    const Case cases[] = {
        {0, 0, 1, 6, 5, 5, 6, 5, 5, 71, 0, 5, 12},
        {0, 0, 0, 1, 1, 1, 6, 5, 5, 41, 0, 5, 12},
        {6, 2, 1, 12, 23, 23, 12, 23, 23, 107, 50, 4, 0},
        {1, 1, 1, 5, 7, 5, 5, 7, 5, 65, -2, 4, 0},
        {3, 2, 0, 1, 1, 1, 12, 21, 19, 41, 50, 4, 0},
    };
    for (const Case& c : cases) {
        for (int side : {0, 1}) {
            std::strcpy(versusSettings.name[side], side == 0 ? "one" : "two");
            versusSettings.character[side] = c.character;
            versusSettings.puniKind[side] = c.kind;
            versusSettings.fullPower[side] = c.full;
            for (int s = 0; s < 3; s++) versusSettings.items[side][s] = side * 3 + s;
        }
        scene = VersusMatch;
        initPlayers();
        for (int row : {0, 1}) {
            const Player& p = players[row];
            EXPECT_EQ(p.speedLevel, c.speed) << c.character << c.kind;
            EXPECT_EQ(p.countLevel, c.count);
            EXPECT_EQ(p.powerLevel, c.power);
            EXPECT_EQ(p.speedMax, c.speedMax);
            EXPECT_EQ(p.countMax, c.countMax);
            EXPECT_EQ(p.powerMax, c.powerMax);
            EXPECT_EQ(p.moveSpeed, c.moveSpeed);
            EXPECT_EQ(p.puniSpeed, c.puniSpeed);
            EXPECT_EQ(p.puniStage, c.stage);
            EXPECT_EQ(p.fireInterval, c.interval);
            EXPECT_EQ(p.character, c.character);
            EXPECT_STREQ(p.name, row == 0 ? "one" : "two");
            EXPECT_EQ(p.items[2], row * 3 + 2);
        }
    }
    // Checked once after the loop: record 1 starts on cell (17, 11), and positions are cells times
    // 320.
    EXPECT_EQ(players[1].posX, 5440);
    EXPECT_EQ(players[1].posY, 3520);
    EXPECT_EQ(players[1].cellX, 17);
    EXPECT_EQ(players[1].cellY, 11);
    EXPECT_EQ(players[1].facing, 2);
}

TEST_F(PlayersTest, ReplaysUseTheLoadedRecordsNotTheMenus) {
    std::strcpy(versusSettings.name[0], "menu");
    std::strcpy(practiceSettings.name, "menu");
    practiceSettings.speed = 50;
    versusSettings.character[0] = 0;
    versusSettings.fullPower[0] = 0;

    // Versus replay: the loaded character, kind and flag, levels recomputed.
    std::strcpy(players[0].name, "file");
    // Character 6, kind 2 and flag 1 match the third table row above, so the preset speed level 3
    // is replaced by 12.
    players[0].character = 6;
    players[0].puniKind = 2;
    players[0].fullPower = 1;
    players[0].speedLevel = 3;
    scene = VersusReplay;
    initPlayers();
    EXPECT_STREQ(players[0].name, "file");
    EXPECT_EQ(players[0].speedLevel, 12);
    EXPECT_EQ(players[0].countLevel, 23);

    // Practice replay: levels and ぷに values stay as loaded.
    players[0].speedLevel = players[0].speedMax = 9;
    players[0].moveSpeed = 89;
    players[0].puniStage = 7;
    // Practice replay keeps the loaded levels and ぷに values but still sets the character to 0, as
    // practice did above.
    scene = PracticeReplay;
    initPlayers();
    EXPECT_STREQ(players[0].name, "file");
    EXPECT_EQ(players[0].speedLevel, 9);
    EXPECT_EQ(players[0].moveSpeed, 89);
    EXPECT_EQ(players[0].puniStage, 7);
    EXPECT_EQ(players[0].puniKind, 2);
    EXPECT_EQ(players[0].character, 0);
}

// Hold counts 1 to 3 only turn the player; from 4 it walks 20 units a frame, half of moveSpeed 41,
// so at hold 6 it is 60 past the start.
TEST_F(PlayersTest, TurnsForThreeFramesThenWalks) {
    placePlayer(0, 5, 5);
    const int startX = players[0].posX;
    for (int h = 1; h <= 6; h++) {
        actionHold[0][MoveRight] = h;
        updatePlayers();
        const Player& p = players[0];
        EXPECT_EQ(p.facing, 0) << h;
        EXPECT_EQ(p.anim, h < 4 ? 0 : 4) << h;
        EXPECT_EQ(p.posX, startX + (h < 4 ? 0 : 20 * (h - 3))) << h;
        // The state changed at frames 1 and 4; animFrame runs on between.
        EXPECT_EQ(p.animFrame, h < 4 ? h : h - 3) << h;
    }
    actionHold[0][MoveRight] = 0;
    // On release anim goes back to the facing, and the cell is rounded again: (1600 + 60 + 160) /
    // 320 = 5.
    updatePlayers();
    EXPECT_EQ(players[0].anim, 0);
    EXPECT_EQ(players[0].cellX, (startX + 60 + 160) / 320);
}

// The move key with the smallest nonzero hold is the newest; on a tie the lower action wins. A
// lone 65535 leaves the player standing with its old facing, while 65534 still walks. anim is the
// facing when turning or standing and 4 plus the facing when walking.
TEST_F(PlayersTest, NewestMoveKeyWinsAndTheLowerActionBreaksTies) {
    struct Case {
        int right, left, down, up;
        int facing, anim;
    };
    const Case cases[] = {
        {5, 2, 0, 0, 1, 1},          // newer key turns only
        {9, 0, 0, 5, 3, 7},          // newer key, held long enough, walks
        {3, 3, 0, 0, 0, 0},          {0, 0, 7, 7, 2, 6},   {0, 4, 0, 4, 1, 5},
        {65535, 0, 0, 0, 3, 3},      // stopped counting: stands facing as before
        {65535, 0, 70000, 10, 3, 7}, {65534, 0, 0, 0, 0, 4},
        {0, 0, 0, 0, 3, 3},
    };
    for (const Case& c : cases) {
        resetMatchState();
        placePlayer(0, 5, 5);
        players[0].facing = 3;
        const int hold[4] = {c.right, c.left, c.down, c.up};
        for (int k = 0; k < 4; k++) actionHold[0][k] = hold[k];
        movePlayer(0, 0);
        EXPECT_EQ(players[0].facing, c.facing) << c.right << " " << c.left << " " << c.down << " " << c.up;
        EXPECT_EQ(players[0].anim, c.anim) << c.right << " " << c.left << " " << c.down << " " << c.up;
    }
}

// The step is half of moveSpeed rounded down, e.g. level 10 gives 95 and a step of 47; shoes make
// it 50 at any speed, the rocket leaves it, and a frame that fired moves 0 but still shows the
// running anim.
TEST_F(PlayersTest, StepBySpeedShoesAndFiring) {
    struct Case {
        int speedLevel, effect, fired, step;
    };
    const Case cases[] = {
        {0, ItemNone, 0, 17},   {1, ItemNone, 0, 20},  {10, ItemNone, 0, 47}, {12, ItemNone, 0, 53},
        {50, ItemNone, 0, 167}, {0, ItemShoes, 0, 50}, {11, ItemShoes, 0, 50}, {12, ItemShoes, 0, 50},
        {10, ItemNone, 1, 0},   {10, ItemShoes, 1, 0}, {10, ItemRocket, 0, 47},
    };
    for (const Case& c : cases) {
        placePlayer(0, 5, 5);
        players[0].moveSpeed = c.speedLevel * 6 + 35;
        players[0].effect = c.effect;
        players[0].anim = 2;
        actionHold[0][MoveDown] = 10;
        movePlayer(c.fired, 0);
        EXPECT_EQ(players[0].posY, 5 * 320 + c.step) << c.speedLevel << " " << c.effect << " " << c.fired;
        EXPECT_EQ(players[0].anim, 6);  // running, even when it fired
    }
    // Each position is bounded on the side it moves toward.
    const struct {
        int action, posX, posY, endX, endY;
    } edges[] = {{MoveRight, 5430, 0, 5440, 0}, {MoveLeft, 10, 3520, 0, 3520}, {MoveDown, 0, 3510, 0, 3520},
                 {MoveUp, 5440, 5, 5440, 0}};
    for (const auto& e : edges) {
        resetMatchState();
        players[0].moveSpeed = 41;
        players[0].posX = e.posX;
        players[0].posY = e.posY;
        actionHold[0][e.action] = 4;
        movePlayer(0, 0);
        EXPECT_EQ(players[0].posX, e.endX) << e.action;
        EXPECT_EQ(players[0].posY, e.endY) << e.action;
        EXPECT_EQ(players[0].anim, 4 + e.action);
        EXPECT_EQ(players[0].cellX, (e.endX + 160) / 320);
        EXPECT_EQ(players[0].cellY, (e.endY + 160) / 320);
    }
}

// A range-0 bomb of age 0 on the player's cell knocks it down in frame H. For 78 more frames it
// neither walks nor fires, and the shoes' timer of 50 runs out meanwhile.
TEST_F(PlayersTest, KnockedDownInFrameHRevivesInH79AndActsFromH80) {
    placePlayer(0, 5, 5);
    players[0].facing = 1;
    players[0].effect = ItemShoes;
    players[0].effectTimer = 50;
    addBomb(5, 5, 0, 0);
    updatePlayers();  // frame H
    EXPECT_EQ(players[0].alive, 0);
    EXPECT_EQ(players[0].anim, 8);
    clearBombs();
    for (int k = 1; k <= 78; k++) {
        actionHold[0][Fire] = k == 10 ? 1 : 0;
        actionHold[0][MoveRight] = 10;
        updatePlayers();
        ASSERT_EQ(players[0].alive, 0) << k;
    }
    EXPECT_EQ(players[0].posX, 5 * 320);  // no walking while down
    EXPECT_TRUE(puniNodes().empty());
    EXPECT_EQ(players[0].effectTimer, 0);  // ran out while down
    EXPECT_EQ(players[0].effect, ItemNone);
    actionHold[0][MoveRight] = 0;
    actionHold[0][Fire] = 1;
    // Revival gives anim 1, the turn anim of facing 1, and does nothing with this frame's fresh
    // Fire press.
    updatePlayers();  // H + 79: revives, does nothing else
    EXPECT_EQ(players[0].alive, 1);
    EXPECT_EQ(players[0].anim, 1);
    EXPECT_EQ(players[0].animFrame, 1);
    EXPECT_TRUE(puniNodes().empty());
    actionHold[0][Fire] = 2;
    updatePlayers();  // H + 80: acts, but Fire was not pressed anew
    EXPECT_TRUE(puniNodes().empty());
    // Fire must be let go for a frame and pressed again before a shot comes out.
    actionHold[0][Fire] = 0;
    updatePlayers();
    actionHold[0][Fire] = 1;
    updatePlayers();
    EXPECT_EQ(puniNodes().size(), 1u);
}

// Only the lowest slot with a hold of 1 is tried, even when empty. Item values 1 to 4 give the
// rocket (300 frames), invisibility (480), shoes (480) and the brother (300); any other value
// starts nothing but empties the slot.
TEST_F(PlayersTest, OneItemPerFrameTheLowestKeyEvenWhenItsSlotIsEmpty) {
    struct Case {
        int items[3];
        int keys[3];  // hold counts of Item1..Item3
        int effect, timer;
        int itemsAfter[3];
        int sound;  // -1: none
    };
    const Case cases[] = {
        {{1, 2, 3}, {1, 1, 1}, ItemRocket, 300, {0, 2, 3}, SoundRocket},
        {{1, 2, 3}, {2, 1, 1}, ItemInvisible, 480, {1, 0, 3}, SoundInvisibleStart},
        {{1, 2, 3}, {0, 0, 1}, ItemShoes, 480, {1, 2, 0}, SoundShoes},
        {{4, 0, 0}, {1, 0, 0}, ItemBrother, 300, {0, 0, 0}, SoundBrother},
        {{0, 3, 3}, {1, 1, 0}, ItemNone, 0, {0, 3, 3}, -1},
        {{7, 3, 3}, {1, 0, 0}, ItemNone, 0, {0, 3, 3}, -1},  // outside 1..4: nothing, emptied
        {{-1, 3, 3}, {1, 0, 0}, ItemNone, 0, {0, 3, 3}, -1},
    };
    for (const Case& c : cases) {
        resetMatchState();
        for (int s = 0; s < 3; s++) {
            players[0].items[s] = c.items[s];
            actionHold[0][Item1 + s] = c.keys[s];
        }
        checkItemKeys(0);
        EXPECT_EQ(players[0].effect, c.effect) << c.items[0] << c.keys[0];
        EXPECT_EQ(players[0].effectTimer, c.timer);
        for (int s = 0; s < 3; s++) EXPECT_EQ(players[0].items[s], c.itemsAfter[s]);
        const std::vector<KitCall> starts = callsTo("StartSoundMem");
        if (c.sound < 0) {
            EXPECT_TRUE(starts.empty());
        } else {
            ASSERT_EQ(starts.size(), 1u);
            // The effect's sound starts once in the background with third argument 1, and no sound
            // is halted.
            EXPECT_EQ(starts[0].args, (std::vector<int>{sounds[c.sound], PlayBackground, 1}));
            EXPECT_EQ(countCalls("HaltSoundMem"), 0);
        }
    }
    // While an effect runs, an item key does nothing and leaves the slot.
    resetMatchState();
    players[0].items[1] = 2;
    players[0].effect = ItemRocket;
    players[0].effectTimer = 1;
    actionHold[0][Item2] = 1;
    checkItemKeys(0);
    EXPECT_EQ(players[0].items[1], 2);
    EXPECT_EQ(players[0].effect, ItemRocket);
}

// Using an item in frame U sets its timer and counts it down in the same frame, 300 to 299; after
// 299 more frames the timer reads 0 but the rocket still holds.
TEST_F(PlayersTest, EffectLastsItsTimerAndTheNextItemTakesOverAtOnce) {
    for (bool nextItem : {false, true}) {
        resetMatchState();
        placePlayer(0, 5, 5);
        players[0].items[0] = ItemRocket;
        players[0].items[1] = ItemShoes;
        actionHold[0][Item1] = 1;
        updatePlayers();  // frame U
        actionHold[0][Item1] = 0;
        EXPECT_EQ(players[0].effect, ItemRocket);
        EXPECT_EQ(players[0].effectTimer, 299);
        for (int f = 1; f < 300; f++) updatePlayers();  // up to U + T - 1
        EXPECT_EQ(players[0].effect, ItemRocket);
        EXPECT_EQ(players[0].effectTimer, 0);
        // Frame U + T: the rocket still governs this frame's shot.
        players[0].countLevel = 0;
        actionHold[0][Fire] = 1;
        actionHold[0][Item2] = nextItem ? 1 : 0;
        updatePlayers();
        EXPECT_EQ(puniNodes().size(), 1u);
        EXPECT_EQ(players[0].effect, nextItem ? ItemShoes : ItemNone);
        EXPECT_EQ(players[0].effectTimer, nextItem ? 479 : 0);
    }
}
