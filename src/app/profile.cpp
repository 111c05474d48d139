/*
 * Defines the global practice and versus settings and the three key binding sets that the menus,
 * key capture and match code share.
 */
#include "app/profile.h"

PracticeSettings practiceSettings;
VersusSettings versusSettings;
KeyBindingSet keyBindPractice;
KeyBindingSet keyBindVersus1P;
KeyBindingSet keyBindVersus2P;

void loadProfile() {}  // STUB
void saveProfile() {}  // STUB
int clampRange(int value, int, int) { return value; }  // STUB
int clampFireInterval(int value) { return value; }  // STUB
void endNameWithin(char*, int) {}  // STUB
