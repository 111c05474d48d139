// Sound on SDL_mixer: every sound decoded whole, with three mixer channels
// of its own that its plays take in turn. Without an audio device the game
// keeps its handles and hears nothing.
//
// An Ogg Vorbis file (the long tune) is decoded on the kit's worker thread
// so that start-up does not wait for it; its handle is handed out at once and
// its first play waits for the decode if it is still running. The WAVs are
// small and decode in well under a millisecond, so they stay on the main
// thread, where a file that does not decode still gives -1 at once.
#include <SDL.h>
#include <SDL_mixer.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_internal.h"

static constexpr int PlayBuffers = 3;
static constexpr int MostReservedSeconds = 3600;

// One background decode. Until finishKitJob(&job) its fields after `job`
// belong to the kit's worker; the main thread reads them only after that
// wait, which orders the two.
struct OggDecode {
    int job;  // -1 once finished
    std::string path;
    OggVorbis_File file;       // opened and checked on the main thread
    SDL_AudioStream* convert;  // file's format -> the device's
    int frameBytes;            // one frame in the device's format
    std::vector<Uint8> samples;  // in the device's format; the chunk plays from here
    bool decoded;
};

struct LoadedSound {
    Mix_Chunk* chunk;   // null without an audio device, or while decoding
    int firstChannel;
    int nextBuffer;     // 0..2, the buffer the next play takes
    // Ogg Vorbis only; kept for its samples. On the heap: the worker holds
    // it while sounds grows.
    std::unique_ptr<OggDecode> decode;
};

struct SoundState {
    bool audio;         // the mixer is open
    std::vector<LoadedSound> sounds;  // sound handle h is sounds[h - 1]
};

static SoundState soundState;

bool startSound() {
    soundState.audio = false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "no audio, the game runs silent: %s\n", SDL_GetError());
        return false;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        std::fprintf(stderr, "no audio, the game runs silent: %s\n", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(0);
    soundState.audio = true;
    return true;
}

// Moves what the converter has ready to the end of the samples, through a
// scratch block (a whole number of the device's frames) so that the samples
// are written once.
static bool drainConverted(OggDecode& d, std::vector<Uint8>& scratch) {
    for (;;) {
        int got = SDL_AudioStreamGet(d.convert, scratch.data(), static_cast<int>(scratch.size()));
        if (got < 0) return false;
        if (got == 0) return true;
        d.samples.insert(d.samples.end(), scratch.begin(), scratch.begin() + got);
    }
}

// The worker's job. It calls only libvorbisfile and SDL_AudioStream, each on
// objects of its own record: neither library keeps state shared between
// objects (the stream's converters and resampling table were set up when it
// was made, on the main thread), and SDL_mixer is never called from here.
// Reading and converting the same way SDL_mixer's own Ogg loader does gives
// the same bytes as Mix_LoadWAV.
static void decodeOgg(void* data) {
    OggDecode& d = *static_cast<OggDecode*>(data);
    std::vector<char> block(4096 * 2 * static_cast<size_t>(ov_info(&d.file, -1)->channels));
    std::vector<Uint8> scratch(4096 * static_cast<size_t>(d.frameBytes));
    bool failed = false;
    int section = 0;
    for (;;) {
        long n = ov_read(&d.file, block.data(), static_cast<int>(block.size()), SDL_BYTEORDER == SDL_BIG_ENDIAN, 2,
                         1, &section);
        if (n == OV_HOLE) continue;  // a gap in the stream; the audio goes on after it
        if (n < 0) failed = true;
        if (n <= 0) break;
        if (SDL_AudioStreamPut(d.convert, block.data(), static_cast<int>(n)) != 0) {
            failed = true;
            break;
        }
        // Drain as we go so that the whole tune is held once, not twice.
        if (!drainConverted(d, scratch)) {
            failed = true;
            break;
        }
    }
    if (!failed) failed = SDL_AudioStreamFlush(d.convert) != 0 || !drainConverted(d, scratch);
    ov_clear(&d.file);
    SDL_FreeAudioStream(d.convert);
    d.convert = nullptr;
    d.decoded = !failed && !d.samples.empty();
    if (!d.decoded) {
        std::fprintf(stderr, "sound %s not decoded: %s\n", d.path.c_str(),
                     failed ? "the Ogg Vorbis stream is damaged" : "it holds no audio");
        d.samples = std::vector<Uint8>();
    }
}

// Opens an Ogg Vorbis file whose parts all share one format. False for
// anything else (a chained file whose parts differ included), which is left
// to SDL_mixer as before.
static bool openOggVorbis(const char* path, OggVorbis_File& file) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char magic[4] = {};
    if (std::fread(magic, 1, 4, f) != 4 || std::memcmp(magic, "OggS", 4) != 0 || std::fseek(f, 0, SEEK_SET) != 0 ||
        ov_open(f, &file, nullptr, 0) != 0) {
        std::fclose(f);  // ov_open leaves it open when it fails
        return false;
    }
    vorbis_info* first = ov_info(&file, 0);
    for (int i = 1; i < ov_streams(&file); i++) {
        vorbis_info* part = ov_info(&file, i);
        if (part->rate != first->rate || part->channels != first->channels) {
            ov_clear(&file);
            return false;
        }
    }
    return true;
}

// Starts decoding an Ogg Vorbis file in the background, or returns null
// when the file is something else (or cannot be opened) and is to be loaded
// at once as before. The headers are read here, so a file that is not Ogg
// Vorbis at all still fails at once.
static std::unique_ptr<OggDecode> startOggDecode(const char* path) {
    auto d = std::make_unique<OggDecode>();
    if (!openOggVorbis(path, d->file)) return nullptr;
    vorbis_info* info = ov_info(&d->file, -1);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    d->convert = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(info->channels), static_cast<int>(info->rate),
                                    format, static_cast<Uint8>(channels), frequency);
    if (!d->convert) {
        ov_clear(&d->file);
        return nullptr;
    }
    d->frameBytes = channels * (SDL_AUDIO_BITSIZE(format) / 8);
    // Room for the whole tune up front: no copy while it grows. The length
    // is the file's own word, so a damaged one claiming more than an hour
    // is not believed (the samples then grow as they come).
    const ogg_int64_t frames = ov_pcm_total(&d->file, -1);
    if (frames > 0 && info->rate > 0 && frames <= static_cast<ogg_int64_t>(info->rate) * MostReservedSeconds)
        d->samples.reserve(static_cast<size_t>(frames * frequency / info->rate + frequency / 10) *
                           static_cast<size_t>(d->frameBytes));
    d->path = path;
    d->decoded = false;
    d->job = startKitJob(decodeOgg, d.get());
    return d;
}

// Waits for the sound's decode, if it has one still running, and gives the
// sound its chunk once the decode has succeeded.
static void finishDecode(LoadedSound& s) {
    if (!s.decode) return;
    finishKitJob(&s.decode->job);
    if (s.decode->decoded && !s.chunk)
        s.chunk = Mix_QuickLoad_RAW(s.decode->samples.data(), static_cast<Uint32>(s.decode->samples.size()));
}

int LoadFileToSoundMem(const char* path, int, int) {
    if (!sdlKit.started || !path) return -1;
    Mix_Chunk* chunk = nullptr;
    std::unique_ptr<OggDecode> decode;
    if (soundState.audio) {
        decode = startOggDecode(path);
        if (!decode) chunk = Mix_LoadWAV(path);
        if (!decode && !chunk) {
            std::fprintf(stderr, "sound %s not loaded: %s\n", path, Mix_GetError());
            return -1;
        }
    } else {
        // Silent: no decoding to the device's format, but a missing file
        // still fails as it would with sound.
        SDL_RWops* f = SDL_RWFromFile(path, "rb");
        if (!f) {
            std::fprintf(stderr, "sound %s not loaded: %s\n", path, SDL_GetError());
            return -1;
        }
        SDL_RWclose(f);
    }
    int first = static_cast<int>(soundState.sounds.size()) * PlayBuffers;
    if (soundState.audio) Mix_AllocateChannels(first + PlayBuffers);
    soundState.sounds.push_back(LoadedSound{chunk, first, 0, std::move(decode)});
    return static_cast<int>(soundState.sounds.size());
}

static LoadedSound* soundOf(int sound) {
    if (sound <= 0 || sound > static_cast<int>(soundState.sounds.size())) return nullptr;
    return &soundState.sounds[static_cast<size_t>(sound - 1)];
}

int StartSoundMem(int sound, int playType, int) {
    LoadedSound* s = soundOf(sound);
    if (!s) return -1;
    int channel = s->firstChannel + s->nextBuffer;
    s->nextBuffer = (s->nextBuffer + 1) % PlayBuffers;
    finishDecode(*s);
    if (!s->chunk) return 0;
    // Playing on a busy channel restarts it: the oldest of the three plays.
    Mix_PlayChannel(channel, s->chunk, playType == PlayLoop ? -1 : 0);
    return 0;
}

// A sound still decoding has no chunk yet and so has never played: halting
// it and asking after it need not wait.
int HaltSoundMem(int sound) {
    LoadedSound* s = soundOf(sound);
    if (!s) return -1;
    if (!s->chunk) return 0;
    for (int i = 0; i < PlayBuffers; i++) Mix_HaltChannel(s->firstChannel + i);
    return 0;
}

int IsSoundMemPlaying(int sound) {
    LoadedSound* s = soundOf(sound);
    if (!s) return -1;
    if (!s->chunk) return 0;
    for (int i = 0; i < PlayBuffers; i++)
        if (Mix_Playing(s->firstChannel + i)) return 1;
    return 0;
}

int kitSoundChannel(int sound, int i) {
    LoadedSound* s = soundOf(sound);
    if (!s || i < 0 || i >= PlayBuffers || !s->chunk) return -1;
    return s->firstChannel + i;
}

void shutdownSound() {
    if (soundState.audio) {
        Mix_HaltChannel(-1);
        // The kit's worker has finished every decode by now.
        for (LoadedSound& s : soundState.sounds)
            if (s.chunk) Mix_FreeChunk(s.chunk);
        Mix_CloseAudio();
        Mix_Quit();
    }
    soundState.sounds.clear();
    soundState.audio = false;
}
