// The players' match records, the versus tables and match set-up.
#pragma once

// Bit k of a replay byte and index k of actionHold; the move values also serve as facings and as
// ぷに directions.
enum Action {
    MoveRight = 0,
    MoveLeft = 1,
    MoveDown = 2,
    MoveUp = 3,
    Fire = 4,
    Item1 = 5,
    Item2 = 6,
    Item3 = 7,
};

// ItemNone marks an empty slot; the other values index itemEffects.
enum Item {
    ItemNone = 0,
    ItemRocket = 1,
    ItemInvisible = 2,
    ItemShoes = 3,
    ItemBrother = 4,
};

// posX and posY run 320 units to a cell; anim 0 to 3 stands in a facing, 4 to 7 runs and 8 is
// death.
struct Player {
    int cellX;
    int cellY;
    int posX;
    int posY;
    int moveSpeed;
    int facing;
    int speedLevel;
    int countLevel;
    int powerLevel;
    int speedMax;
    int countMax;
    int powerMax;
    int fireCooldown;
    int puniOut;
    int puniSpeed;
    int puniStage;
    int fireInterval;
    // 1 while alive, and 0 during the death animation.
    unsigned char alive;
    int puniKind;
    int items[3];
    int effect;
    int effectTimer;
    char name[16];
    int nameWidth;
    int anim;
    int animFrame;
    int character;
    unsigned char fullPower;
};

struct CharacterStats {
    int speed;
    int count;
    int power;
};

struct PuniKindRow {
    int puniSpeed;
    int puniStage;
    int fireInterval;
    int speedBonus;
    int countBonus;
    int powerBonus;
};

extern Player players[2];
extern int actionHold[2][8];
extern const CharacterStats characterStats[7];
extern const PuniKindRow puniKindTable[3];

void initPlayers();
