// Text: Shift-JIS in, UTF-8 to SDL_ttf, IPAGothic found through fontconfig,
// rendered without anti-aliasing and kept in a bounded cache of textures.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <iconv.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_internal.h"

// ---- Shift-JIS <-> UTF-8 ----

struct Converters {
    // Handle for CP932 to UTF-8 conversion; it holds the iconv error value when the open failed.
    iconv_t toUtf8;
    iconv_t toCp932;
    bool opened;
};

// Static storage, so opened starts false and the first call to openConverters does the opening.
static Converters converters;

// Opens both directions on the first call only. A failed open is not retried: opened stays true,
// and every later call returns false until closeConverters clears it.
static bool openConverters() {
    if (!converters.opened) {
        converters.toUtf8 = iconv_open("UTF-8", "CP932");
        converters.toCp932 = iconv_open("CP932", "UTF-8");
        converters.opened = true;
    }
    return converters.toUtf8 != reinterpret_cast<iconv_t>(-1) &&
           converters.toCp932 != reinterpret_cast<iconv_t>(-1);
}

static void closeConverters() {
    if (!converters.opened) return;
    if (converters.toUtf8 != reinterpret_cast<iconv_t>(-1)) iconv_close(converters.toUtf8);
    if (converters.toCp932 != reinterpret_cast<iconv_t>(-1)) iconv_close(converters.toCp932);
    converters.opened = false;
}

// Appended for each byte that cannot be converted, so a bad byte still takes visible space in the
// output.
static const char Replacement[] = "\xEF\xBF\xBD";

// Converts at most byteCount bytes, stopping early at a NUL. A negative byteCount means the text
// runs to its NUL. The result is empty for null text, zero length or converters that cannot be
// opened. Example: "A\x82" with byteCount 2 converts the A; the cut-off lead byte gives EINVAL, so
// one Replacement is appended and the loop ends.
std::string cp932ToUtf8(const char* text, int byteCount) {
    std::string out;
    if (!text) return out;
    size_t length = 0;
    while ((byteCount < 0 || length < static_cast<size_t>(byteCount)) && text[length] != '\0') length++;
    if (length == 0 || !openConverters()) return out;
    // Resets the shift state so that an earlier call that stopped mid-character cannot affect this
    // one.
    iconv(converters.toUtf8, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text);
    size_t inLeft = length;
    char chunk[256];
    while (inLeft > 0) {
        char* o = chunk;
        size_t oLeft = sizeof chunk;
        // When r is not the error value, all input was consumed and inLeft is 0, so the continue
        // ends the loop.
        size_t r = iconv(converters.toUtf8, &in, &inLeft, &o, &oLeft);
        out.append(chunk, static_cast<size_t>(o - chunk));
        if (r != static_cast<size_t>(-1)) continue;
        // The chunk was full; its bytes are already appended, so the next pass carries on with an
        // empty chunk.
        if (errno == E2BIG) continue;
        // Not CP932 (EILSEQ) or a lead byte cut off by the end (EINVAL): mark
        // the byte and go on after it.
        out += Replacement;
        in++;
        inLeft--;
        // Resets the state after the skip so the next byte is read as a fresh character.
        iconv(converters.toUtf8, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

// Byte count of a UTF-8 sequence judged from its lead byte alone. 0xC0-0xDF gives 2, 0xE0-0xEF
// gives 3 and 0xF0-0xF7 gives 4. Continuation bytes and 0xF8-0xFF give 1, so a caller stepping
// through text always advances.
int utf8CharLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Converts exactly one UTF-8 character to CP932 and returns 1 or 2 bytes written to out. It
// returns 0 on any iconv error, on input left over (more than one character) or on a result longer
// than two bytes.
int utf8CharToCp932(const char* utf8, int utf8Bytes, char out[2]) {
    if (!utf8 || utf8Bytes <= 0 || !openConverters()) return 0;
    iconv(converters.toCp932, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(utf8);
    size_t inLeft = static_cast<size_t>(utf8Bytes);
    char buffer[8];
    char* o = buffer;
    size_t oLeft = sizeof buffer;
    size_t r = iconv(converters.toCp932, &in, &inLeft, &o, &oLeft);
    size_t made = static_cast<size_t>(o - buffer);
    // out has room for two bytes only, so any longer result is refused before the copy.
    if (r == static_cast<size_t>(-1) || inLeft != 0 || made == 0 || made > 2) return 0;
    // A NUL would end the name early.
    if (buffer[0] == '\0') return 0;
    std::memcpy(out, buffer, made);
    return static_cast<int>(made);
}

// ---- fonts ----

struct KitFont {
    TTF_Font* face;
    // Set from bit 0 of the font type; renderText then draws a one-pixel black edge around the
    // glyphs.
    bool edged;
};

static constexpr int DefaultFontSize = 16;
// Entry limit of the text cache; beyond it the least recently used entry is replaced.
static constexpr int TextCacheSize = 512;

struct CachedText {
    SDL_Texture* texture;
    int width, height;
    // Font handle bytes, colour bytes and raw CP932 bytes, in that order; see cachedText.
    std::string key;
    // Value of useCounter at the last lookup that returned this entry; the smallest value is
    // evicted first.
    uint64_t lastUse;
};

struct TextState {
    bool looked;      // fontconfig asked once
    bool ttfStarted;
    std::string fontFile;
    // Face number inside the font file; it stays 0 when fontconfig reports none.
    int fontIndex;
    std::vector<KitFont> fonts;  // font handle h is fonts[h]; 0 is the default font
    std::vector<CachedText> cache;
    // Maps a key to its slot in cache. dropCacheEntry and cachedText keep the two in step.
    std::unordered_map<std::string, int> cacheIndex;
    // Raised on every cache lookup, hit or miss, to order entries by recency.
    uint64_t useCounter;
};

static TextState textState;

// The fixed-pitch Japanese face; empty when fontconfig knows none.
static void findJapaneseFace() {
    // Runs once only; a failed search is never repeated, even after shutdownText.
    if (textState.looked) return;
    textState.looked = true;
    if (!FcInit()) {
        std::fprintf(stderr, "no Japanese font: fontconfig did not start; text will not be drawn\n");
        return;
    }
    // Asks for the named family with Japanese coverage. The two substitute calls fill in the
    // defaults that fontconfig requires before matching.
    FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic:lang=ja"));
    FcConfigSubstitute(nullptr, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, want, &result);
    FcPatternDestroy(want);
    if (found) {
        FcLangSet* langs = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        // fontconfig always answers with something; it must speak Japanese.
        bool japanese = FcPatternGetLangSet(found, FC_LANG, 0, &langs) == FcResultMatch &&
                        FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
        if (japanese && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
            textState.fontFile = reinterpret_cast<const char*>(file);
            if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) textState.fontIndex = index;
        }
        FcPatternDestroy(found);
    }
    if (textState.fontFile.empty())
        std::fprintf(stderr, "no Japanese font (IPAGothic) found; text will not be drawn\n");
}

// Opens a new TTF_Font on every call, even for a size already open. It returns the new handle,
// which is its index in fonts, or -1. TTF_Init is attempted again on a later call if it failed.
static int openFont(int size, bool edged) {
    findJapaneseFace();
    if (textState.fontFile.empty()) return -1;
    if (!textState.ttfStarted) {
        if (TTF_Init() != 0) return -1;
        textState.ttfStarted = true;
    }
    TTF_Font* face = TTF_OpenFontIndex(textState.fontFile.c_str(), size, textState.fontIndex);
    if (!face) {
        std::fprintf(stderr, "font %s not opened: %s\n", textState.fontFile.c_str(), TTF_GetError());
        return -1;
    }
    textState.fonts.push_back(KitFont{face, edged});
    return static_cast<int>(textState.fonts.size()) - 1;
}

static bool defaultFontReady() {
    if (!textState.fonts.empty()) return textState.fonts[0].face != nullptr;
    // When fonts is empty, the first push lands at index 0, so success is exactly a return of 0.
    if (openFont(DefaultFontSize, false) == 0) return true;
    // Keep slot 0 for the default font even when it failed, so that handles
    // made later never read as the default font.
    textState.fonts.insert(textState.fonts.begin(), KitFont{nullptr, false});
    return false;
}

bool kitHasJapaneseFont() {
    findJapaneseFace();
    return !textState.fontFile.empty();
}

// Only size and bit 0 of type are used; the name and the other arguments are ignored. The default
// font is prepared first so that it holds slot 0 and this font gets 1 or higher.
int CreateFontToHandle(const char*, int size, int, int type, int, int, int, int, int) {
    if (!sdlKit.started) return -1;
    defaultFontReady();
    // Zero or negative sizes fall back to the default size of 16.
    if (size <= 0) size = DefaultFontSize;
    return openFont(size, (type & 1) != 0);
}

static const KitFont* fontOf(int font) {
    // Handle 0 opens the default font lazily on first use.
    if (font == 0 && !defaultFontReady()) return nullptr;
    if (font < 0 || font >= static_cast<int>(textState.fonts.size())) return nullptr;
    const KitFont* f = &textState.fonts[static_cast<size_t>(font)];
    return f->face ? f : nullptr;
}

// ---- rendering and the cache ----

static bool isInk(const SDL_Surface* s, int x, int y) {
    if (x < 0 || y < 0 || x >= s->w || y >= s->h) return false;
    return static_cast<const Uint8*>(s->pixels)[y * s->pitch + x] != 0;
}

// The glyphs in colour; an edged font adds black on every pixel next to ink
// and shifts the glyphs one pixel right and down to make room for it.
static SDL_Texture* renderText(const KitFont& font, const std::string& utf8, SDL_Color colour, int* w, int* h) {
    // Rendered in white because the colour is applied per pixel below; only ink versus no ink is
    // used.
    SDL_Surface* glyphs = TTF_RenderUTF8_Solid(font.face, utf8.c_str(), SDL_Color{255, 255, 255, 255});
    if (!glyphs) return nullptr;
    int border = font.edged ? 1 : 0;
    // Example: a 40x16 glyph surface becomes 42x18 when edged, and glyph pixel (0,0) lands at
    // (1,1).
    int outW = glyphs->w + 2 * border, outH = glyphs->h + 2 * border;
    // Zero is fully transparent ARGB, so pixels neither inked nor edged show through.
    std::vector<Uint32> pixels(static_cast<size_t>(outW) * static_cast<size_t>(outH), 0);
    const Uint32 ink = 0xFF000000u | (Uint32(colour.r) << 16) | (Uint32(colour.g) << 8) | colour.b;
    const Uint32 edge = 0xFF000000u;
    SDL_LockSurface(glyphs);
    for (int y = 0; y < outH; y++) {
        for (int x = 0; x < outW; x++) {
            int gx = x - border, gy = y - border;
            Uint32& p = pixels[static_cast<size_t>(y) * static_cast<size_t>(outW) + static_cast<size_t>(x)];
            if (isInk(glyphs, gx, gy)) {
                p = ink;
            } else if (border) {
                // The outer loop stops once p is set; the break only leaves the inner loop.
                for (int dy = -1; dy <= 1 && p == 0; dy++)
                    for (int dx = -1; dx <= 1; dx++)
                        if (isInk(glyphs, gx + dx, gy + dy)) {
                            p = edge;
                            break;
                        }
            }
        }
    }
    SDL_UnlockSurface(glyphs);
    SDL_FreeSurface(glyphs);
    SDL_Texture* t =
        SDL_CreateTexture(sdlKit.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, outW, outH);
    if (!t) return nullptr;
    // Pitch is outW times 4 because each ARGB8888 pixel takes four bytes.
    SDL_UpdateTexture(t, nullptr, pixels.data(), outW * 4);
    // Blending lets the transparent zero pixels show what lies beneath.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    *w = outW;
    *h = outH;
    return t;
}

// The key is erased from the index before the entry is cleared, because the erase needs the key.
static void dropCacheEntry(int slot) {
    CachedText& c = textState.cache[static_cast<size_t>(slot)];
    textState.cacheIndex.erase(c.key);
    if (c.texture) SDL_DestroyTexture(c.texture);
    c = CachedText{nullptr, 0, 0, std::string(), 0};
}

// The texture of this text in this font and colour, rasterised only when it
// is not in the cache; the least recently drawn entry makes room.
static const CachedText* cachedText(int fontHandle, const KitFont& font, const char* text, size_t bytes,
                                    int colour) {
    // Handle and colour are in the key, so the same text in two fonts or colours takes two
    // entries.
    std::string key;
    key.reserve(bytes + 9);
    key.append(reinterpret_cast<const char*>(&fontHandle), sizeof fontHandle);
    key.append(reinterpret_cast<const char*>(&colour), sizeof colour);
    key.append(text, bytes);
    textState.useCounter++;
    auto found = textState.cacheIndex.find(key);
    if (found != textState.cacheIndex.end()) {
        CachedText& c = textState.cache[static_cast<size_t>(found->second)];
        c.lastUse = textState.useCounter;
        return &c;
    }
    std::string utf8 = cp932ToUtf8(text, static_cast<int>(bytes));
    // With text present this is empty when, for example, the converters could not be opened;
    // nothing is cached.
    if (utf8.empty()) return nullptr;
    int w = 0, h = 0;
    SDL_Texture* t = renderText(font, utf8, unpackColor(colour), &w, &h);
    // A failed render is not cached, so the same text is rasterised again on the next call.
    if (!t) return nullptr;
    int slot;
    if (static_cast<int>(textState.cache.size()) < TextCacheSize) {
        textState.cache.push_back(CachedText{});
        slot = static_cast<int>(textState.cache.size()) - 1;
    } else {
        slot = 0;
        // Linear scan for the smallest lastUse; on a tie the lowest slot wins.
        for (int i = 1; i < TextCacheSize; i++)
            if (textState.cache[static_cast<size_t>(i)].lastUse < textState.cache[static_cast<size_t>(slot)].lastUse)
                slot = i;
        dropCacheEntry(slot);
    }
    textState.cache[static_cast<size_t>(slot)] = CachedText{t, w, h, key, textState.useCounter};
    textState.cacheIndex[key] = slot;
    // The pointer points into the cache vector, so it is valid only until the next call, whose
    // push_back may move the entries.
    return &textState.cache[static_cast<size_t>(slot)];
}

// Returns 0 when drawn or when the text is empty, and -1 when the kit is not started, the text is
// null, the font is unusable or rendering fails. byteCount below 0 means the text runs to its NUL.
// The texture is drawn at its natural size.
int drawTextWithFont(int x, int y, const char* text, int byteCount, int colour, int font) {
    if (!sdlKit.started || !text) return -1;
    const KitFont* f = fontOf(font);
    if (!f) return -1;
    size_t bytes = 0;
    while ((byteCount < 0 || bytes < static_cast<size_t>(byteCount)) && text[bytes] != '\0') bytes++;
    if (bytes == 0) return 0;
    const CachedText* c = cachedText(font, *f, text, bytes, colour);
    if (!c) return -1;
    SDL_Rect dest{x, y, c->width, c->height};
    SDL_RenderCopy(sdlKit.renderer, c->texture, nullptr, &dest);
    return 0;
}

// The last argument is ignored; text runs to its NUL in the default font.
int DrawStringAt(int x, int y, const char* text, int colour, int) {
    return drawTextWithFont(x, y, text, -1, colour, 0);
}

// printf into a buffer that grows for long results.
static std::string formatText(const char* format, va_list values) {
    char small[256];
    va_list copy;
    // The first vsnprintf consumes its list, so it works on a copy and the original stays usable
    // for the second pass.
    va_copy(copy, values);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    // n excludes the NUL. Example: a 300-character result gives n 300, which does not fit in 256,
    // so a 301-byte buffer is formatted and trimmed back to 300.
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, values);
    big.resize(static_cast<size_t>(n));
    return big;
}

int DrawFormattedStringAt(int x, int y, int colour, const char* format, ...) {
    if (!format) return -1;
    va_list values;
    va_start(values, format);
    std::string text = formatText(format, values);
    va_end(values);
    return drawTextWithFont(x, y, text.c_str(), static_cast<int>(text.size()), colour, 0);
}

int DrawFormattedStringWithFont(int x, int y, int colour, int font, const char* format, ...) {
    // Font 0 is refused here, so the default font is reachable only through DrawFormattedStringAt.
    if (!format || font <= 0) return -1;
    va_list values;
    va_start(values, format);
    std::string text = formatText(format, values);
    va_end(values);
    return drawTextWithFont(x, y, text.c_str(), static_cast<int>(text.size()), colour, font);
}

int MeasureStringWidthWithFont(const char* text, int byteCount, int font, int) {
    if (!sdlKit.started || !text || font <= 0) return -1;
    const KitFont* f = fontOf(font);
    if (!f) return -1;
    // A negative byteCount becomes 0, which converts nothing, so the width returned is 0.
    std::string utf8 = cp932ToUtf8(text, byteCount < 0 ? 0 : byteCount);
    if (utf8.empty()) return 0;
    int w = 0, h = 0;
    // The width is that of the plain glyphs; the two pixels an edged font adds when drawn are not
    // counted.
    if (TTF_SizeUTF8(f->face, utf8.c_str(), &w, &h) != 0) return -1;
    return w;
}

// Textures are destroyed before the fonts and TTF_Quit, and the converters are closed last. looked
// and fontFile are kept, so fontconfig is not asked again.
void shutdownText() {
    for (size_t i = 0; i < textState.cache.size(); i++)
        if (textState.cache[i].texture) SDL_DestroyTexture(textState.cache[i].texture);
    textState.cache.clear();
    textState.cacheIndex.clear();
    for (KitFont& f : textState.fonts)
        if (f.face) TTF_CloseFont(f.face);
    textState.fonts.clear();
    if (textState.ttfStarted) TTF_Quit();
    textState.ttfStarted = false;
    closeConverters();
}
