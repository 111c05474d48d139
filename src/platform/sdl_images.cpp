// Images: one pair of textures per file (black see-through and all opaque);
// a handle names a frame, a rectangle of its file's textures.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_internal.h"

struct ImageFile {
    SDL_Texture* seeThrough;  // pure black and PNG alpha leave pixels out
    SDL_Texture* opaque;      // every pixel drawn
};

struct ImageFrame {
    int file;
    SDL_Rect source;  // already clipped to the file; may be empty
};

struct ImageStore {
    std::vector<ImageFile> files;
    std::vector<ImageFrame> frames;  // handle h is frames[h - 1]
};

static ImageStore images;

static SDL_Texture* textureFrom(SDL_Surface* s) {
    SDL_Texture* t = SDL_CreateTextureFromSurface(sdlKit.renderer, s);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

// Loads a file as its two textures; -1 (with one line on stderr) when it
// cannot be read or decoded.
static int loadImageFile(const char* path, int* width, int* height) {
    if (!sdlKit.started || !path) return -1;
    SDL_Surface* loaded = IMG_Load(path);
    if (!loaded) {
        std::fprintf(stderr, "image %s not loaded: %s\n", path, IMG_GetError());
        return -1;
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!s) {
        std::fprintf(stderr, "image %s not converted: %s\n", path, SDL_GetError());
        return -1;
    }
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    SDL_Surface* solid = SDL_DuplicateSurface(s);
    bool made = solid != nullptr;
    if (made) {
        SDL_LockSurface(s);
        SDL_LockSurface(solid);
        for (int y = 0; y < s->h; y++) {
            Uint32* see = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            Uint32* all = reinterpret_cast<Uint32*>(static_cast<Uint8*>(solid->pixels) + y * solid->pitch);
            for (int x = 0; x < s->w; x++) {
                if ((see[x] & 0x00FFFFFFu) == 0) see[x] = 0;
                all[x] |= 0xFF000000u;
            }
        }
        SDL_UnlockSurface(solid);
        SDL_UnlockSurface(s);
    }
    ImageFile file{made ? textureFrom(s) : nullptr, made ? textureFrom(solid) : nullptr};
    *width = s->w;
    *height = s->h;
    SDL_FreeSurface(s);
    if (solid) SDL_FreeSurface(solid);
    if (!file.seeThrough || !file.opaque) {
        std::fprintf(stderr, "image %s: no texture: %s\n", path, SDL_GetError());
        if (file.seeThrough) SDL_DestroyTexture(file.seeThrough);
        if (file.opaque) SDL_DestroyTexture(file.opaque);
        return -1;
    }
    images.files.push_back(file);
    return static_cast<int>(images.files.size()) - 1;
}

static int addFrame(int file, SDL_Rect source) {
    images.frames.push_back(ImageFrame{file, source});
    return static_cast<int>(images.frames.size());
}

int LoadGraphFromFile(const char* path, int) {
    int w = 0, h = 0;
    int file = loadImageFile(path, &w, &h);
    if (file < 0) return -1;
    return addFrame(file, SDL_Rect{0, 0, w, h});
}

int LoadDivGraphFromFile(const char* path, int total, int across, int down, int width, int height, int* table,
                         int) {
    if (total <= 0 || across <= 0 || down <= 0 || width <= 0 || height <= 0 || !table) return -1;
    int w = 0, h = 0;
    int file = loadImageFile(path, &w, &h);
    if (file < 0) return -1;
    for (int n = 0; n < total; n++) {
        // A sheet smaller than its cut keeps only what lies inside it.
        SDL_Rect frame{(n % across) * width, (n / across) * height, width, height};
        SDL_Rect sheet{0, 0, w, h};
        SDL_Rect inside{0, 0, 0, 0};
        if (!SDL_IntersectRect(&frame, &sheet, &inside)) inside = SDL_Rect{0, 0, 0, 0};
        table[n] = addFrame(file, inside);
    }
    return 0;
}

int DrawGraphAt(int x, int y, int image, int transparent) {
    if (!sdlKit.started || image <= 0 || image > static_cast<int>(images.frames.size())) return -1;
    const ImageFrame& frame = images.frames[image - 1];
    if (frame.source.w <= 0 || frame.source.h <= 0) return 0;
    const ImageFile& file = images.files[frame.file];
    SDL_Texture* t = transparent ? file.seeThrough : file.opaque;
    int alpha = sdlKit.blendAlpha;
    SDL_SetTextureBlendMode(t, (transparent || alpha < 255) ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetTextureAlphaMod(t, static_cast<Uint8>(alpha));
    SDL_Rect dest{x, y, frame.source.w, frame.source.h};
    SDL_RenderCopy(sdlKit.renderer, t, &frame.source, &dest);
    return 0;
}

void shutdownImages() {
    for (ImageFile& f : images.files) {
        SDL_DestroyTexture(f.seeThrough);
        SDL_DestroyTexture(f.opaque);
    }
    images.files.clear();
    images.frames.clear();
    IMG_Quit();
}
