// A started kit in a fresh run tree, and pixels read back from its back buffer.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../support/temp_run_tree.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"

class KitTest : public ::testing::Test {
  protected:
    TempRunTree tree;
    std::vector<unsigned> screen = std::vector<unsigned>(ScreenWidth * ScreenHeight);

    void SetUp() override {
        // Headless and silent, whatever the machine offers.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        ASSERT_EQ(ChangeWindowMode(1), 0);
        ASSERT_EQ(InitializeLibrary(), 0);
        SelectDrawTarget(TargetBackBuffer);
    }
    void TearDown() override { ShutdownLibrary(); }

    void readBack() { ASSERT_TRUE(kitReadBackBuffer(screen.data())); }
    // 0xRRGGBB of a pixel from the last readBack.
    unsigned rgb(int x, int y) const { return screen[static_cast<size_t>(y * ScreenWidth + x)] & 0xFFFFFFu; }

    // Writes a PNG in the working directory, pixel (x, y) = argb(x, y).
    static void writePng(const std::string& name, int w, int h, const std::function<Uint32(int, int)>& argb) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(s, nullptr);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] = argb(x, y);
        ASSERT_EQ(IMG_SavePNG(s, name.c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(s);
    }
};
