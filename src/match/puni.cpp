#include "match/puni.h"

Puni puniList;

bool firePuni(int) { return false; }  // STUB
void initPuni(Puni*, int) {}  // STUB
void touchPunis(int) {}  // STUB
void updatePunis() {}  // STUB
void movePuni(Puni*) {}  // STUB
bool tickPuniFuse(Puni*) { return false; }  // STUB
void checkPuniChain(Puni*) {}  // STUB
void sortPunisByY() {}  // STUB
void clearPunis() {}  // STUB
void* allocateNode(unsigned long) { return nullptr; }  // STUB
