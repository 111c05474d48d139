/*
 * Checks the heads-up display for practice and versus play by reading back the draw calls the
 * recording kit captured. SetUp names each image handle so expected draws read as name@x,y, and
 * loops over cases call SetUp again so each case starts from a clean kit and zeroed players.
 * practicePowerRing turns the power ring's draw calls back into one mark per dot, so ring rules
 * can be checked as short strings.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drawn_images.h"
#include "match/bombs.h"
#include "match/drawing.h"
#include "match/players.h"
#include "recording_kit.h"
#include "state/assets.h"

namespace {

// The power ring of the practice HUD as eight marks, dot 0 first: '.' not
// drawn, 'F' filled, 'U' unavailable, 'X' unavailable drawn over filled,
// '!' anything else (a dot drawn twice the wrong way round, or a stray y).
std::string practicePowerRing() {
    std::string ring(8, '.');
    for (const KitCall& c : callsTo("DrawGraphAt")) {
        for (int k = 0; k < 8; k++) {
            // A call is matched to a dot by x alone, and its image and y then decide the mark, so
            // a right x with a wrong y or image gives '!'. The unavailable image is expected one
            // pixel below the dot's y.
            if (c.args[0] != levelRingDots[0][k]) continue;
            bool filled = c.args[2] == imgStatus[0] && c.args[1] == levelRingDots[1][k];
            bool unavailable = c.args[2] == imgStatus[3] && c.args[1] == levelRingDots[1][k] + 1;
            char& m = ring[k];
            // Marks only advance '.' to 'F' to 'X', or '.' to 'U', so 'X' also proves that the
            // filled dot was drawn before the unavailable one.
            if (filled && m == '.') {
                m = 'F';
            } else if (unavailable && m == '.') {
                m = 'U';
            } else if (unavailable && m == 'F') {
                m = 'X';
            } else {
                m = '!';
            }
        }
    }
    return ring;
}

class Hud : public ::testing::Test {
protected:
    void SetUp() override {
        resetKit();
        handleNames.clear();
        imgBackground = 1;
        imgBackground2 = 2;
        handleNames[1] = "bg";
        handleNames[2] = "bg2";
        nameSheet(imgItem, 4, 10, "item");
        nameSheet(imgStatus, 6, 20, "status");
        // Distinct colour and font values let the hit-log test find them among a call's arguments.
        colorDark = 0x080808;
        fontLog = 66;
        std::memset(players, 0, sizeof players);
        std::memset(hitLog, 0, sizeof hitLog);
        // Level 1 with cap 9 draws no power dot, so every ring case starts from an empty ring.
        for (Player& p : players) setLevels(p, 1, 9);
    }

    static void setLevels(Player& p, int level, int cap) {
        p.powerLevel = p.countLevel = p.speedLevel = level;
        p.powerMax = p.countMax = p.speedMax = cap;
    }
};

// Filled dots run from 0 to level − 2 and unavailable dots from cap − 1 to 7, both clipped to the
// eight dots. For example, level 5 with cap 3 fills dots 0 to 3 and marks 2 to 7 unavailable, so
// dots 2 and 3 get both.
TEST_F(Hud, PowerRingByLevelAndCap) {
    const struct {
        int level, cap;
        const char* ring;
    } cases[] = {
        {1, 9, "........"},  {2, 9, "F......."},  {9, 9, "FFFFFFFF"},   {12, 12, "FFFFFFFF"},
        {1, 10, "........"}, {1, 6, ".....UUU"},  {1, 1, "UUUUUUUU"},   {1, 0, "UUUUUUUU"},
        {1, -3, "UUUUUUUU"}, {5, 5, "FFFFUUUU"},  {0, 9, "........"},
        // Level above its cap: the unavailable dot goes over the filled one.
        {5, 3, "FFXXUUUU"},
    };
    for (const auto& c : cases) {
        SetUp();
        players[0].powerLevel = c.level;
        players[0].powerMax = c.cap;
        drawPracticeHud();
        EXPECT_EQ(practicePowerRing(), c.ring) << "level " << c.level << " cap " << c.cap;
    }
}

TEST_F(Hud, PracticeLayersAndRingStyles) {
    setLevels(players[0], 2, 8);  // one filled dot (0) and one unavailable (7) per ring
    drawPracticeHud();
    EXPECT_EQ(drawn(), (std::vector<std::string>{
                           "bg@0,0",
                           "status0@473,440", "status3@489,458",  // power
                           "status1@524,440", "status4@540,458",  // count
                           "status2@575,441", "status5@591,459",  // speed
                       }));
    // The last argument is 0 only for the background drawn first and 1 for every ring dot after
    // it.
    auto graphs = callsTo("DrawGraphAt");
    EXPECT_EQ(kit.calls.front().op, "DrawGraphAt");
    EXPECT_EQ(graphs[0].args[3], 0) << "the background is opaque";
    for (size_t i = 1; i < graphs.size(); i++) EXPECT_EQ(graphs[i].args[3], 1);
}

// Slot s is drawn at x = 316 + 42s, and item value v uses sheet image v − 1, so only values 1 to 4
// give an icon.
TEST_F(Hud, PracticeItemSlotsShowIconsAndLeaveGaps) {
    const struct {
        int items[3];
        std::vector<std::string> icons;
    } cases[] = {
        {{1, 0, 4}, {"item0@316,425", "item3@400,425"}},  // an emptied middle slot leaves its place
        {{0, 0, 0}, {}},
        {{2, 3, 1}, {"item1@316,425", "item2@358,425", "item0@400,425"}},
        {{5, -1, 2}, {"item1@400,425"}},  // no icon for values the sheet lacks
    };
    for (const auto& c : cases) {
        SetUp();
        std::memcpy(players[0].items, c.items, sizeof c.items);
        drawPracticeHud();
        std::vector<std::string> expected{"bg@0,0"};
        expected.insert(expected.end(), c.icons.begin(), c.icons.end());
        EXPECT_EQ(drawn(), expected);
    }
}

TEST_F(Hud, PracticeDrawsEveryHitLogLineEvenEmpty) {
    std::strcpy(hitLog[0], "first");
    std::strcpy(hitLog[2], "third");
    drawPracticeHud();
    auto lines = callsTo("DrawFormattedStringWithFont");
    ASSERT_EQ(lines.size(), 3u);
    const char* texts[3] = {"first", "", "third"};
    for (int j = 0; j < 3; j++) {
        // Line j sits at y = 427 + 15j, in the colour and font set in SetUp.
        EXPECT_EQ(lines[j].args, (std::vector<int>{32, 427 + 15 * j, 0x080808, 66}));
        EXPECT_EQ(lines[j].text, texts[j]);
    }
}

TEST_F(Hud, VersusShowsBothSidesAndNoHitLog) {
    std::strcpy(hitLog[0], "logged in versus too");
    setLevels(players[0], 2, 8);
    setLevels(players[1], 2, 8);
    players[0].items[0] = 1;
    players[0].items[2] = 4;
    players[1].items[0] = 2;
    players[1].items[1] = 3;
    drawVersusHud();
    // Each side draws its item slots and then its power, count and speed rings, player 0 first.
    EXPECT_EQ(drawn(), (std::vector<std::string>{
                           "bg2@0,0",
                           "item0@41,425", "item3@125,425",
                           "status0@177,440", "status3@193,458",
                           "status1@228,440", "status4@244,458",
                           "status2@279,441", "status5@295,459",
                           "item1@346,425", "item2@388,425",
                           "status0@482,440", "status3@498,458",
                           "status1@533,440", "status4@549,458",
                           "status2@584,441", "status5@600,459",
                       }));
    EXPECT_EQ(callsTo("DrawGraphAt")[0].args[3], 0);
    EXPECT_EQ(countCalls("DrawFormattedStringWithFont"), 0);
}

TEST_F(Hud, VersusWithoutFullPowerLevelOneCapSix) {
    setLevels(players[1], 1, 6);
    players[0].powerLevel = 1;
    players[0].powerMax = 9;
    drawVersusHud();
    // Player 1's power ring: dots 5 to 7 unavailable, 0 to 4 not drawn.
    std::vector<std::string> power1;
    // Player 0 with cap 9 draws no unavailable power dot, and the other rings use status4 and
    // status5, so every status3 draw kept by this prefix test is player 1's.
    for (const std::string& d : drawn())
        if (d.rfind("status3@", 0) == 0) power1.push_back(d);
    EXPECT_EQ(power1, (std::vector<std::string>{"status3@511,446", "status3@506,454", "status3@498,458"}));
}

}  // namespace
