// The menu settings and key bindings, and the profile file that keeps them.
#pragma once

constexpr int NameSize = 13;  // 12 bytes of Shift-JIS text and a NUL

struct PracticeSettings {
    char name[NameSize];
    int power;
    int count;
    int speed;
    int puniSpeed;
    int puniStage;
    int fireInterval;
    int items[3];
    int cursor;
};

struct VersusSettings {
    char name[2][NameSize];
    int character[2];
    int puniKind[2];
    int items[2][3];
    unsigned char fullPower[2];
    int cursor;
};

struct KeyBindingSet {
    int key[8];
};

extern PracticeSettings practiceSettings;
extern VersusSettings versusSettings;
extern KeyBindingSet keyBindPractice;
extern KeyBindingSet keyBindVersus1P;
extern KeyBindingSet keyBindVersus2P;

void loadProfile();
void saveProfile();

// Ranges of the settings, shared by the profile and the replay loaders.
int clampRange(int value, int low, int high);
int clampFireInterval(int value);  // 0..30, down to a multiple of 3
void endNameWithin(char* name, int size);  // a name without a NUL ends at its last byte
// Brings every field read from a file within its range and ends the names.
void clampPracticeSettings(PracticeSettings* settings);
void clampVersusSide(VersusSettings* settings, int side);
