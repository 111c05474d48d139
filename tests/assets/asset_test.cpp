// Checks the generated run tree: names, sizes, frames that are drawn and sit
// in their cells, sounds the game can mix, a tune that loops, and that the
// generator gives the same bytes again.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path runDir = ZP_RUN_DIR;

struct Rgba {
    int w = 0, h = 0;
    std::vector<uint8_t> px;  // RGBA rows
    bool ok = false;
    const uint8_t* at(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
    // Visible to the game: not the transparent key colour and not see-through.
    bool visible(int x, int y) const {
        const uint8_t* p = at(x, y);
        return p[3] != 0 && (p[0] | p[1] | p[2]) != 0;
    }
};

Rgba readPng(const fs::path& path) {
    Rgba out;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return out;
    img.format = PNG_FORMAT_RGBA;
    out.w = static_cast<int>(img.width);
    out.h = static_cast<int>(img.height);
    out.px.resize(PNG_IMAGE_SIZE(img));
    out.ok = png_image_finish_read(&img, nullptr, out.px.data(), 0, nullptr) != 0;
    return out;
}

struct SheetSpec {
    const char* name;
    int across, down, fw, fh;
    int anchorX, anchorY;  // where the cell centre falls in a frame; -1: not a field piece
    bool fillsFrame = false;  // drawn edge to edge on purpose (the marker, the dots)
};

// Every cut sheet and whole sprite the game loads, with the cell centre of
// each frame for the pieces that stand on the field.
const SheetSpec sheets[] = {
    {"character0Stand.png", 9, 4, 36, 50, 18, 37},
    {"character0RunRL.png", 6, 2, 46, 53, -1, 38},  // x differs by row: checked apart
    {"character0RunD.png", 6, 1, 38, 49, 19, 34},
    {"character0RunU.png", 6, 1, 38, 59, 19, 37},
    {"character0Death.png", 5, 4, 80, 83, 40, 60},
    {"puni0.png", 8, 4, 40, 40, 16, 29},
    {"puni1.png", 8, 4, 40, 40, 16, 29},
    {"puni2.png", 8, 4, 40, 40, 16, 29},
    {"bomb1.png", 1, 1, 32, 32, 16, 16, true},
    {"bomb2.png", 9, 1, 70, 78, 35, 65},
    {"zpItem.png", 4, 1, 32, 32, -1, -1},
    {"zpRocketEffect.png", 6, 1, 73, 47, -1, -1},
    {"zpInvisibleEffect.png", 8, 1, 86, 86, -1, -1},
    {"zpShoesEffect.png", 8, 1, 129, 115, -1, -1},
    {"zpBrotherEffect.png", 5, 1, 145, 52, -1, -1},
    {"status.png", 3, 2, 7, 7, -1, -1, true},
};

const char* const soundNames[] = {
    "characterShot0.wav", "characterShot1.wav", "characterShot2.wav", "characterShot3.wav",
    "characterShot4.wav", "characterShot5.wav", "characterShot6.wav", "miss.wav",
    "bomb.wav", "zpItemRocket.wav", "zpItemInvisibleStart.wav", "zpItemInvisibleEnd.wav",
    "zpItemShoes.wav", "zpItemBrother.wav",
};

struct FrameBox {
    int visible = 0;
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
};

FrameBox frameBox(const Rgba& img, const SheetSpec& s, int n) {
    FrameBox b;
    const int x0 = (n % s.across) * s.fw, y0 = (n / s.across) * s.fh;
    for (int y = 0; y < s.fh; ++y)
        for (int x = 0; x < s.fw; ++x)
            if (img.visible(x0 + x, y0 + y)) {
                ++b.visible;
                b.minX = std::min(b.minX, x);
                b.maxX = std::max(b.maxX, x);
                b.minY = std::min(b.minY, y);
                b.maxY = std::max(b.maxY, y);
            }
    return b;
}

std::vector<uint8_t> fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Wav {
    int channels = 0, rate = 0, bits = 0, format = 0;
    std::vector<int16_t> samples;
};

uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return v;
}

// Reads the fmt and data chunks of a RIFF WAVE file, skipping any others.
Wav readWav(const fs::path& p) {
    Wav w;
    std::vector<uint8_t> b = fileBytes(p);
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4)) return w;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const uint32_t len = le(b, at + 4, 4);
        if (at + 8 + len > b.size()) break;
        if (!std::memcmp(b.data() + at, "fmt ", 4) && len >= 16) {
            w.format = static_cast<int>(le(b, at + 8, 2));
            w.channels = static_cast<int>(le(b, at + 10, 2));
            w.rate = static_cast<int>(le(b, at + 12, 4));
            w.bits = static_cast<int>(le(b, at + 22, 2));
        } else if (!std::memcmp(b.data() + at, "data", 4)) {
            for (size_t i = 0; i + 1 < len; i += 2) w.samples.push_back(static_cast<int16_t>(le(b, at + 8 + i, 2)));
        }
        at += 8 + len + (len & 1);
    }
    return w;
}

}  // namespace

TEST(GeneratedImages, BackgroundsAreFullScreenAndOpaque) {
    for (const char* name : {"backGround.png", "backGround2.png"}) {
        SCOPED_TRACE(name);
        Rgba img = readPng(runDir / "img" / name);
        ASSERT_TRUE(img.ok);
        EXPECT_EQ(img.w, 640);
        EXPECT_EQ(img.h, 480);
        int seeThrough = 0;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) seeThrough += !img.visible(x, y);
        EXPECT_EQ(seeThrough, 0);
    }
}

TEST(GeneratedImages, SheetsHoldTheirCutAndEveryFrameIsDrawn) {
    for (const SheetSpec& s : sheets) {
        SCOPED_TRACE(s.name);
        Rgba img = readPng(runDir / "img" / s.name);
        ASSERT_TRUE(img.ok);
        EXPECT_GE(img.w, s.across * s.fw);
        EXPECT_GE(img.h, s.down * s.fh);
        if (img.w < s.across * s.fw || img.h < s.down * s.fh) continue;
        for (int n = 0; n < s.across * s.down; ++n) {
            SCOPED_TRACE("frame " + std::to_string(n));
            const int x0 = (n % s.across) * s.fw, y0 = (n / s.across) * s.fh;
            // transparent corners; and unless the piece fills its frame, a
            // clear border all round, so nothing is cut off at the frame edge
            EXPECT_FALSE(img.visible(x0, y0));
            EXPECT_FALSE(img.visible(x0 + s.fw - 1, y0));
            EXPECT_FALSE(img.visible(x0, y0 + s.fh - 1));
            EXPECT_FALSE(img.visible(x0 + s.fw - 1, y0 + s.fh - 1));
            if (!s.fillsFrame) {
                int onBorder = 0;
                for (int x = 0; x < s.fw; ++x) onBorder += img.visible(x0 + x, y0) + img.visible(x0 + x, y0 + s.fh - 1);
                for (int y = 0; y < s.fh; ++y) onBorder += img.visible(x0, y0 + y) + img.visible(x0 + s.fw - 1, y0 + y);
                EXPECT_EQ(onBorder, 0) << "drawing runs into the frame edge";
            }
            // a few pixels at least: the smallest pieces are the 7 × 7 dots
            EXPECT_GE(frameBox(img, s, n).visible, std::min(20, s.fw * s.fh / 3));
        }
    }
}

// Feet, ぷに and flame bases rest in the lower part of their cell, and the
// upright pieces are centred on it; a shifted anchor shows up here.
TEST(GeneratedImages, FieldPiecesSitInTheirCells) {
    for (const SheetSpec& s : sheets) {
        if (s.anchorY < 0) continue;
        SCOPED_TRACE(s.name);
        Rgba img = readPng(runDir / "img" / s.name);
        ASSERT_TRUE(img.ok);
        const bool rightLeft = std::string(s.name) == "character0RunRL.png";
        const bool lying = std::string(s.name) == "character0Death.png";
        for (int n = 0; n < s.across * s.down; ++n) {
            SCOPED_TRACE("frame " + std::to_string(n));
            FrameBox b = frameBox(img, s, n);
            ASSERT_GT(b.visible, 0);
            const int ax = rightLeft ? (n < 6 ? 25 : 19) : s.anchorX;
            // the lowest drawn row lies inside the cell, in its lower half;
            // a knocked-down runner is thrown up, but not out of the cell
            EXPECT_GE(b.maxY, lying ? s.anchorY - 16 : s.anchorY) << "floats above its cell";
            EXPECT_LE(b.maxY, s.anchorY + 16) << "hangs below its cell";
            // the drawing spans the cell centre left to right
            EXPECT_LE(b.minX, ax);
            EXPECT_GE(b.maxX, ax);
            if (!lying) {
                EXPECT_LE(std::abs((b.minX + b.maxX) / 2 - ax), 8) << "off centre";
            }
        }
    }
}

TEST(GeneratedImages, IconHasSeeThroughCornersAndAnOpaqueMiddle) {
    Rgba img = readPng(runDir / "img" / "icon.png");
    ASSERT_TRUE(img.ok);
    EXPECT_TRUE((img.w == 32 && img.h == 32) || (img.w == 64 && img.h == 64));
    EXPECT_EQ(img.at(0, 0)[3], 0);
    EXPECT_EQ(img.at(img.w - 1, img.h - 1)[3], 0);
    EXPECT_EQ(img.at(img.w / 2, img.h / 2)[3], 255);
}

TEST(GeneratedSounds, AreShortQuietCd16BitPcm) {
    for (const char* name : soundNames) {
        SCOPED_TRACE(name);
        Wav w = readWav(runDir / "sound" / name);
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.rate, 44100);
        EXPECT_EQ(w.bits, 16);
        ASSERT_GE(w.channels, 1);
        ASSERT_FALSE(w.samples.empty());
        const double seconds = static_cast<double>(w.samples.size()) / w.channels / w.rate;
        EXPECT_GT(seconds, 0.05);
        EXPECT_LT(seconds, 1.0);
        int peak = 0;
        for (int16_t v : w.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_LE(peak, 16384) << "leaves no headroom for mixing";
        EXPECT_GE(peak, 4000) << "too faint to hear";
        // starts and ends near silence: no click
        EXPECT_LE(std::abs(w.samples.front()), 300);
        EXPECT_LE(std::abs(w.samples.back()), 300);
    }
}

// The seven characters' shots must not sound alike: they differ in length or
// in pitch (zero crossings per second).
TEST(GeneratedSounds, ShotSoundsDifferFromEachOther) {
    struct Signature {
        double seconds, crossingsPerSecond;
    };
    std::vector<Signature> sig;
    for (int k = 0; k < 7; ++k) {
        Wav w = readWav(runDir / "sound" / ("characterShot" + std::to_string(k) + ".wav"));
        ASSERT_FALSE(w.samples.empty());
        int crossings = 0;
        for (size_t i = 1; i < w.samples.size(); ++i) crossings += (w.samples[i - 1] < 0) != (w.samples[i] < 0);
        const double seconds = static_cast<double>(w.samples.size()) / w.rate;
        sig.push_back({seconds, crossings / seconds});
    }
    for (int a = 0; a < 7; ++a)
        for (int b = a + 1; b < 7; ++b) {
            const bool lengthDiffers = std::fabs(sig[a].seconds - sig[b].seconds) >= 0.01;
            const bool pitchDiffers = std::fabs(sig[a].crossingsPerSecond - sig[b].crossingsPerSecond) >=
                                      0.1 * std::max(sig[a].crossingsPerSecond, sig[b].crossingsPerSecond);
            EXPECT_TRUE(lengthDiffers || pitchDiffers) << "shots " << a << " and " << b;
        }
}

TEST(GeneratedMusic, DecodesLastsAMinuteAndLoopsWithoutAJump) {
    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen((runDir / "bgm" / "bgm.ogg").c_str(), &vf), 0);
    vorbis_info* vi = ov_info(&vf, -1);
    ASSERT_NE(vi, nullptr);
    EXPECT_EQ(vi->rate, 44100);
    EXPECT_GE(ov_time_total(&vf, -1), 60.0);
    std::vector<float> all;
    int section = 0;
    for (;;) {
        float** pcm;
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        ASSERT_GE(n, 0);
        if (n == 0) break;
        for (long i = 0; i < n; ++i) all.push_back(pcm[0][i]);  // first channel is enough
    }
    ov_clear(&vf);
    ASSERT_GT(all.size(), 60u * 44100u);
    EXPECT_GE(static_cast<double>(all.size()) / 44100, 60.0);
    float peak = 0;
    std::vector<float> steps;
    for (size_t i = 1; i < all.size(); ++i) {
        peak = std::max(peak, std::fabs(all[i]));
        steps.push_back(std::fabs(all[i] - all[i - 1]));
    }
    EXPECT_GT(peak, 0.1f) << "silent";
    EXPECT_LT(peak, 1.0f) << "clips";
    // the step from the last sample back to the first is an ordinary one,
    // not the kind of jump that clicks
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
    const float ordinaryStep = steps[steps.size() * 99 / 100];
    EXPECT_LE(std::fabs(all.front() - all.back()), ordinaryStep);
}

TEST(Generator, WritesTheSameBytesOnASecondRun) {
    std::string pattern = (fs::temp_directory_path() / "zp_assets_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path again = pattern;
    const std::string command = std::string(ZP_ASSETGEN) + " '" + again.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::set<std::string> first, second;
    for (const char* sub : {"img", "sound", "bgm"}) {
        for (const auto& e : fs::directory_iterator(runDir / sub)) first.insert(std::string(sub) + "/" + e.path().filename().string());
        for (const auto& e : fs::directory_iterator(again / sub)) second.insert(std::string(sub) + "/" + e.path().filename().string());
    }
    first.insert("contact_sheet.png");
    second.insert("contact_sheet.png");
    EXPECT_EQ(first, second);
    for (const std::string& name : second) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> a = fileBytes(runDir / name), b = fileBytes(again / name);
        EXPECT_FALSE(b.empty());
        EXPECT_TRUE(a == b);
    }
    // every file the game loads is in the set
    for (const SheetSpec& s : sheets) EXPECT_TRUE(second.count(std::string("img/") + s.name)) << s.name;
    for (const char* n : soundNames) EXPECT_TRUE(second.count(std::string("sound/") + n)) << n;
    for (const char* n : {"img/backGround.png", "img/backGround2.png", "img/icon.png", "bgm/bgm.ogg"})
        EXPECT_TRUE(second.count(n)) << n;
    std::error_code ec;
    fs::remove_all(again, ec);
}
