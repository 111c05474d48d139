// The media layer the game calls: window, clock, keyboard, drawing, text,
// sound and the modal name entry. Two implementations exist: the SDL kit
// (the game) and the recording kit (unit tests). Text passed in is Shift-JIS.
#pragma once

// Draw target, blend modes and play types.
constexpr int TargetBackBuffer = -2;
constexpr int BlendNone = 0;
constexpr int BlendAlpha = 1;
constexpr int PlayBackground = 1;
constexpr int PlayLoop = 3;

// Key numbers (DirectInput numbering) that the game names itself.
constexpr int KeyEscape = 0x01;
constexpr int KeyEnter = 0x1C;
constexpr int KeyUp = 0xC8;
constexpr int KeyLeft = 0xCB;
constexpr int KeyRight = 0xCD;
constexpr int KeyDown = 0xD0;

// Kit start and end.
int SetLogFileOutputFlag(int flag);
int SetWindowIconResource(int resourceId);
int SetWindowCaption(const char* text);
int ChangeWindowMode(int windowed);
int InitializeLibrary();
int SelectDrawTarget(int target);
int ShutdownLibrary();

// Per frame.
int ProcessMessage();
int ClearScreenToBackColor();
int GetAllKeyStates(char* states256);
// Reads the clock and nothing more: it never waits.
int GetMillisecondCount(int unused);
int PresentScreen();
// The frame wait's two sleeps, neither holding the CPU: about ms
// milliseconds (it may end a little late), and until the clock's next
// millisecond has begun, for the last stretch that ends on the millisecond.
void WaitMilliseconds(int ms);
void WaitForNextMillisecond();

// Colours, images and fonts (made at start-up).
int MakeScreenColor(int red, int green, int blue);
int LoadGraphFromFile(const char* path, int reverse);
int LoadDivGraphFromFile(const char* path, int total, int across, int down, int width, int height,
                         int* table, int reverse);
int CreateFontToHandle(const char* face, int size, int thickness, int type, int charSet, int edgeSize,
                       int italic, int slot, int number);

// Drawing.
int DrawGraphAt(int x, int y, int image, int transparent);
int ChangeBlendMode(int mode, int param);
int DrawStringAt(int x, int y, const char* text, int colour, int edgeColour);
int DrawFormattedStringAt(int x, int y, int colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int DrawFormattedStringWithFont(int x, int y, int colour, int font, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int MeasureStringWidthWithFont(const char* text, int byteCount, int font, int vertical);
int DrawRectangle(int x1, int y1, int x2, int y2, int colour, int filled);

// Sound.
int LoadFileToSoundMem(const char* path, int buffers, int unused);
int StartSoundMem(int sound, int playType, int fromStart);
int HaltSoundMem(int sound);
int IsSoundMemPlaying(int sound);

// Blocking one-line entry of Shift-JIS text, at most byteLimit bytes plus NUL.
int InputStringModal(int x, int y, int byteLimit, char* buffer, int cancelAllowed);
