#include <gtest/gtest.h>

#include "app/frame.h"
#include "recording_kit.h"

TEST(Frame, Placeholder) {
    resetKit();
    kit.closeAtFrame = 3;
    EXPECT_EQ(WinMain(), 0);
}
