/*
 * Defines the global image, sound, colour and font handles and fills them. loadAssets loads each
 * image or sprite sheet and each sound from relative paths. createColorsAndFonts makes the colours
 * and two fonts and needs the kit started, or the font handles come back as -1. restartSound
 * restarts a sound from its beginning.
 */
#include "state/assets.h"

#include "platform/kit.h"

int imgBackground;
int imgBackground2;
int imgStand[36];
int imgRunRL[12];
int imgRunD[6];
int imgRunU[6];
int imgDeath[20];
int imgPuni[3 * 32];
int imgBomb1;
int imgBomb2[9];
int imgItem[4];
int imgRocketEffect[6];
int imgInvisibleEffect[8];
int imgShoesEffect[8];
int imgBrotherEffect[5];
int imgStatus[6];

int sounds[SoundCount];

int colorWhite;
int colorCyan;
int colorDark;
int fontName;
int fontLog;

// Cuts the image into across times down tiles of width by height into table, which must hold that
// many handles.
static void loadSheet(const char* path, int across, int down, int width, int height, int* table) {
    LoadDivGraphFromFile(path, across * down, across, down, width, height, table, 0);
}

void loadAssets() {
    imgBackground = LoadGraphFromFile("../img/backGround.png", 0);
    imgBackground2 = LoadGraphFromFile("../img/backGround2.png", 0);
    // 9 across by 4 down gives 36 frames, the size of imgStand; each sheet below matches its array
    // the same way.
    loadSheet("../img/character0Stand.png", 9, 4, 36, 50, imgStand);
    loadSheet("../img/character0RunRL.png", 6, 2, 46, 53, imgRunRL);
    loadSheet("../img/character0RunD.png", 6, 1, 38, 49, imgRunD);
    loadSheet("../img/character0RunU.png", 6, 1, 38, 59, imgRunU);
    loadSheet("../img/character0Death.png", 5, 4, 80, 83, imgDeath);
    loadSheet("../img/puni0.png", 8, 4, 40, 40, imgPuni);
    // The three sheets of 32 frames fill imgPuni at offsets 0, 32 and 64, so kind k, frame f sits
    // at index k * 32 + f.
    loadSheet("../img/puni1.png", 8, 4, 40, 40, imgPuni + 32);
    loadSheet("../img/puni2.png", 8, 4, 40, 40, imgPuni + 64);
    imgBomb1 = LoadGraphFromFile("../img/bomb1.png", 0);
    loadSheet("../img/bomb2.png", 9, 1, 70, 78, imgBomb2);
    loadSheet("../img/zpItem.png", 4, 1, 32, 32, imgItem);
    loadSheet("../img/zpRocketEffect.png", 6, 1, 73, 47, imgRocketEffect);
    loadSheet("../img/zpInvisibleEffect.png", 8, 1, 86, 86, imgInvisibleEffect);
    loadSheet("../img/zpShoesEffect.png", 8, 1, 129, 115, imgShoesEffect);
    loadSheet("../img/zpBrotherEffect.png", 5, 1, 145, 52, imgBrotherEffect);
    loadSheet("../img/status.png", 3, 2, 7, 7, imgStatus);

    sounds[SoundMiss] = LoadFileToSoundMem("../sound/miss.wav", 3, -1);
    sounds[SoundShot0] = LoadFileToSoundMem("../sound/characterShot0.wav", 3, -1);
    sounds[SoundShot1] = LoadFileToSoundMem("../sound/characterShot1.wav", 3, -1);
    sounds[SoundShot2] = LoadFileToSoundMem("../sound/characterShot2.wav", 3, -1);
    sounds[SoundShot3] = LoadFileToSoundMem("../sound/characterShot3.wav", 3, -1);
    sounds[SoundShot4] = LoadFileToSoundMem("../sound/characterShot4.wav", 3, -1);
    sounds[SoundShot5] = LoadFileToSoundMem("../sound/characterShot5.wav", 3, -1);
    sounds[SoundShot6] = LoadFileToSoundMem("../sound/characterShot6.wav", 3, -1);
    sounds[SoundBomb] = LoadFileToSoundMem("../sound/bomb.wav", 3, -1);
    sounds[SoundRocket] = LoadFileToSoundMem("../sound/zpItemRocket.wav", 3, -1);
    sounds[SoundInvisibleStart] = LoadFileToSoundMem("../sound/zpItemInvisibleStart.wav", 3, -1);
    sounds[SoundInvisibleEnd] = LoadFileToSoundMem("../sound/zpItemInvisibleEnd.wav", 3, -1);
    sounds[SoundShoes] = LoadFileToSoundMem("../sound/zpItemShoes.wav", 3, -1);
    sounds[SoundBrother] = LoadFileToSoundMem("../sound/zpItemBrother.wav", 3, -1);
    sounds[SoundBgm] = LoadFileToSoundMem("../bgm/bgm.ogg", 3, -1);
}

void createColorsAndFonts() {
    colorWhite = MakeScreenColor(255, 255, 255);
    colorCyan = MakeScreenColor(0, 255, 255);
    colorDark = MakeScreenColor(8, 8, 8);
    // Type 1 sets bit 0, so fontName is edged; fontLog uses type 0 and is plain. Both are size 12,
    // and the other arguments are ignored.
    fontName = CreateFontToHandle(nullptr, 12, 3, 1, -1, -1, 0, -1, -1);
    fontLog = CreateFontToHandle(nullptr, 12, 1, 0, -1, -1, 0, -1, -1);
}

void restartSound(int sound) {
    // Halting only on a reply of 1 skips the halt when the sound is idle or the query failed.
    if (IsSoundMemPlaying(sound) == 1) HaltSoundMem(sound);
    StartSoundMem(sound, PlayBackground, 1);
}
