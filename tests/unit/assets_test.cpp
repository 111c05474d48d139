/*
 * Checks the start-up loaders against the recording kit. loadAssets must request each image and
 * sound in a fixed order, cut each sheet as listed, and store every returned handle in its table
 * slot, while a missing file spoils only its own entries. createColorsAndFonts must make three
 * colours and then two fonts, and restartSound must halt a sound only while it is still playing.
 * The fixture resets the kit and zeroes every handle table first, so a slot still at 0 shows it
 * was never written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "recording_kit.h"
#include "state/assets.h"

namespace {

// One load of loadAssets: the file, its cut (0 across for a whole image), and
// the table the handles land in.
struct ImageLoad {
    const char* path;
    // across and down give the sheet's grid, so across times down handles land in table; width and
    // height are one cell's size.
    int across, down, width, height;
    // First slot for this file: the three ぷに sheets share imgPuni at 32 slots each, so puni1
    // starts at imgPuni + 32 and puni2 at imgPuni + 64.
    int* table;
};

// Listed in the order loadAssets must request them, because the first test walks the recorded
// calls against this table index by index.
const std::vector<ImageLoad>& imageLoads() {
    static const std::vector<ImageLoad> loads = {
        {"../img/backGround.png", 0, 0, 0, 0, &imgBackground},
        {"../img/backGround2.png", 0, 0, 0, 0, &imgBackground2},
        {"../img/character0Stand.png", 9, 4, 36, 50, imgStand},
        {"../img/character0RunRL.png", 6, 2, 46, 53, imgRunRL},
        {"../img/character0RunD.png", 6, 1, 38, 49, imgRunD},
        {"../img/character0RunU.png", 6, 1, 38, 59, imgRunU},
        {"../img/character0Death.png", 5, 4, 80, 83, imgDeath},
        {"../img/puni0.png", 8, 4, 40, 40, imgPuni},
        {"../img/puni1.png", 8, 4, 40, 40, imgPuni + 32},
        {"../img/puni2.png", 8, 4, 40, 40, imgPuni + 64},
        {"../img/bomb1.png", 0, 0, 0, 0, &imgBomb1},
        {"../img/bomb2.png", 9, 1, 70, 78, imgBomb2},
        {"../img/zpItem.png", 4, 1, 32, 32, imgItem},
        {"../img/zpRocketEffect.png", 6, 1, 73, 47, imgRocketEffect},
        {"../img/zpInvisibleEffect.png", 8, 1, 86, 86, imgInvisibleEffect},
        {"../img/zpShoesEffect.png", 8, 1, 129, 115, imgShoesEffect},
        {"../img/zpBrotherEffect.png", 5, 1, 145, 52, imgBrotherEffect},
        {"../img/status.png", 3, 2, 7, 7, imgStatus},
    };
    return loads;
}

// Each sound path with the slot of sounds its handle must land in, also in request order; the bgm
// goes through the same load call as the effects.
const std::pair<const char*, int> soundLoads[] = {
    {"../sound/miss.wav", SoundMiss},
    {"../sound/characterShot0.wav", SoundShot0},
    {"../sound/characterShot1.wav", SoundShot1},
    {"../sound/characterShot2.wav", SoundShot2},
    {"../sound/characterShot3.wav", SoundShot3},
    {"../sound/characterShot4.wav", SoundShot4},
    {"../sound/characterShot5.wav", SoundShot5},
    {"../sound/characterShot6.wav", SoundShot6},
    {"../sound/bomb.wav", SoundBomb},
    {"../sound/zpItemRocket.wav", SoundRocket},
    {"../sound/zpItemInvisibleStart.wav", SoundInvisibleStart},
    {"../sound/zpItemInvisibleEnd.wav", SoundInvisibleEnd},
    {"../sound/zpItemShoes.wav", SoundShoes},
    {"../sound/zpItemBrother.wav", SoundBrother},
    {"../bgm/bgm.ogg", SoundBgm},
};

class Assets : public ::testing::Test {
protected:
    void SetUp() override {
        resetKit();
        // The tables as they are before start-up.
        for (const ImageLoad& l : imageLoads()) std::fill_n(l.table, l.across ? l.across * l.down : 1, 0);
        std::fill(std::begin(sounds), std::end(sounds), 0);
    }
};

}  // namespace

TEST_F(Assets, LoadsEveryFileInOrderWithItsCutAndKeepsTheHandles) {
    loadAssets();
    const auto& loads = imageLoads();
    // Each file costs exactly one kit call, images first and then sounds, with nothing in between.
    ASSERT_EQ(kit.calls.size(), loads.size() + std::size(soundLoads));
    int handle = 1000;  // the recording kit hands them out counting up
    for (size_t i = 0; i < loads.size(); i++) {
        const ImageLoad& l = loads[i];
        const KitCall& c = kit.calls[i];
        SCOPED_TRACE(l.path);
        EXPECT_EQ(c.text, l.path);
        if (l.across == 0) {
            EXPECT_EQ(c.op, "LoadGraphFromFile");
            EXPECT_EQ(c.args[0], 0);
            // A whole image stores its handle through the pointer, and the expected handle then
            // moves on by one.
            EXPECT_EQ(*l.table, handle++);
            continue;
        }
        EXPECT_EQ(c.op, "LoadDivGraphFromFile");
        int total = l.across * l.down;
        // The count comes first, e.g. 9 × 4 = 36 for the standing sheet, and each cell then takes
        // the next handle in turn.
        EXPECT_EQ(c.args, (std::vector<int>{total, l.across, l.down, l.width, l.height, 0}));
        for (int f = 0; f < total; f++) EXPECT_EQ(l.table[f], handle++) << "frame " << f;
    }
    for (size_t i = 0; i < std::size(soundLoads); i++) {
        const KitCall& c = kit.calls[loads.size() + i];
        SCOPED_TRACE(soundLoads[i].first);
        EXPECT_EQ(c.op, "LoadFileToSoundMem");
        EXPECT_EQ(c.text, soundLoads[i].first);
        // The recorded arguments end with the handle that call produced, and the same handle must
        // sit in the sound's slot.
        EXPECT_EQ(c.args, (std::vector<int>{3, -1, handle}));
        EXPECT_EQ(sounds[soundLoads[i].second], handle++);
    }
}

TEST_F(Assets, MissingFilesLeaveTheirOwnEntriesEmptyOnly) {
    // One whole image, one sheet in the middle of imgPuni, one effect and the bgm are missing.
    kit.missingPaths = {"../img/bomb1.png", "../img/puni1.png", "../sound/bomb.wav", "../bgm/bgm.ogg"};
    loadAssets();
    // A missing whole image or sound is stored as -1, but a missing sheet writes nothing, so its
    // 32 slots keep SetUp's zeroes.
    EXPECT_EQ(imgBomb1, -1);
    for (int f = 32; f < 64; f++) EXPECT_EQ(imgPuni[f], 0) << f;
    EXPECT_EQ(sounds[SoundBomb], -1);
    EXPECT_EQ(sounds[SoundBgm], -1);

    // Everything else loaded as usual.
    EXPECT_GT(imgPuni[31], 0);
    EXPECT_EQ(imgPuni[64], imgPuni[31] + 1);  // kind 2 follows kind 0 straight on
    EXPECT_GT(imgBomb2[0], imgPuni[95]);
    EXPECT_GT(imgBackground2, 0);
    for (auto [path, id] : soundLoads) {
        if (id != SoundBomb && id != SoundBgm) {
            EXPECT_GT(sounds[id], 0) << path;
        }
    }
    // A missing file is still requested exactly once, with no retry and no skipped request.
    EXPECT_EQ(countCalls("LoadDivGraphFromFile") + countCalls("LoadGraphFromFile"),
              static_cast<int>(imageLoads().size()));
    // 15 is the number of entries in soundLoads.
    EXPECT_EQ(countCalls("LoadFileToSoundMem"), 15);
}

TEST_F(Assets, ColoursThenFonts) {
    createColorsAndFonts();
    ASSERT_EQ(kit.calls.size(), 5u);
    EXPECT_EQ(kit.calls[0].args, (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(kit.calls[1].args, (std::vector<int>{0, 255, 255}));
    EXPECT_EQ(kit.calls[2].args, (std::vector<int>{8, 8, 8}));
    for (int i = 0; i < 3; i++) EXPECT_EQ(kit.calls[i].op, "MakeScreenColor");
    EXPECT_EQ(colorWhite, 0xFFFFFF);  // what the recording kit makes of each colour
    EXPECT_EQ(colorCyan, 0x00FFFF);
    EXPECT_EQ(colorDark, 0x080808);

    // size, thickness, type, character set, edge, italic, slot, number, then the handle
    EXPECT_EQ(kit.calls[3].op, "CreateFontToHandle");
    EXPECT_EQ(kit.calls[3].text, "");  // no face: the kit's default
    // Only the thickness (3 against 1) and the type differ between the two fonts, and the handle
    // recorded last must be the one kept in fontName.
    EXPECT_EQ(kit.calls[3].args, (std::vector<int>{12, 3, 1, -1, -1, 0, -1, -1, fontName}));
    EXPECT_EQ(kit.calls[4].op, "CreateFontToHandle");
    EXPECT_EQ(kit.calls[4].text, "");
    EXPECT_EQ(kit.calls[4].args, (std::vector<int>{12, 1, 0, -1, -1, 0, -1, -1, fontLog}));
    EXPECT_NE(fontName, fontLog);
}

TEST_F(Assets, RestartingASoundHaltsOnlyAPlayThatIsStillGoing) {
    // A fresh kit has nothing playing, so the first call goes straight to a start.
    restartSound(55);
    EXPECT_EQ(countCalls("HaltSoundMem"), 0);
    auto starts = callsTo("StartSoundMem");
    ASSERT_EQ(starts.size(), 1u);
    // The start uses PlayBackground with a last flag of 1.
    EXPECT_EQ(starts[0].args, (std::vector<int>{55, PlayBackground, 1}));

    clearCalls();
    restartSound(55);  // still playing from the first start
    // The kit still counts 55 as playing after the first start, so the check answers yes and the
    // halt must come before the new start.
    ASSERT_EQ(kit.calls.size(), 3u);
    EXPECT_EQ(kit.calls[0].op, "IsSoundMemPlaying");
    EXPECT_EQ(kit.calls[1].op, "HaltSoundMem");
    EXPECT_EQ(kit.calls[1].args, std::vector<int>{55});
    EXPECT_EQ(kit.calls[2].op, "StartSoundMem");
}
