// The frame loop's records that the match reads. The frame loop itself is
// not part of the fuzz build; the targets set these as a frame would.
#include "app/frame.h"

int keyHold[256];
int scene;
int frameCounter;
