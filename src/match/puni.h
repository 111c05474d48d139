// The ぷに: firing, motion, fuses, chains and the list sorted by depth.
#pragma once

struct Puni {
    int frontCellX;
    int frontCellY;
    int cellX;
    int cellY;
    int posX;
    int posY;
    int speed;
    int fuse;
    int facing;
    int direction;
    Puni* prev;
    Puni* next;
    int range;
    int owner;
};

extern Puni puniList;  // the sentinel: next is the head, prev the tail

bool firePuni(int row);
void initPuni(Puni* puni, int row);
void touchPunis(int row);
void updatePunis();
void movePuni(Puni* puni);
// Returns true when the ぷに exploded and its node was freed.
bool tickPuniFuse(Puni* puni);
void checkPuniChain(Puni* puni);
void sortPunisByY();
void clearPunis();

// Node allocation that ends the process with exit code 1 when memory runs out.
void* allocateNode(unsigned long size);
