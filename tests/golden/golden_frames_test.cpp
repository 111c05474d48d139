// Golden frames: a scripted practice match and a scripted versus match are
// run through the real scene rows and drawn by the SDL kit (dummy video
// driver, software renderer); chosen frames must match the committed PNGs in
// tests/fixtures/golden pixel for pixel.
//
// To regenerate the pictures on purpose (after a deliberate change to the
// drawing, the art or the font), run from the build directory:
//   ZP_UPDATE_GOLDEN=1 tests/golden_frames_test
// and review the new files with git diff before committing them.
// A mismatch writes the frame as drawn to <build>/golden_actual/ for review.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../support/temp_run_tree.h"
#include "app/frame.h"
#include "app/menus.h"
#include "match/drawing.h"
#include "match/input_stream.h"
#include "match/players.h"
#include "match/puni.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "replay/replays.h"
#include "state/assets.h"
#include "state/profile.h"

namespace fs = std::filesystem;

namespace {

// Keys held in a frame of the script.
using Script = std::function<std::set<int>(int frame)>;

constexpr int KeySpace = 0x39;
constexpr int KeyA = 0x1E, KeyS = 0x1F, KeyD = 0x20;
constexpr int KeyH = 0x23, KeyG = 0x22, KeyC = 0x2E, KeyBackslash = 0x2B;

bool updating() {
    const char* v = std::getenv("ZP_UPDATE_GOLDEN");
    return v && *v && std::strcmp(v, "0") != 0;
}

class GoldenFrames : public ::testing::Test {
  protected:
    TempRunTree tree;
    std::vector<unsigned> screen = std::vector<unsigned>(ScreenWidth * ScreenHeight);

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        for (const char* folder : {"img", "sound", "bgm"})
            fs::create_directory_symlink(fs::path(ZP_RUN_DIR) / folder, tree.root / folder);
        // The start-up list as the game runs it, with no profile: the defaults.
        ASSERT_EQ(ChangeWindowMode(1), 0);
        ASSERT_EQ(InitializeLibrary(), 0);
        SelectDrawTarget(TargetBackBuffer);
        loadProfile();
        loadAssets();
        initGameState();
        createColorsAndFonts();
        ASSERT_TRUE(kitHasJapaneseFont());
    }
    void TearDown() override { ShutdownLibrary(); }

    // Frames as the loop runs them, minus the clock: the keys read into hold
    // counts, the scene row, the present. The FPS meter reads the clock, so
    // it is left out. Chosen frames are compared after their scene row.
    void play(const char* match, const Script& keys, int frames, const std::set<int>& chosen) {
        for (int frame = 1; frame <= frames; frame++) {
            ASSERT_EQ(ClearScreenToBackColor(), 0);
            const std::set<int> down = keys(frame);
            for (int k = 0; k < 256; k++) keyHold[k] = down.count(k) ? keyHold[k] + 1 : 0;
            ASSERT_EQ(runSceneStep(), 0);
            if (chosen.count(frame)) compare(std::string(match) + "_" + std::to_string(frame));
            PresentScreen();
            frameCounter++;
        }
    }

    void compare(const std::string& name) {
        ASSERT_TRUE(kitReadBackBuffer(screen.data()));
        const fs::path golden = fs::path(ZP_GOLDEN_DIR) / (name + ".png");
        if (updating()) {
            fs::create_directories(golden.parent_path());
            savePng(golden);
            return;
        }
        SDL_Surface* loaded = IMG_Load(golden.c_str());
        ASSERT_NE(loaded, nullptr) << golden << " is missing: see the top of this file to make it";
        SDL_Surface* expected = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(expected, nullptr);
        ASSERT_EQ(expected->w, ScreenWidth);
        ASSERT_EQ(expected->h, ScreenHeight);
        int differing = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < ScreenHeight; y++) {
            const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<Uint8*>(expected->pixels) + y * expected->pitch);
            for (int x = 0; x < ScreenWidth; x++) {
                if ((row[x] & 0xFFFFFF) == (screen[y * ScreenWidth + x] & 0xFFFFFF)) continue;
                if (differing++ == 0) firstX = x, firstY = y;
            }
        }
        SDL_FreeSurface(expected);
        if (differing) {
            const fs::path actual = fs::path(ZP_ACTUAL_DIR) / (name + ".png");
            fs::create_directories(actual.parent_path());
            savePng(actual);
            ADD_FAILURE() << name << ": " << differing << " pixels differ, the first at (" << firstX << ", " << firstY
                          << "); drawn frame written to " << actual;
        }
    }

    void savePng(const fs::path& path) {
        // Opaque, whatever the back buffer's alpha holds.
        for (unsigned& p : screen) p |= 0xFF000000u;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(screen.data(), ScreenWidth, ScreenHeight, 32,
                                                            ScreenWidth * 4, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(s);
    }
};

// The practice player walks right, fires, steps back left and waits in the
// ぷに's row: the ぷに walks, its fuse runs down, it explodes, the blast knocks
// the player down (a line in the hit log) and burns out, and the player revives.
TEST_F(GoldenFrames, PracticeMatch) {
    snapshotPracticeSettings();
    scene = PracticeMatch;
    startMatch();
    const Script keys = [](int frame) -> std::set<int> {
        if (frame <= 24) return {KeyRight};
        if (frame >= 30 && frame <= 32) return {KeySpace};
        if (frame >= 40 && frame <= 44) return {KeyLeft};
        return {};
    };
    play("practice", keys, 480, {12, 60, 200, 330, 345, 360, 420, 480});
    EXPECT_EQ(scene, PracticeMatch);
}

// The item slots in turn, each once the last effect has run out: the rocket
// and a shot under it, the brothers and the two ぷに of their shot, whose
// blasts knock the player down, then after the revival the cloak while walking.
TEST_F(GoldenFrames, PracticeItems) {
    practiceSettings.items[0] = ItemRocket;
    practiceSettings.items[1] = ItemBrother;
    practiceSettings.items[2] = ItemInvisible;
    snapshotPracticeSettings();
    scene = PracticeMatch;
    startMatch();
    const Script keys = [](int frame) -> std::set<int> {
        if (frame >= 5 && frame <= 7) return {KeyA};
        if (frame >= 14 && frame <= 16) return {KeySpace};
        if (frame >= 20 && frame <= 60) return {KeyDown};
        if (frame >= 310 && frame <= 312) return {KeyS};
        if (frame >= 318 && frame <= 320) return {KeyRight};
        if (frame >= 322 && frame <= 324) return {KeySpace};
        if (frame >= 700 && frame <= 702) return {KeyD};
        if (frame >= 705 && frame <= 745) return {KeyRight};
        return {};
    };
    play("items", keys, 750, {9, 18, 313, 330, 618, 703, 730});
    EXPECT_EQ(scene, PracticeMatch);
}

// Both players walk towards each other and fire at once on one keyboard; both
// ぷに walk on, explode and chain.
TEST_F(GoldenFrames, VersusMatch) {
    snapshotVersusSettings();
    scene = VersusMatch;
    startMatch();
    const Script keys = [](int frame) -> std::set<int> {
        if (frame <= 30) return {KeyH, KeyLeft};
        if (frame >= 36 && frame <= 38) return {KeyC, KeyBackslash};
        if (frame >= 45 && frame <= 140) return {KeyG, KeyUp};
        return {};
    };
    play("versus", keys, 420, {20, 120, 330, 345, 360, 420});
    EXPECT_EQ(scene, VersusMatch);
}

// What one drawing adds to the practice background: the box around every
// pixel it changed, and how many it changed.
struct Footprint {
    int left = ScreenWidth, top = ScreenHeight, right = -1, bottom = -1, pixels = 0;
    bool holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

class FieldPlacement : public GoldenFrames {
  protected:
    std::vector<unsigned> background = std::vector<unsigned>(ScreenWidth * ScreenHeight);

    void SetUp() override {
        GoldenFrames::SetUp();
        practiceSettings.name[0] = '\0';  // no label under the player
        scene = PracticeMatch;
        startMatch();
        ClearScreenToBackColor();
        drawPracticeHud();
        ASSERT_TRUE(kitReadBackBuffer(background.data()));
    }
    void TearDown() override {
        clearPunis();
        GoldenFrames::TearDown();
    }

    Footprint footprint(const std::function<void()>& draw) {
        ClearScreenToBackColor();
        drawPracticeHud();
        draw();
        EXPECT_TRUE(kitReadBackBuffer(screen.data()));
        Footprint f;
        for (int y = 0; y < ScreenHeight; y++)
            for (int x = 0; x < ScreenWidth; x++) {
                if ((screen[y * ScreenWidth + x] & 0xFFFFFF) == (background[y * ScreenWidth + x] & 0xFFFFFF)) continue;
                f.left = std::min(f.left, x), f.right = std::max(f.right, x);
                f.top = std::min(f.top, y), f.bottom = std::max(f.bottom, y);
                f.pixels++;
            }
        return f;
    }
};

// A cell's centre on screen; the field's top-left cell starts at (32, 33).
constexpr int cellCentreX(int column) { return 32 * column + 48; }
constexpr int cellCentreY(int row) { return 32 * row + 49; }

TEST_F(FieldPlacement, PlayerAndPuniStandInTheirCells) {
    // The background is drawn: the field is not black.
    EXPECT_NE(background[100 * ScreenWidth + 100] & 0xFFFFFF, 0u);

    struct Case {
        const char* what;
        int column, row;
        bool puni;
        int width, height, dx, dy;  // the frame and its offset from the anchor
    } cases[] = {
        {"standing player", 5, 4, false, 36, 50, -2, -18},
        {"ぷに", 10, 7, true, 40, 40, 0, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int posX = 320 * c.column, posY = 320 * c.row;
        Footprint f = footprint([&] {
            if (c.puni) {
                Puni* puni = static_cast<Puni*>(allocateNode(sizeof(Puni)));
                std::memset(puni, 0, sizeof *puni);
                puni->posX = posX, puni->posY = posY, puni->fuse = 599, puni->owner = 0;
                puni->prev = &puniList, puni->next = puniList.next;
                puniList.next->prev = puni, puniList.next = puni;
                drawPunisUpTo(1, 3521);
                clearPunis();
            } else {
                players[0].posX = posX, players[0].posY = posY;
                drawPlayer(0);
            }
        });
        const int x0 = (posX + 320) / 10, y0 = (posY + 305) / 10;
        EXPECT_GT(f.pixels, 100);
        // Everything drawn lies inside the frame's rectangle...
        EXPECT_GE(f.left, x0 + c.dx);
        EXPECT_GE(f.top, y0 + c.dy);
        EXPECT_LT(f.right, x0 + c.dx + c.width);
        EXPECT_LT(f.bottom, y0 + c.dy + c.height);
        // ...and the piece covers the centre of its cell.
        EXPECT_TRUE(f.holds(cellCentreX(c.column), cellCentreY(c.row)))
            << f.left << "," << f.top << " - " << f.right << "," << f.bottom;
    }
}

}  // namespace
