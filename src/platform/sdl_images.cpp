// Images: one decoded picture per file, drawn through one of two textures
// (black see-through, or all opaque); a handle names a frame, a rectangle of
// its file. Loading reads a file's header only; the kit's worker decodes the
// pixels off the start-up path, and the first draw of a file waits for them
// if need be. A texture is made the first time a draw asks for it: the game
// draws its backgrounds only opaque and its sprites only see-through.
#include <SDL.h>
#include <png.h>

#include <cerrno>
#include <csetjmp>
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
    int width, height;     // from the header read at load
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

// A PNG open for reading. libpng's errors longjmp back into whichever
// function called setjmp, so those functions keep only plain locals.
struct PngReader {
    FILE* file;
    png_structp png;
    png_infop info;
    char why[256];
};

static void pngFailed(png_structp png, png_const_charp message) {
    std::snprintf(static_cast<char*>(png_get_error_ptr(png)), sizeof PngReader::why, "%s", message);
    png_longjmp(png, 1);
}

// Damaged ancillary chunks and the like are no reason to say anything.
static void pngWarned(png_structp, png_const_charp) {}

static void closePng(PngReader& r) {
    if (r.png) png_destroy_read_struct(&r.png, &r.info, nullptr);
    if (r.file) std::fclose(r.file);
    r.file = nullptr;
    r.png = nullptr;
    r.info = nullptr;
}

// Opens a PNG and reads its chunks up to the pixels; false (r.why says why)
// when the file cannot be read or is no PNG. closePng either way.
static bool openPng(PngReader& r, const char* path) {
    r.png = nullptr;
    r.info = nullptr;
    r.why[0] = '\0';
    r.file = std::fopen(path, "rb");
    if (!r.file) {
        std::snprintf(r.why, sizeof r.why, "%s", std::strerror(errno));
        return false;
    }
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r.why, pngFailed, pngWarned);
    if (r.png) r.info = png_create_info_struct(r.png);
    if (!r.info) {
        std::snprintf(r.why, sizeof r.why, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_init_io(r.png, r.file);
    png_read_info(r.png, r.info);
    return true;
}

// The pixels of an opened PNG into s, a surface of its size, as stored:
// no gamma or colour-space conversion whatever chunks the file carries
// (the game's colours, pure black included, must come out exactly).
// 16-bit samples keep their high byte, grey becomes grey RGB, palette and
// tRNS give alpha.
static bool readPngPixels(PngReader& r, SDL_Surface* s) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_expand(r.png);
    png_set_strip_16(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_bgr(r.png);  // ARGB8888 on a little-endian machine
    png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != static_cast<size_t>(s->w) * 4) png_error(r.png, "unexpected row size");
    for (int pass = 0; pass < passes; pass++)
        for (int y = 0; y < s->h; y++) png_read_row(r.png, static_cast<png_bytep>(s->pixels) + y * s->pitch, nullptr);
    return true;
}

// A PNG's size from its header; false (why says why) when it cannot be read.
static bool readPngSize(const char* path, int* width, int* height, std::string* why) {
    PngReader r;
    const bool ok = openPng(r, path);
    if (ok) {
        *width = static_cast<int>(png_get_image_width(r.png, r.info));
        *height = static_cast<int>(png_get_image_height(r.png, r.info));
    } else {
        *why = r.why;
    }
    closePng(r);
    return ok;
}

SDL_Surface* readPngFile(const char* path, std::string* why) {
    PngReader r;
    SDL_Surface* s = nullptr;
    if (openPng(r, path)) {
        s = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(png_get_image_width(r.png, r.info)),
                                           static_cast<int>(png_get_image_height(r.png, r.info)), 32,
                                           SDL_PIXELFORMAT_ARGB8888);
        if (!s) std::snprintf(r.why, sizeof r.why, "%s", SDL_GetError());
    }
    if (s && !readPngPixels(r, s)) {
        SDL_FreeSurface(s);
        s = nullptr;
    }
    if (!s) *why = r.why;
    closePng(r);
    return s;
}

// The worker's job: the file is read again whole, and pure black is made
// see-through. A file that changed size since its header was read fails
// rather than be cut to frames made for the old size.
static void decodePicture(void* data) {
    PictureDecode& d = *static_cast<PictureDecode*>(data);
    std::string why;
    SDL_Surface* s = readPngFile(d.path.c_str(), &why);
    if (s && (s->w != d.width || s->h != d.height)) {
        SDL_FreeSurface(s);
        s = nullptr;
        why = "changed since it was loaded";
    }
    if (!s) {
        std::fprintf(stderr, "image %s not loaded: %s\n", d.path.c_str(), why.c_str());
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
    std::string why;
    if (!readPngSize(path, width, height, &why)) {
        std::fprintf(stderr, "image %s not loaded: %s\n", path, why.c_str());
        return -1;
    }
    auto d = std::make_unique<PictureDecode>(PictureDecode{path, *width, *height, nullptr, false});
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
