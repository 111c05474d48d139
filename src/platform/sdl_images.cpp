// Images: one decoded picture per file, drawn through one of two textures
// (black see-through, or all opaque); a handle names a frame, a rectangle of
// its file. Loading reads a file's header only; the kit's worker decodes the
// pixels off the start-up path, and the first draw of a file waits for them
// if need be. A texture is made the first time a draw asks for it: the game
// draws its backgrounds only opaque and its sprites only see-through.
#include <SDL.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_internal.h"

// One file's decode. Until finishKitJob(&job) its pixels belong to the
// worker; the main thread reads them only after that wait.
struct PictureDecode {
    std::string path;
    png_image png;         // its header read at load
    SDL_Surface* pixels;   // ARGB8888, pure black already see-through (0); null if the decode failed
    bool allOpaque;        // no pixel black or see-through: one texture serves both ways of drawing
};

struct ImageFile {
    std::unique_ptr<PictureDecode> decode;  // on the heap: the worker holds it while files grows
    int job;                                // -1 once finished
    SDL_Texture* seeThrough;                // pure black and PNG alpha leave pixels out
    SDL_Texture* opaque;                    // every pixel drawn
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

// The rest of a PNG whose header has been read, as an ARGB8888 surface;
// null when it does not decode (png.message says why).
static SDL_Surface* finishPng(png_image& png) {
    png.format = PNG_FORMAT_BGRA;  // ARGB8888 on a little-endian machine
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(png.width), static_cast<int>(png.height), 32,
                                                    SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        png_image_free(&png);
        std::snprintf(png.message, sizeof png.message, "%s", SDL_GetError());
        return nullptr;
    }
    if (!png_image_finish_read(&png, nullptr, s->pixels, s->pitch, nullptr)) {
        SDL_FreeSurface(s);
        png_image_free(&png);
        return nullptr;
    }
    return s;
}

// Reads a PNG's header; false when the file cannot be read or is no PNG
// (png.message says why).
static bool beginPng(const char* path, png_image& png) {
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    return png_image_begin_read_from_file(&png, path) != 0;
}

SDL_Surface* readPngFile(const char* path, std::string* why) {
    png_image png;
    SDL_Surface* s = beginPng(path, png) ? finishPng(png) : nullptr;
    if (!s) *why = png.message;
    return s;
}

// The worker's job: libpng writes straight into the surface that is kept,
// and pure black is made see-through there.
static void decodePicture(void* data) {
    PictureDecode& d = *static_cast<PictureDecode*>(data);
    SDL_Surface* s = finishPng(d.png);
    if (!s) {
        std::fprintf(stderr, "image %s not loaded: %s\n", d.path.c_str(), d.png.message);
        return;
    }
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    bool allOpaque = true;
    for (int y = 0; y < s->h; y++) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; x++) {
            if ((row[x] & 0x00FFFFFFu) == 0) row[x] = 0;
            allOpaque = allOpaque && (row[x] >> 24) == 0xFF;
        }
    }
    d.pixels = s;
    d.allOpaque = allOpaque;
}

// Reads a file's header and hands its decode to the worker; -1 (with one
// line on stderr) when it cannot be read or is no PNG.
static int loadImageFile(const char* path, int* width, int* height) {
    if (!sdlKit.started || !path) return -1;
    auto d = std::make_unique<PictureDecode>();
    if (!beginPng(path, d->png)) {
        std::fprintf(stderr, "image %s not loaded: %s\n", path, d->png.message);
        return -1;
    }
    d->path = path;
    d->pixels = nullptr;
    d->allOpaque = false;
    *width = static_cast<int>(d->png.width);
    *height = static_cast<int>(d->png.height);
    const int job = startKitJob(decodePicture, d.get());
    images.files.push_back(ImageFile{std::move(d), job, nullptr, nullptr});
    return static_cast<int>(images.files.size()) - 1;
}

static SDL_Texture* makeTexture(SDL_Surface* s) {
    SDL_Texture* t = SDL_CreateTextureFromSurface(sdlKit.renderer, s);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

// The opaque picture is the see-through one with every alpha full: black
// made see-through was black before, so it comes back as it was.
static SDL_Texture* makeOpaqueTexture(SDL_Surface* seeThrough) {
    SDL_Surface* solid = SDL_DuplicateSurface(seeThrough);
    if (!solid) return nullptr;
    for (int y = 0; y < solid->h; y++) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(solid->pixels) + y * solid->pitch);
        for (int x = 0; x < solid->w; x++) row[x] |= 0xFF000000u;
    }
    SDL_Texture* t = makeTexture(solid);
    SDL_FreeSurface(solid);
    return t;
}

// The file's texture for a draw, made now if this is its first; null when
// the file could not be decoded.
static SDL_Texture* textureFor(ImageFile& file, bool transparent) {
    finishKitJob(&file.job);
    SDL_Surface* pixels = file.decode->pixels;
    const bool seeThrough = transparent || file.decode->allOpaque;
    SDL_Texture*& t = seeThrough ? file.seeThrough : file.opaque;
    if (!t && pixels) {
        t = seeThrough ? makeTexture(pixels) : makeOpaqueTexture(pixels);
        if (!t) std::fprintf(stderr, "image %s: no texture: %s\n", file.decode->path.c_str(), SDL_GetError());
    }
    return t;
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
    SDL_Texture* t = textureFor(images.files[frame.file], transparent != 0);
    if (!t) return -1;
    int alpha = sdlKit.blendAlpha;
    SDL_SetTextureBlendMode(t, (transparent || alpha < 255) ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetTextureAlphaMod(t, static_cast<Uint8>(alpha));
    SDL_Rect dest{x, y, frame.source.w, frame.source.h};
    SDL_RenderCopy(sdlKit.renderer, t, &frame.source, &dest);
    return 0;
}

void shutdownImages() {
    // The kit's worker has finished every decode by now.
    for (ImageFile& f : images.files) {
        if (f.seeThrough) SDL_DestroyTexture(f.seeThrough);
        if (f.opaque) SDL_DestroyTexture(f.opaque);
        if (f.decode->pixels) SDL_FreeSurface(f.decode->pixels);
    }
    images.files.clear();
    images.frames.clear();
}
