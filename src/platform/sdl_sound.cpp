// Sound on SDL_mixer: every sound decoded whole, with three mixer channels
// of its own that its plays take in turn. Without an audio device the game
// keeps its handles and hears nothing.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_internal.h"

static constexpr int PlayBuffers = 3;

struct KitSound {
    Mix_Chunk* chunk;   // null when there is no audio device
    int firstChannel;
    int nextBuffer;     // 0..2, the buffer the next play takes
};

struct SoundState {
    bool audio;         // the mixer is open
    std::vector<KitSound> sounds;  // sound handle h is sounds[h - 1]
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

int LoadFileToSoundMem(const char* path, int, int) {
    if (!sdlKit.started || !path) return -1;
    Mix_Chunk* chunk = nullptr;
    if (soundState.audio) {
        chunk = Mix_LoadWAV(path);
        if (!chunk) {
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
    soundState.sounds.push_back(KitSound{chunk, first, 0});
    return static_cast<int>(soundState.sounds.size());
}

static KitSound* soundOf(int sound) {
    if (sound <= 0 || sound > static_cast<int>(soundState.sounds.size())) return nullptr;
    return &soundState.sounds[static_cast<size_t>(sound - 1)];
}

int StartSoundMem(int sound, int playType, int) {
    KitSound* s = soundOf(sound);
    if (!s) return -1;
    int channel = s->firstChannel + s->nextBuffer;
    s->nextBuffer = (s->nextBuffer + 1) % PlayBuffers;
    if (!s->chunk) return 0;
    // Playing on a busy channel restarts it: the oldest of the three plays.
    Mix_PlayChannel(channel, s->chunk, playType == PlayLoop ? -1 : 0);
    return 0;
}

int HaltSoundMem(int sound) {
    KitSound* s = soundOf(sound);
    if (!s) return -1;
    if (!s->chunk) return 0;
    for (int i = 0; i < PlayBuffers; i++) Mix_HaltChannel(s->firstChannel + i);
    return 0;
}

int IsSoundMemPlaying(int sound) {
    KitSound* s = soundOf(sound);
    if (!s) return -1;
    if (!s->chunk) return 0;
    for (int i = 0; i < PlayBuffers; i++)
        if (Mix_Playing(s->firstChannel + i)) return 1;
    return 0;
}

int kitSoundChannel(int sound, int i) {
    KitSound* s = soundOf(sound);
    if (!s || i < 0 || i >= PlayBuffers || !s->chunk) return -1;
    return s->firstChannel + i;
}

void shutdownSound() {
    if (soundState.audio) {
        Mix_HaltChannel(-1);
        for (KitSound& s : soundState.sounds)
            if (s.chunk) Mix_FreeChunk(s.chunk);
        Mix_CloseAudio();
        Mix_Quit();
    }
    soundState.sounds.clear();
    soundState.audio = false;
}
