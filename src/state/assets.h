// Every image, sound, colour and font handle, made once at start-up.
#pragma once

enum SoundId {
    SoundShot0 = 0,
    SoundShot1,
    SoundShot2,
    SoundShot3,
    SoundShot4,
    SoundShot5,
    SoundShot6,
    SoundMiss = 7,
    SoundBomb = 8,
    SoundRocket = 9,
    SoundInvisibleStart = 10,
    SoundInvisibleEnd = 11,
    SoundShoes = 12,
    SoundBrother = 13,
    SoundBgm = 14,
    SoundCount = 15,
};

extern int imgBackground;
extern int imgBackground2;
extern int imgStand[36];
extern int imgRunRL[12];
extern int imgRunD[6];
extern int imgRunU[6];
extern int imgDeath[20];
extern int imgPuni[3 * 32];
extern int imgBomb1;
extern int imgBomb2[9];
extern int imgItem[4];
extern int imgRocketEffect[6];
extern int imgInvisibleEffect[8];
extern int imgShoesEffect[8];
extern int imgBrotherEffect[5];
extern int imgStatus[6];

extern int sounds[SoundCount];

extern int colorWhite;
extern int colorCyan;
extern int colorDark;
extern int fontName;
extern int fontLog;

void loadAssets();
void createColorsAndFonts();

// Stops a play of the sound that is still going on, then plays it from the start.
void restartSound(int sound);
