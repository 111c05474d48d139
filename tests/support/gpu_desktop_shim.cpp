// Makes an X server without a GPU (Xvfb) look like a GPU desktop to the game,
// as a preloaded library or linked into a test program, whose own symbols
// come before the libraries' in the same way:
//   ZP_SHIM_DRI3=1          XQueryExtension says the server offers DRI3;
//   ZP_SHIM_GL_RENDERER=... glGetString(GL_RENDERER), fetched through
//                           SDL_GL_GetProcAddress, gives this name.
// Only the game's own calls come here: SDL reaches Xlib and its own
// functions directly. Unset, both pass every call on unchanged.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace {

using GetString = const unsigned char* (*)(unsigned);
GetString realGetString;

bool shimOn(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

const unsigned char* namedGetString(unsigned what) {
    const unsigned GlRenderer = 0x1F01;
    if (what == GlRenderer && shimOn("ZP_SHIM_GL_RENDERER"))
        return reinterpret_cast<const unsigned char*>(std::getenv("ZP_SHIM_GL_RENDERER"));
    return realGetString(what);
}

}  // namespace

extern "C" Bool XQueryExtension(Display* display, const char* name, int* opcode, int* event, int* error) {
    using Query = Bool (*)(Display*, const char*, int*, int*, int*);
    static const auto real = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "XQueryExtension"));
    if (shimOn("ZP_SHIM_DRI3") && std::strcmp(name, "DRI3") == 0) {
        *opcode = *event = *error = 0;
        return True;
    }
    return real(display, name, opcode, event, error);
}

extern "C" void* SDL_GL_GetProcAddress(const char* proc) {
    using Lookup = void* (*)(const char*);
    static const auto real = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress"));
    void* found = real(proc);
    if (!found || std::strcmp(proc, "glGetString") != 0) return found;
    realGetString = reinterpret_cast<GetString>(found);
    return reinterpret_cast<void*>(namedGetString);
}
