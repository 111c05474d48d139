// Sound effects, synthesised: oscillators with pitch sweeps, noise from a
// fixed-seed generator, and envelopes that open and close without clicks.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "assetgen.h"

namespace {

constexpr float Pi = 3.14159265f;
// Each effect peaks here, about -9.5 dBFS, so that a shot, a blast and an
// item sound together still stay under full scale.
constexpr float PeakLevel = 11000;

// Holds the state of a linear congruential generator; the same seed always yields the same noise,
// so the generated files come out identical on every run.
struct Noise {
    uint32_t state;
};

// Unsigned overflow makes the multiply-add wrap modulo 2^32. The top 24 bits (0 to 2^24-1) divided
// by 2^23 give 0 to just under 2, so the result lies in [-1, 1).
float nextNoise(Noise& n) {
    n.state = n.state * 1664525u + 1013904223u;
    return static_cast<float>(n.state >> 8) / 8388608.0f - 1.0f;
}

// The length is truncated to whole samples, so the duration is at most `seconds` and never longer.
std::vector<float> silence(float seconds) {
    return std::vector<float>(static_cast<size_t>(seconds * SampleRate), 0.0f);
}

float square(float phase, float duty = 0.5f) { return phase - std::floor(phase) < duty ? 1.0f : -1.0f; }
// The distance to the nearest whole cycle runs from 0 to 0.5, so the wave is -1 at the cycle start
// and +1 at the half cycle.
float triangle(float phase) { return 4.0f * std::fabs(phase - std::floor(phase + 0.5f)) - 1.0f; }

// Exponential sweep from f0 to f1 over the sound; returns per-sample phase.
void sweepTone(std::vector<float>& out, float f0, float f1, float level, float decay,
               float (*wave)(float), float vibrato = 0, float start = 0) {
    // Frequency moves geometrically with normalised time t from 0 to 1, so a 900 to 260 Hz sweep
    // is near 484 Hz halfway. The envelope exp(-decay*t) also uses normalised time, so decay 3
    // ends at about 0.05 of `level` whatever the length. If `start` lies at or past the end,
    // nothing is added.
    const size_t begin = static_cast<size_t>(start * SampleRate);
    const size_t n = out.size();
    // Phase is accumulated in double so its fractional part keeps its precision as the value
    // grows.
    double phase = 0;
    for (size_t i = begin; i < n; ++i) {
        float t = static_cast<float>(i - begin) / (n - begin);
        float f = f0 * std::pow(f1 / f0, t);
        // Wobbles the pitch by ±vibrato as a fraction of f, at a fixed 11 Hz.
        if (vibrato > 0) f *= 1.0f + vibrato * std::sin(2 * Pi * 11.0f * (i - begin) / SampleRate);
        phase += f / SampleRate;
        out[i] += level * wave(static_cast<float>(phase)) * std::exp(-decay * t);
    }
}

float sine(float phase) { return std::sin(2 * Pi * phase); }
float squareWave(float phase) { return square(phase); }
float sawWave(float phase) { return 2.0f * (phase - std::floor(phase)) - 1.0f; }

// Noise goes through a one-pole low-pass: smooth 1 passes raw noise, and smaller values give
// darker noise. The default length of 10 s is clamped to the buffer end, so it means "to the end".
// Decay is normalised over the noise span only, not over the whole sound.
void addNoise(std::vector<float>& out, uint32_t seed, float level, float decay, float smooth, float start = 0,
              float length = 10) {
    Noise n{seed};
    float low = 0;
    const size_t begin = static_cast<size_t>(start * SampleRate);
    const size_t end = std::min(out.size(), begin + static_cast<size_t>(length * SampleRate));
    for (size_t i = begin; i < end; ++i) {
        float t = static_cast<float>(i - begin) / (end - begin);
        // `low` moves `smooth` of the way toward each new sample.
        low += smooth * (nextNoise(n) - low);
        out[i] += level * low * std::exp(-decay * t);
    }
}

// Phase restarts at zero for each note. Samples that would fall past the buffer end are dropped.
void addNote(std::vector<float>& out, float start, float length, float freq, float level, float (*wave)(float)) {
    const size_t begin = static_cast<size_t>(start * SampleRate);
    const size_t n = static_cast<size_t>(length * SampleRate);
    for (size_t i = 0; i < n && begin + i < out.size(); ++i) {
        float t = static_cast<float>(i) / n;
        // A 4 ms linear attack, multiplied by a (1-t)^2 fall that reaches zero at the note's end.
        float env = std::min(1.0f, i / (0.004f * SampleRate)) * (1 - t) * (1 - t);
        out[begin + i] += level * env * wave(freq * i / SampleRate);
    }
}

// The buffer is taken by value and changed in place. Every result is scaled so its loudest sample
// hits PeakLevel, which keeps all output within int16 range.
std::vector<int16_t> finish(std::vector<float> s) {
    // a few ms in and out so nothing clicks, then scaled to the common peak
    const size_t fadeIn = SampleRate * 3 / 1000, fadeOut = SampleRate * 12 / 1000;
    for (size_t i = 0; i < s.size(); ++i) {
        float g = 1;
        if (i < fadeIn) g = static_cast<float>(i) / fadeIn;
        // Near the end, the smaller of the fade-in and fade-out gains wins, so a sound shorter
        // than both fades still ramps both ways.
        if (i + fadeOut > s.size()) g = std::min(g, static_cast<float>(s.size() - i) / fadeOut);
        s[i] *= g;
    }
    // This floor avoids dividing by zero; an all-silent buffer comes out as all zeros.
    float peak = 1e-6f;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    std::vector<int16_t> out(s.size());
    for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<int16_t>(std::lround(s[i] / peak * PeakLevel));
    return out;
}

// Kinds 0 to 5 pick a preset; any other value gives the bell-like plop.
std::vector<int16_t> shotSound(int kind) {
    std::vector<float> s;
    switch (kind) {
    case 0:  // pop
        s = silence(0.12f);
        sweepTone(s, 900, 260, 1, 3, sine);
        addNoise(s, 11, 0.3f, 30, 0.5f, 0, 0.02f);
        break;
    case 1:  // boing
        s = silence(0.18f);
        sweepTone(s, 320, 720, 0.7f, 2.5f, squareWave, 0.04f);
        break;
    case 2:  // two-step blip
        s = silence(0.14f);
        addNote(s, 0, 0.07f, 660, 0.6f, squareWave);
        addNote(s, 0.06f, 0.08f, 990, 0.6f, squareWave);
        break;
    case 3:  // thump
        s = silence(0.16f);
        sweepTone(s, 190, 70, 1, 4, sine);
        addNoise(s, 33, 0.5f, 20, 0.3f, 0, 0.04f);
        break;
    case 4:  // zap
        s = silence(0.15f);
        sweepTone(s, 1600, 180, 0.6f, 2, sawWave);
        break;
    case 5:  // chirp
        s = silence(0.13f);
        sweepTone(s, 1150, 1900, 0.8f, 3, triangle, 0.08f);
        break;
    default: {  // bell-like plop
        s = silence(0.22f);
        double phase = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            float t = static_cast<float>(i) / SampleRate;
            // Frequency modulation: a 780 Hz modulator (1.5 times the 520 Hz carrier) whose index
            // starts at 2.5 and dies at 18 per second, so the brightness fades faster than the
            // tone.
            float mod = 2.5f * std::exp(-18 * t) * std::sin(2 * Pi * 780 * t);
            phase += 520.0 / SampleRate;
            s[i] += std::sin(2 * Pi * static_cast<float>(phase) + mod) * std::exp(-9 * t);
        }
        break;
    }
    }
    return finish(s);
}

std::vector<int16_t> missSound() {
    std::vector<float> s = silence(0.45f);
    sweepTone(s, 560, 140, 0.7f, 1.2f, squareWave, 0.06f);
    addNoise(s, 77, 0.6f, 25, 0.6f, 0, 0.05f);
    return finish(s);
}

std::vector<int16_t> bombSound() {
    std::vector<float> s = silence(0.7f);
    // A long, heavily smoothed rumble across the whole buffer, then a brighter 0.15 s crack on
    // top.
    addNoise(s, 99, 1.0f, 5, 0.12f);
    addNoise(s, 123, 0.5f, 14, 0.5f, 0, 0.15f);
    sweepTone(s, 110, 38, 0.9f, 4, sine);
    return finish(s);
}

std::vector<int16_t> rocketSound() {
    std::vector<float> s = silence(0.5f);
    sweepTone(s, 180, 1300, 0.35f, 1.5f, sawWave);
    Noise n{555};
    float low = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / s.size();
        // The filter coefficient grows from 0.05 to 0.55. The sin(Pi*t) envelope swells to full at
        // the midpoint and closes to zero at the end.
        low += (0.05f + 0.5f * t) * (nextNoise(n) - low);  // the hiss opens up as it climbs
        s[i] += 0.6f * low * std::sin(Pi * t);
    }
    return finish(s);
}

// Note i starts at i*step and runs to the buffer end. For example, the fifth note of 0.45 s with
// step 0.06 starts at 0.24 and lasts 0.21 s. Each note adds a slightly sharp octave at a quarter
// level. `freqs` must hold `count` entries.
std::vector<int16_t> arpeggio(const float* freqs, int count, float step, float length, float level) {
    std::vector<float> s = silence(length);
    for (int i = 0; i < count; ++i) {
        addNote(s, i * step, length - i * step, freqs[i], level, sine);
        addNote(s, i * step, length - i * step, freqs[i] * 2.01f, level * 0.25f, sine);
    }
    return finish(s);
}

std::vector<int16_t> cloakStartSound() {
    const float up[5] = {523.3f, 659.3f, 784.0f, 1046.5f, 1318.5f};
    return arpeggio(up, 5, 0.06f, 0.45f, 0.5f);
}

std::vector<int16_t> cloakEndSound() {
    const float down[5] = {1318.5f, 1046.5f, 784.0f, 659.3f, 523.3f};
    return arpeggio(down, 5, 0.06f, 0.42f, 0.5f);
}

std::vector<int16_t> shoesSound() {
    std::vector<float> s = silence(0.36f);
    for (int i = 0; i < 3; ++i) {
        std::vector<float> chirp = silence(0.09f);
        // Three chirps rising 600→1400, 800→1700 and 1000→2000 Hz, placed back to back. They end
        // at 0.27 s, leaving the rest of the buffer for the fade.
        sweepTone(chirp, 600 + 200.0f * i, 1400 + 300.0f * i, 0.7f, 2, triangle);
        size_t at = static_cast<size_t>(0.09f * i * SampleRate);
        for (size_t k = 0; k < chirp.size() && at + k < s.size(); ++k) s[at + k] += chirp[k];
    }
    return finish(s);
}

std::vector<int16_t> brotherSound() {
    std::vector<float> s = silence(0.5f);
    // "ta-da" in thirds
    addNote(s, 0, 0.14f, 523.3f, 0.4f, squareWave);
    addNote(s, 0, 0.14f, 659.3f, 0.3f, squareWave);
    // The second pair starts 10 ms before the first pair ends and runs exactly to the 0.5 s end.
    addNote(s, 0.13f, 0.37f, 784.0f, 0.4f, squareWave);
    addNote(s, 0.13f, 0.37f, 987.8f, 0.3f, squareWave);
    return finish(s);
}

}  // namespace

// Builds the 44-byte RIFF/WAVE header and the samples in memory as little-endian, then writes
// everything with one fwrite. Returns false if opening, writing or closing fails.
bool writeWav(const std::string& path, const std::vector<int16_t>& mono) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const uint32_t dataBytes = static_cast<uint32_t>(mono.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + dataBytes);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
    };
    tag("RIFF");
    // The RIFF size counts everything after this field: the remaining 36 header bytes plus the
    // data.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(SampleRate);
    // Byte rate and then block align, for 2-byte mono frames.
    u32(SampleRate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    // Casting to uint16 keeps the two's-complement bit pattern that PCM expects.
    for (int16_t v : mono) u16(static_cast<uint16_t>(v));
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // The file is closed even when the write fell short.
    return std::fclose(f) == 0 && ok;
}

bool makeSounds(const std::string& dir) {
    bool ok = true;
    // `dir` is joined directly, so it needs a trailing separator. Calling writeWav before `&& ok`
    // means every file is still attempted after a failure. k = 6 produces the default plop.
    for (int k = 0; k < 7; ++k) ok = writeWav(dir + "characterShot" + std::to_string(k) + ".wav", shotSound(k)) && ok;
    ok = writeWav(dir + "miss.wav", missSound()) && ok;
    ok = writeWav(dir + "bomb.wav", bombSound()) && ok;
    ok = writeWav(dir + "zpItemRocket.wav", rocketSound()) && ok;
    ok = writeWav(dir + "zpItemInvisibleStart.wav", cloakStartSound()) && ok;
    ok = writeWav(dir + "zpItemInvisibleEnd.wav", cloakEndSound()) && ok;
    ok = writeWav(dir + "zpItemShoes.wav", shoesSound()) && ok;
    ok = writeWav(dir + "zpItemBrother.wav", brotherSound()) && ok;
    return ok;
}
