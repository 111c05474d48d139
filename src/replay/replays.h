// Replays: the header snapshots taken at a live match start, the replay
// files in 100 slots per mode, and the slot picker.
#pragma once

#include "state/profile.h"

struct PracticeReplayHeader {
    char name[NameSize];
    int power;
    int count;
    int speed;
    int puniSpeed;
    int puniStage;
    int fireInterval;
    int items[3];
};

struct VersusReplayHeader {
    char name[2][NameSize];
    int character[2];
    int puniKind[2];
    int items[2][3];
    unsigned char fullPower[2];
};

extern PracticeReplayHeader practiceReplayHeader;
extern VersusReplayHeader versusReplayHeader;

void snapshotPracticeSettings();
void snapshotVersusSettings();

int loadPracticeReplay(int slot);
void savePracticeReplay(int slot);
int loadVersusReplay(int slot);
void saveVersusReplay(int slot);

extern int slotColumn;
extern int slotRow;
extern int slotNumber;

void resetReplaySlots();
void updateReplaySlots();
void drawReplaySlots();
