// The menu settings and key bindings, and the profile file that keeps them.
#pragma once

#include <cstdio>

#include "state/file_bytes.h"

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

// A profile that cannot be read gives the defaults; if it was there all the
// same (no read permission, not a regular file), saveProfile leaves it alone
// and says so on stderr.
void loadProfile();
void saveProfile();

int clampRange(int value, int low, int high);
int clampFireInterval(int value);  // 0..30, down to a multiple of 3
void endNameWithin(char* name, int size);  // a name without a NUL ends at its last byte

// The records as files hold them: the profile and the replay files share the
// practice record and the versus side record, in the order name, then (file
// order) speed, count, power for practice. A read keeps what a field held
// where the file ends, then brings every field within its range.
void readPracticeRecord(std::FILE* file, PracticeSettings* settings);
void readVersusSide(std::FILE* file, VersusSettings* settings, int side);

// Written from the settings or from a replay header, which has the same fields.
template <class Record>
void writePracticeRecord(ByteSink* sink, const Record& r) {
    writeField(sink, r.name, NameSize);
    writeField(sink, &r.speed, 4);
    writeField(sink, &r.count, 4);
    writeField(sink, &r.power, 4);
    writeField(sink, &r.puniSpeed, 4);
    writeField(sink, &r.puniStage, 4);
    writeField(sink, &r.fireInterval, 4);
    writeField(sink, r.items, 12);
}

template <class Record>
void writeVersusSide(ByteSink* sink, const Record& r, int side) {
    writeField(sink, r.name[side], NameSize);
    writeField(sink, &r.character[side], 4);
    writeField(sink, &r.puniKind[side], 4);
    writeField(sink, r.items[side], 12);
    writeField(sink, &r.fullPower[side], 1);
}
