// Sounds on the mixer (the dummy audio driver under CTest): three channels
// per sound taken in turn, halting, looping, the tune decoded in the
// background, and missing or broken files.
#include <SDL_mixer.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kit_fixture.h"

// A mono 16-bit 44.1 kHz WAV of a quiet square wave.
static void writeWav(const std::string& name, int milliseconds) {
    const uint32_t rate = 44100, samples = rate * static_cast<uint32_t>(milliseconds) / 1000;
    std::vector<char> bytes;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
    };
    auto tag = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    tag("RIFF");
    put32(36 + samples * 2);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(samples * 2);
    for (uint32_t i = 0; i < samples; i++) put16((i / 50) % 2 ? 1000 : static_cast<uint16_t>(-1000));
    std::ofstream(name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An Ogg Vorbis file of a tone, 440 Hz on the first channel and a little
// higher on each next; with no audio after the headers when milliseconds < 0.
static void writeOgg(const std::string& name, int milliseconds, int rate = 44100, int channels = 1) {
    std::ofstream out(name, std::ios::binary);
    vorbis_info info;
    vorbis_info_init(&info);
    ASSERT_EQ(vorbis_encode_init_vbr(&info, channels, rate, 0.3f), 0);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    auto writePage = [&] {
        out.write(reinterpret_cast<const char*>(page.header), page.header_len);
        out.write(reinterpret_cast<const char*>(page.body), page.body_len);
    };
    while (ogg_stream_flush(&stream, &page)) writePage();
    const int total = static_cast<int>(int64_t(rate) * milliseconds / 1000);
    for (int done = 0; milliseconds >= 0 && done <= total;) {
        int n = std::min(1024, total - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, n);
            for (int c = 0; c < channels; c++)
                for (int i = 0; i < n; i++)
                    buffer[c][i] = 0.3f * std::sin(6.2831853f * (440.0f + 110.0f * float(c)) * float(done + i) / float(rate));
        }
        vorbis_analysis_wrote(&dsp, n);  // 0 marks the end
        done += n > 0 ? n : 1;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) writePage();
            }
        }
    }
    while (ogg_stream_flush(&stream, &page)) writePage();
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
}

static std::vector<int> finishedChannels;
static void onChannelFinished(int channel) { finishedChannels.push_back(channel); }

class KitSound : public KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        finishedChannels.clear();
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        ASSERT_NE(Mix_QuerySpec(&frequency, &format, &channels), 0) << "no audio device opened";
        EXPECT_EQ(frequency, 44100);
        Mix_ChannelFinished(onChannelFinished);
    }
    void TearDown() override {
        Mix_ChannelFinished(nullptr);
        KitTest::TearDown();
    }
};

TEST_F(KitSound, PlaysTakeTheSoundsThreeChannelsInTurn) {
    writeWav("long.wav", 3000);
    int a = LoadFileToSoundMem("long.wav", 3, -1);
    int b = LoadFileToSoundMem("long.wav", 3, -1);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    int ch[3];
    for (int i = 0; i < 3; i++) ch[i] = kitSoundChannel(a, i);
    EXPECT_EQ(IsSoundMemPlaying(a), 0);
    for (int i = 0; i < 3; i++) {
        StartSoundMem(a, PlayBackground, 1);
        for (int j = 0; j < 3; j++) EXPECT_EQ(Mix_Playing(ch[j]) != 0, j <= i) << "after play " << i + 1;
    }
    EXPECT_TRUE(finishedChannels.empty());
    // The fourth play restarts the oldest; the other two play on.
    StartSoundMem(a, PlayBackground, 1);
    EXPECT_EQ(finishedChannels, std::vector<int>{ch[0]});
    for (int j = 0; j < 3; j++) EXPECT_NE(Mix_Playing(ch[j]), 0);
    // Another sound has channels of its own.
    StartSoundMem(b, PlayBackground, 1);
    for (int j = 0; j < 3; j++) EXPECT_NE(kitSoundChannel(b, 0), ch[j]);
    EXPECT_EQ(finishedChannels.size(), 1u);
    EXPECT_EQ(IsSoundMemPlaying(a), 1);
    // Halting stops all three and nothing of the other sound.
    EXPECT_EQ(HaltSoundMem(a), 0);
    EXPECT_EQ(IsSoundMemPlaying(a), 0);
    EXPECT_EQ(IsSoundMemPlaying(b), 1);
}

TEST_F(KitSound, LoopPlaysOnUntilHaltedWhileBackgroundEnds) {
    writeWav("short.wav", 40);
    int once = LoadFileToSoundMem("short.wav", 3, -1);
    int loop = LoadFileToSoundMem("short.wav", 3, -1);
    ASSERT_GT(once, 0);
    ASSERT_GT(loop, 0);
    StartSoundMem(once, PlayBackground, 1);
    StartSoundMem(loop, PlayLoop, 1);
    // Wait on the mixer, not on a guess: the single play ends first.
    for (int i = 0; i < 200 && IsSoundMemPlaying(once); i++) SDL_Delay(10);
    SDL_Delay(100);
    EXPECT_EQ(IsSoundMemPlaying(once), 0);
    EXPECT_EQ(IsSoundMemPlaying(loop), 1);
    HaltSoundMem(loop);
    EXPECT_EQ(IsSoundMemPlaying(loop), 0);
}

// The tune decodes in the background: right after its load it is not
// playing, and its first play waits for the decode and sounds it whole,
// byte for byte what SDL_mixer's own loader makes of the file.
TEST_F(KitSound, OggTunePlaysWholeFromAPlayRightAfterItsLoad) {
    struct Case {
        int milliseconds, rate, channels;
    };
    for (Case c : {Case{20000, 44100, 1}, Case{3000, 22050, 2}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channel(s)");
        writeOgg("music.ogg", c.milliseconds, c.rate, c.channels);
        int h = LoadFileToSoundMem("music.ogg", 3, -1);
        ASSERT_GT(h, 0);
        EXPECT_EQ(IsSoundMemPlaying(h), 0);
        EXPECT_EQ(HaltSoundMem(h), 0);
        EXPECT_EQ(StartSoundMem(h, PlayLoop, 1), 0);
        EXPECT_EQ(IsSoundMemPlaying(h), 1);
        Mix_Chunk* chunk = Mix_GetChunk(kitSoundChannel(h, 0));
        ASSERT_NE(chunk, nullptr);
        Mix_Chunk* whole = Mix_LoadWAV("music.ogg");
        ASSERT_NE(whole, nullptr);
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&frequency, &format, &channels);
        const double seconds =
            double(chunk->alen) / (double(frequency) * channels * (SDL_AUDIO_BITSIZE(format) / 8));
        EXPECT_NEAR(seconds, c.milliseconds / 1000.0, 0.02);
        ASSERT_EQ(chunk->alen, whole->alen);
        EXPECT_EQ(std::memcmp(chunk->abuf, whole->abuf, whole->alen), 0);
        Mix_FreeChunk(whole);
        // A second play takes the next buffer beside the first.
        StartSoundMem(h, PlayBackground, 1);
        EXPECT_NE(Mix_Playing(kitSoundChannel(h, 0)), 0);
        EXPECT_NE(Mix_Playing(kitSoundChannel(h, 1)), 0);
        EXPECT_EQ(HaltSoundMem(h), 0);
        EXPECT_EQ(IsSoundMemPlaying(h), 0);
    }
}

// Under ASan a record freed under a running decode, or a buffer left behind,
// fails this test.
TEST_F(KitSound, ShutdownRightAfterALoadWaitsForItsDecode) {
    writeOgg("music.ogg", 20000);
    writeWav("short.wav", 40);
    ASSERT_GT(LoadFileToSoundMem("music.ogg", 3, -1), 0);
    ASSERT_GT(LoadFileToSoundMem("short.wav", 3, -1), 0);
    EXPECT_EQ(ShutdownLibrary(), 0);
    // The kit starts again with no sounds of the last run.
    ASSERT_EQ(InitializeLibrary(), 0);
    EXPECT_EQ(LoadFileToSoundMem("short.wav", 3, -1), 1);
}

TEST_F(KitSound, BrokenOggSaysSoInOneLineAndPlaysNothing) {
    writeOgg("headers.ogg", -1);
    std::ofstream("junk.ogg", std::ios::binary) << "OggS" << std::string(3000, '\x5a');
    // A file that is not Ogg Vorbis fails at once; one whose headers pass
    // fails when its decode finds no audio, and keeps a handle.
    for (const char* name : {"junk.ogg", "headers.ogg"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        int h = LoadFileToSoundMem(name, 3, -1);
        StartSoundMem(h, PlayLoop, 1);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(h > 0, std::string(name) == "headers.ogg");
        EXPECT_NE(IsSoundMemPlaying(h), 1);
        EXPECT_EQ(kitSoundChannel(h, 0), -1);
        EXPECT_NE(err.find(name), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

// The length an Ogg file claims (its last granule position) is its own
// word: a damaged one claiming 2^60 frames still loads and plays what it holds.
TEST_F(KitSound, OggClaimingAHugeLengthPlaysWhatItHolds) {
    writeOgg("music.ogg", 10000);  // pages enough that the first and last differ
    std::vector<unsigned char> bytes = TempRunTree::readFile("music.ogg");
    size_t last = 0;
    for (size_t at = 0; at + 27 <= bytes.size(); at++)
        if (std::memcmp(&bytes[at], "OggS", 4) == 0) last = at;
    ogg_page page;
    page.header = &bytes[last];
    page.header_len = 27 + bytes[last + 26];
    page.body = &bytes[last] + page.header_len;
    page.body_len = static_cast<long>(bytes.size() - last) - page.header_len;
    for (int i = 0; i < 8; i++) page.header[6 + i] = i == 7 ? 0x10 : 0;
    ogg_page_checksum_set(&page);
    std::ofstream("claims.ogg", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    int h = LoadFileToSoundMem("claims.ogg", 3, -1);
    ASSERT_GT(h, 0);
    EXPECT_EQ(StartSoundMem(h, PlayBackground, 1), 0);
    EXPECT_EQ(IsSoundMemPlaying(h), 1);
    HaltSoundMem(h);
}

TEST_F(KitSound, MissingSoundFailsAndItsHandlePlaysNothing) {
    testing::internal::CaptureStderr();
    int h = LoadFileToSoundMem("../sound/none.wav", 3, -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(h, -1);
    EXPECT_NE(err.find("../sound/none.wav"), std::string::npos) << err;
    for (int handle : {h, 0}) {
        EXPECT_NE(StartSoundMem(handle, PlayLoop, 1), 0);
        EXPECT_NE(HaltSoundMem(handle), 0);
        EXPECT_NE(IsSoundMemPlaying(handle), 1);
    }
}
