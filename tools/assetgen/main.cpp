// assetgen <run dir>: writes the game's images, sounds and music into
// <run dir>/img, <run dir>/sound and <run dir>/bgm, and a review sheet of
// every frame to <run dir>/contact_sheet.png. Same input, same bytes.
#include <cstdio>
#include <filesystem>

#include "assetgen.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: assetgen <run dir>\n");
        return 2;
    }
    const std::filesystem::path run = argv[1];
    std::error_code ec;
    for (const char* sub : {"img", "sound", "bgm"}) {
        std::filesystem::create_directories(run / sub, ec);
        if (ec) {
            std::fprintf(stderr, "assetgen: cannot create %s: %s\n", (run / sub).c_str(), ec.message().c_str());
            return 1;
        }
    }
    const std::string img = (run / "img").string() + "/";

    std::vector<Sheet> sheets;
    makeCharacterSheets(sheets);
    makePuniSheets(sheets);
    makeBlastSheets(sheets);
    makeItemSheets(sheets);

    bool ok = true;
    for (const Sheet& s : sheets) ok = writePng(img + s.name, s.pic) && ok;
    ok = writePng(img + "backGround.png", makePracticeBackground()) && ok;
    ok = writePng(img + "backGround2.png", makeVersusBackground()) && ok;
    ok = writePng(img + "icon.png", makeIcon(), true) && ok;
    ok = writePng((run / "contact_sheet.png").string(), makeContactSheet(sheets)) && ok;
    ok = makeSounds((run / "sound").string() + "/") && ok;
    ok = makeMusic((run / "bgm" / "bgm.ogg").string()) && ok;
    if (!ok) {
        std::fprintf(stderr, "assetgen: could not write every file into %s\n", run.c_str());
        return 1;
    }
    return 0;
}
