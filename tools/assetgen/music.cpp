// The match tune: 40 bars at 150 beats a minute, exactly 64 seconds, written
// out below as notes. Everything is rendered into one loop-long buffer with
// wrap-around, so notes ringing past the end sound at the start and the loop
// has no seam; then it is encoded as Ogg Vorbis.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "assetgen.h"

namespace {

constexpr float Pi = 3.14159265f;
constexpr int Bars = 40;
constexpr int EighthSamples = SampleRate / 5;  // 0.2 s at 150 bpm
// A bar is eight eighths, 1.6 s, and the loop is 320 eighths, so every note start falls on a whole
// sample.
constexpr int BarSamples = EighthSamples * 8;
constexpr int LoopSamples = BarSamples * Bars;  // 64 s

// A stereo buffer exactly one loop long; makeMusic sizes both channels and mixInto wraps every
// write into it.
struct Track {
    std::vector<float> left, right;
};

// ---- The score ---------------------------------------------------------
// Melody: eight eighths to a bar; a note name, "-" to hold, "." to rest.
const char* const melodyA[8] = {
    "E5 - G5 - C6 - B5 A5", "G5 - E5 - C5 - E5 -", "F5 - A5 - C6 - A5 F5", "G5 - - - D5 - G5 -",
    "E5 - G5 - C6 - D6 E6", "D6 - C6 - A5 - C6 -", "A5 - F5 - G5 - B5 -",  "C6 - - - . . G5 .",
};
const char* const melodyB[8] = {
    "C6 - A5 - C6 - D6 -", "B5 - G5 - B5 - D6 -", "E6 - D6 - B5 - G5 -", "A5 - - - C6 - E6 -",
    "F6 - E6 - D6 - C6 -", "D6 - C6 - B5 - G5 -", "C6 - B5 - A5 - E5 -", "G5 - - - B5 - D6 -",
};
const char* const melodyC[8] = {
    "E5 - - - A5 - - -", "F5 - - - C5 - - -", "G5 - - - E5 - C5 -", "D5 - - - - - . .",
    "E5 - A5 - C6 - - -", "A5 - - - F5 - A5 -", "G5 - B5 - D6 - B5 -", "G5 - F5 - E5 - D5 -",
};
// Chords, one per half bar: root name and quality (M major, m minor).
const char* const chordsA[8] = {"C C", "Am Am", "F F", "G G", "C C", "Am Am", "F G", "C C"};
const char* const chordsB[8] = {"F F", "G G", "Em Em", "Am Am", "F F", "G G", "Am Am", "G G"};
const char* const chordsC[8] = {"Am Am", "F F", "C C", "G G", "Am Am", "F F", "G G", "G G"};

enum Section { SectionA, SectionA2, SectionB, SectionC, SectionA3 };
// The 40 bars are five sections of 8 bars each. A2 and A3 reuse A's melody and chords but add the
// arpeggio, and A2 also gets the pickup in its last bar.
const Section form[5] = {SectionA, SectionA2, SectionB, SectionC, SectionA3};

// Turns a name such as G5 or F#4 into a note number with C4 = 60, using the table of semitones
// above C. For example, G5 is 7 + 12 * 6 = 79. The name must start with a letter A to G, may have
// one sharp, and then needs a single octave digit.
int noteNumber(const std::string& name) {
    static const int semis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int n = semis[name[0] - 'A'];
    size_t i = 1;
    if (i < name.size() && name[i] == '#') {
        ++n;
        ++i;
    }
    int octave = name[i] - '0';
    return 12 * (octave + 1) + n;  // C4 = 60
}

// Equal temperament with note 69 at 440 Hz; note 81 gives 880 Hz.
float frequency(int note) { return 440.0f * std::pow(2.0f, (note - 69) / 12.0f); }

// Splits a score string on whitespace.
std::vector<std::string> tokens(const char* s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    std::string t;
    while (in >> t) out.push_back(t);
    return out;
}

// ---- Voices --------------------------------------------------------------
float polyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// A band-limited pulse, so high notes do not alias into a hiss.
float pulse(float phase, float dt, float duty) {
    // The naive pulse is +1 for the first duty fraction of the cycle and -1 after it. The rising
    // jump at phase 0 is corrected by adding polyBlep at a. The falling jump at phase duty is
    // corrected by subtracting polyBlep at b, which is the phase shifted so that jump lands on 0.
    float a = phase - std::floor(phase);
    float b = a + (1 - duty);
    b -= std::floor(b);
    float v = (a < duty ? 1.0f : -1.0f);
    v += polyBlep(a, dt);
    v -= polyBlep(b, dt);
    return v;
}

void mixInto(Track& tr, int64_t at, float v, float pan) {
    // Folds any position, negative or past the end, into [0, LoopSamples), so a note ringing past
    // the loop's end sounds at its start.
    size_t i = static_cast<size_t>(((at % LoopSamples) + LoopSamples) % LoopSamples);
    // At pan 0 both channels get v; the lead's pan of 0.1 gives 0.9 v on the left and 1.1 v on the
    // right.
    tr.left[i] += v * (1 - pan);
    tr.right[i] += v * (1 + pan);
}

enum Voice { Lead, Bass, Arp };

// length is the held part in samples. A linear release, 30 ms for bass and 60 ms otherwise,
// follows it and is wrapped like everything else.
void playNote(Track& tr, int64_t start, int length, int note, Voice voice) {
    const float f = frequency(note);
    const float release = voice == Bass ? 0.03f : 0.06f;
    const int total = length + static_cast<int>(release * SampleRate);
    double phase = 0;
    for (int i = 0; i < total; ++i) {
        const float t = static_cast<float>(i) / SampleRate;
        // A 5 ms attack comes first. The lead then settles from full level to 0.75, the arp decays
        // away, and past length every voice fades linearly to zero at total.
        float env = std::min(1.0f, t / 0.005f);
        if (voice == Lead) env *= 0.75f + 0.25f * std::exp(-t * 10);
        if (voice == Arp) env *= std::exp(-t * 14);
        if (i >= length) env *= 1.0f - static_cast<float>(i - length) / (total - length);
        float fm = f;
        // From 0.18 s in, the lead gets a 5.5 Hz vibrato of plus or minus 0.6 percent.
        if (voice == Lead && t > 0.18f) fm *= 1.0f + 0.006f * std::sin(2 * Pi * 5.5f * (t - 0.18f));
        const float dt = fm / SampleRate;
        // Phase is accumulated step by step rather than computed from t, so the vibrato bends the
        // pitch without jumps; only its fractional part reaches the oscillators.
        phase += dt;
        const float ph = static_cast<float>(phase - std::floor(phase));
        float v = 0, pan = 0;
        switch (voice) {
        case Lead:
            v = 0.22f * pulse(ph, dt, 0.5f) + 0.08f * std::sin(2 * Pi * ph);
            pan = 0.1f;
            break;
        case Bass:
            // The bass is a triangle wave, 4|ph - 0.5| - 1, running between 1 and -1, with a
            // little narrow pulse mixed in.
            v = 0.34f * (4.0f * std::fabs(ph - 0.5f) - 1.0f) + 0.06f * pulse(ph, dt, 0.25f);
            break;
        case Arp:
            v = 0.07f * pulse(ph, dt, 0.25f);
            pan = -0.35f;
            break;
        }
        mixInto(tr, start + i, v * env, pan);
    }
}

enum Drum { Kick, Snare, Hat };

void playDrum(Track& tr, int64_t start, Drum drum, uint32_t seed) {
    uint32_t state = seed;
    auto noise = [&] {
        // A linear congruential generator: the top 24 bits, divided by 2^23 and shifted down by 1,
        // give noise in [-1, 1). The seed fixes the sequence, so each hit sounds the same on every
        // run.
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    };
    // A kick lasts 0.14 s, a snare 0.16 s and a hat 0.04 s.
    const int length = drum == Kick ? SampleRate * 14 / 100 : drum == Snare ? SampleRate * 16 / 100 : SampleRate * 4 / 100;
    double phase = 0;
    float low = 0, prev = 0;
    for (int i = 0; i < length; ++i) {
        const float t = static_cast<float>(i) / SampleRate;
        const float fade = 1.0f - static_cast<float>(i) / length;
        float v = 0, pan = 0;
        switch (drum) {
        case Kick: {
            // The kick's pitch falls from 155 Hz toward 45 Hz as the exponential dies away.
            phase += (45.0f + 110.0f * std::exp(-t * 35)) / SampleRate;
            v = 0.55f * std::sin(2 * Pi * static_cast<float>(phase)) * std::exp(-t * 18);
            break;
        }
        case Snare: {
            phase += 190.0 / SampleRate;
            float n = noise();
            // A one-pole low pass on the noise gives the snare its body.
            low += 0.6f * (n - low);
            v = (0.22f * low * std::exp(-t * 22) + 0.12f * std::sin(2 * Pi * static_cast<float>(phase)) * std::exp(-t * 30));
            pan = 0.05f;
            break;
        }
        case Hat: {
            float n = noise();
            float high = n - prev;  // a crude high pass
            prev = n;
            v = 0.07f * high * std::exp(-t * 90);
            pan = 0.25f;
            break;
        }
        }
        // min(1, fade * 8) leaves a hit untouched until its last eighth, then ramps it to zero by
        // its end.
        mixInto(tr, start + i, v * std::min(1.0f, fade * 8), pan);
    }
}

// A trailing m marks minor. The root goes into octave 2, so Am gives A2 = 45.
void chordNotes(const std::string& name, int& root, bool& minor) {
    minor = name.size() > 1 && name.back() == 'm';
    root = noteNumber(name.substr(0, minor ? name.size() - 1 : name.size()) + "2");
}

void writeSection(Track& tr, int firstBar, Section section) {
    const char* const* melody = section == SectionB ? melodyB : section == SectionC ? melodyC : melodyA;
    const char* const* chords = section == SectionB ? chordsB : section == SectionC ? chordsC : chordsA;
    for (int bar = 0; bar < 8; ++bar) {
        const int64_t barStart = static_cast<int64_t>(firstBar + bar) * BarSamples;
        // melody, with a pickup into the next section on the last bar
        std::vector<std::string> m = tokens(melody[bar]);
        // The last bar of A2 swaps in a run up that leads into section B.
        if (bar == 7 && section == SectionA2) m = tokens("C6 - - - . G5 A5 B5");
        for (size_t i = 0; i < m.size(); ++i) {
            if (m[i] == "-" || m[i] == ".") continue;
            size_t len = 1;
            while (i + len < m.size() && m[i + len] == "-") ++len;
            int note = noteNumber(m[i]);
            // A note holds through the dashes that follow it, so "G5 - - -" lasts four eighths
            // minus 600 samples. That gap separates repeated notes before the release.
            playNote(tr, barStart + static_cast<int64_t>(i) * EighthSamples, static_cast<int>(len) * EighthSamples - 600,
                     note, Lead);
        }
        // bass and arpeggio, half a bar per chord
        std::vector<std::string> c = tokens(chords[bar]);
        for (int half = 0; half < 2; ++half) {
            int root;
            bool minor;
            chordNotes(c[half], root, minor);
            const int third = minor ? 3 : 4;
            const int64_t at = barStart + half * 4 * EighthSamples;
            // The bass plays root, octave, fifth and octave on the four eighths of each half bar;
            // section C keeps only the first and third, each held for two eighths.
            const int pattern[4] = {0, 12, 7, 12};
            for (int e = 0; e < 4; ++e) {
                if (section == SectionC && (e % 2)) continue;
                int len = section == SectionC ? 2 * EighthSamples - 800 : EighthSamples - 800;
                playNote(tr, at + e * EighthSamples, len, root + pattern[e], Bass);
            }
            if (section != SectionA) {
                // In sixteenths, two and three octaves above the root: root, third, fifth, root,
                // fifth, third, root, third.
                const int arp[8] = {24, 24 + third, 31, 36, 31, 24 + third, 24, 24 + third};
                for (int s = 0; s < 8; ++s)
                    playNote(tr, at + s * EighthSamples / 2, EighthSamples / 2 - 300, root + arp[s], Arp);
            }
        }
        // drums: a steady beat, halved in the quiet middle section
        for (int beat = 0; beat < 4; ++beat) {
            const int64_t at = barStart + beat * 2 * EighthSamples;
            // The seed combines bar and beat, and the hats add fixed offsets to it, so each hit
            // gets its own noise.
            const uint32_t seed = static_cast<uint32_t>((firstBar + bar) * 16 + beat);
            if (section == SectionC) {
                if (beat == 0) playDrum(tr, at, Kick, seed);
                if (beat == 2) playDrum(tr, at, Snare, seed);
            } else {
                if (beat % 2 == 0) playDrum(tr, at, Kick, seed);
                if (beat % 2 == 1) playDrum(tr, at, Snare, seed);
                // An extra snare on the off-beat of the last beat of each section's final bar
                // leads into the next section, except in section C.
                if (bar == 7 && beat == 3) playDrum(tr, at + EighthSamples, Snare, seed + 7);
            }
            playDrum(tr, at, Hat, seed + 101);
            playDrum(tr, at + EighthSamples, Hat, seed + 203);
        }
    }
}

// Encodes the track as stereo VBR Vorbis at quality 0.3 through libvorbis and libogg. The three
// header packets are flushed onto their own pages first, then audio is fed in 4096-sample chunks
// and each finished packet is paged out.
bool encodeOgg(const std::string& path, const Track& tr) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, SampleRate, 0.3f) != 0) {
        vorbis_info_clear(&vi);
        std::fclose(f);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x5a50756e);  // fixed serial: the same bytes on every run
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    bool ok = true;
    ogg_page page;
    auto writePage = [&] {
        // Write failures are gathered in ok instead of stopping early, so the encoder state is
        // still cleared.
        ok = std::fwrite(page.header, 1, page.header_len, f) == static_cast<size_t>(page.header_len) && ok;
        ok = std::fwrite(page.body, 1, page.body_len, f) == static_cast<size_t>(page.body_len) && ok;
    };
    while (ogg_stream_flush(&os, &page)) writePage();

    const int chunk = 4096;
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        const size_t n = std::min<size_t>(chunk, tr.left.size() - pos);
        // Once every sample is in, writing zero samples marks the end of input so the encoder
        // emits its final packets and the end-of-stream page.
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            std::memcpy(buf[0], tr.left.data() + pos, n * sizeof(float));
            std::memcpy(buf[1], tr.right.data() + pos, n * sizeof(float));
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            pos += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (!eos && ogg_stream_pageout(&os, &page)) {
                    writePage();
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        if (n == 0 && !eos) {
            // the encoder has flushed everything it will; make sure we stop
            while (ogg_stream_flush(&os, &page)) writePage();
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    // A failed close also counts as failure.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

bool makeMusic(const std::string& path) {
    Track tr;
    tr.left.assign(LoopSamples, 0.0f);
    tr.right.assign(LoopSamples, 0.0f);
    // The sections fill bars 0, 8, 16, 24 and 32.
    for (int s = 0; s < 5; ++s) writeSection(tr, s * 8, form[s]);
    // The peak starts at a tiny value so a silent track does not divide by zero; the gain then
    // brings the loudest sample in either channel to 0.6.
    float peak = 1e-6f;
    for (size_t i = 0; i < tr.left.size(); ++i) peak = std::max({peak, std::fabs(tr.left[i]), std::fabs(tr.right[i])});
    const float gain = 0.6f / peak;
    for (size_t i = 0; i < tr.left.size(); ++i) {
        tr.left[i] *= gain;
        tr.right[i] *= gain;
    }
    return encodeOgg(path, tr);
}
