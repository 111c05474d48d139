/*
 * Copies the live practice and versus settings into the two replay headers that the save functions
 * write. Names are copied only through their NUL, and every other field is copied as is.
 */
#include "replay/replays.h"

PracticeReplayHeader practiceReplayHeader;
VersusReplayHeader versusReplayHeader;

// Up to and with the NUL: the bytes after it keep what earlier names left.
static void copyName(char* to, const char* from) {
    // Without a NUL, all NameSize bytes are copied and the loop ends at the limit.
    for (int i = 0; i < NameSize; i++) {
        to[i] = from[i];
        if (from[i] == 0) return;
    }
}

void snapshotPracticeSettings() {
    const PracticeSettings* s = &practiceSettings;
    PracticeReplayHeader* h = &practiceReplayHeader;
    copyName(h->name, s->name);
    h->power = s->power;
    h->count = s->count;
    h->speed = s->speed;
    h->puniSpeed = s->puniSpeed;
    h->puniStage = s->puniStage;
    h->fireInterval = s->fireInterval;
    for (int i = 0; i < 3; i++) h->items[i] = s->items[i];
}

void snapshotVersusSettings() {
    const VersusSettings* s = &versusSettings;
    VersusReplayHeader* h = &versusReplayHeader;
    for (int side = 0; side < 2; side++) {
        copyName(h->name[side], s->name[side]);
        h->character[side] = s->character[side];
        h->puniKind[side] = s->puniKind[side];
        for (int i = 0; i < 3; i++) h->items[side][i] = s->items[side][i];
        h->fullPower[side] = s->fullPower[side];
    }
}
