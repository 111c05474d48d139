"""Runs the real game under Xvfb and drives it with real key presses.

Each Game has its own temporary run tree (bin/ and data/, with img, sound and
bgm linked from the built run tree) and its own X display, chosen free by
Xvfb itself. Screenshots are read back as pixels and kept as PNG files for
review. Everything the Game started is ended when it closes, also on a
timeout or an interrupt.
"""
import ctypes
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import zlib

WINDOW_NAME = "ver 0.84"
WIDTH, HEIGHT = 640, 480
WHITE = (255, 255, 255)
CYAN = (0, 255, 255)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Picture:
    """One screenshot of the game's 640 x 480 client area."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def count(self, colour, x0, y0, x1, y1):
        """Pixels of exactly this colour in [x0, x1) x [y0, y1)."""
        n = 0
        for y in range(y0, y1):
            row = self.rgb[3 * (y * self.width + x0):3 * (y * self.width + x1)]
            n += sum(1 for i in range(0, len(row), 3) if tuple(row[i:i + 3]) == colour)
        return n

    def non_black(self, x0, y0, x1, y1, step=4):
        """Share of sampled pixels in the box that are not black."""
        seen = lit = 0
        for y in range(y0, y1, step):
            for x in range(x0, x1, step):
                seen += 1
                lit += self.at(x, y) != (0, 0, 0)
        return lit / seen

    def save_png(self, path):
        raw = b"".join(b"\0" + self.rgb[3 * y * self.width:3 * (y + 1) * self.width] for y in range(self.height))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
            f.write(chunk(b"IEND", b""))


def parse_xwd(data):
    """The pixels of an xwd dump of a 24-bit TrueColor window."""
    fields = struct.unpack(">25I", data[:100])
    header_size, version, fmt, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    ncolors = fields[19]
    check(version == 7 and fmt == 2 and bits_per_pixel == 32, "unexpected xwd format")
    check((red_mask, green_mask, blue_mask) == (0xFF0000, 0xFF00, 0xFF), "unexpected xwd colour masks")
    start = header_size + 12 * ncolors
    order = "<" if byte_order == 0 else ">"
    rgb = bytearray(3 * width * height)
    for y in range(height):
        row = struct.unpack_from(f"{order}{width}I", data, start + y * bytes_per_line)
        out = memoryview(rgb)[3 * y * width:3 * (y + 1) * width]
        out[0::3] = bytes((p >> 16) & 0xFF for p in row)
        out[1::3] = bytes((p >> 8) & 0xFF for p in row)
        out[2::3] = bytes(p & 0xFF for p in row)
    return Picture(width, height, bytes(rgb))


def make_run_tree(assets):
    """A fresh run tree: bin/ and data/, with the built img, sound and bgm linked."""
    root = tempfile.mkdtemp(prefix="zp_game_")
    os.mkdir(os.path.join(root, "bin"))
    os.mkdir(os.path.join(root, "data"))
    for folder in ("img", "sound", "bgm"):
        os.symlink(os.path.join(assets, folder), os.path.join(root, folder))
    return root


def start_xvfb():
    """An Xvfb on a display number it chooses itself: the server and its display name.

    It never resets, as a desktop's server: a bare Xvfb resets when its last
    client leaves, refusing a client that comes meanwhile and dropping held keys."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 30
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        piece = os.read(read_end, 16)
        if not piece:
            break
        number += piece
    os.close(read_end)
    if not number.strip().isdigit():
        server.kill()
        server.wait()
        raise Failure("Xvfb did not start")
    return server, ":" + number.strip().decode()


def run_without_display(game, assets, timeout, x_display=None):
    """Runs the game with no X or Wayland display, no runtime folder and no
    video driver asked for, as from cron or a bare root shell; or with DISPLAY
    naming x_display, where no server is.

    Returns its exit code, its stderr and the files left in data/.
    """
    root = make_run_tree(assets)
    try:
        gone = ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER")
        env = {k: v for k, v in os.environ.items() if k not in gone}
        env.update(SDL_AUDIODRIVER="dummy")
        if x_display:
            env.update(DISPLAY=x_display)
        try:
            result = subprocess.run([game], cwd=os.path.join(root, "bin"), env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the game did not end within {timeout} s without a display")
        return result.returncode, result.stderr, sorted(os.listdir(os.path.join(root, "data")))
    finally:
        shutil.rmtree(root, ignore_errors=True)


class Game:
    def __init__(self, game, assets, shots, close_tool, env_extra=None, profile=None, before_start=None,
                 dead_stderr=False):
        """before_start(game), if given, runs on the display before the program starts.
        With dead_stderr the game's stderr is a pipe whose reader has gone, as a
        launcher's may be."""
        self.close_tool = close_tool
        self.shots = shots
        self.shot_number = 0
        self.xvfb = self.proc = None
        self.root = make_run_tree(assets)
        if profile is not None:
            with open(self.data("player.dat"), "wb") as f:
                f.write(profile)
        shutil.rmtree(shots, ignore_errors=True)  # only this run's pictures
        os.makedirs(shots)
        try:
            self._start_display()
            if before_start:
                before_start(self)
            self.env = dict(os.environ, DISPLAY=self.display, SDL_AUDIODRIVER="dummy")
            self.env.update(env_extra or {})
            self.log = open(os.path.join(shots, "game.log"), "wb")
            stderr = subprocess.STDOUT
            if dead_stderr:
                reader, stderr = os.pipe()
                os.close(reader)
            try:
                self.proc = subprocess.Popen([game], cwd=os.path.join(self.root, "bin"), env=self.env,
                                             stdout=self.log, stderr=stderr)
            finally:
                if dead_stderr:
                    os.close(stderr)
            self.window = self.xdo("search", "--sync", "--onlyvisible", "--name", WINDOW_NAME,
                                   timeout=60).split()[0]
            self.xdo("windowfocus", "--sync", self.window)
        except BaseException:
            self.close()
            raise

    def _start_display(self):
        self.xvfb, self.display = start_xvfb()

    def data(self, name):
        return os.path.join(self.root, "data", name)

    def read_data(self, name):
        with open(self.data(name), "rb") as f:
            return f.read()

    def xdo(self, *args, timeout=20):
        env = dict(os.environ, DISPLAY=self.display)
        result = subprocess.run(["xdotool", *args], env=env, capture_output=True, timeout=timeout)
        check(result.returncode == 0, f"xdotool {' '.join(args)}: {result.stderr.decode(errors='replace')}")
        return result.stdout.decode()

    # ---- keys ----
    # The game counts frames a key is held, so every press lasts several frames.
    def press(self, *keys, hold=0.12, after=0.15):
        for key in keys:
            self.xdo("keydown", key)
            time.sleep(hold)
            self.xdo("keyup", key)
            time.sleep(after)

    def hold(self, keys, seconds, after=0.15):
        """Holds several keys together."""
        self.xdo("keydown", *keys)
        time.sleep(seconds)
        self.xdo("keyup", *keys)
        time.sleep(after)

    def x11(self):
        """Our own X connection, held until close(): when its last client leaves,
        the X server resets, and with it any setting made here and the keys held down."""
        if not getattr(self, "x11_client", None):
            x11 = ctypes.CDLL("libX11.so.6")
            x11.XOpenDisplay.restype = ctypes.c_void_p
            x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
            for name in ("XAutoRepeatOff", "XFlush", "XCloseDisplay"):
                getattr(x11, name).argtypes = [ctypes.c_void_p]
            x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
            x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
            x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                             ctypes.POINTER(ctypes.c_int)]
            x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
            x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                                ctypes.POINTER(ctypes.c_int)]
            x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
            x11.XFree.argtypes = [ctypes.c_void_p]
            display = x11.XOpenDisplay(self.display.encode())
            check(display, f"cannot open display {self.display}")
            self.x11_client = (x11, display)
        return self.x11_client

    def autorepeat_off(self):
        """A held key then sends one press and no repeats: only its being down can tell it is held."""
        x11, display = self.x11()
        x11.XAutoRepeatOff(display)
        x11.XFlush(display)

    def bind_characters(self, text):
        """Gives each character that no key types a spare key of its own, for good.

        Otherwise xdotool binds a spare key just for the one press and unbinds it
        at once; a game busy at that moment looks the key up after the unbinding
        and the character is lost.
        """
        x11, display = self.x11()
        low, high = ctypes.c_int(), ctypes.c_int()
        x11.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
        per = ctypes.c_int()
        count = high.value - low.value + 1
        table = x11.XGetKeyboardMapping(display, low.value, count, ctypes.byref(per))
        spare = [low.value + k for k in range(count)
                 if not any(table[k * per.value + j] for j in range(per.value))]
        x11.XFree(table)
        for ch in dict.fromkeys(c for c in text if ord(c) > 0x7e):
            keysym = ctypes.c_ulong(0x1000000 + ord(ch))
            if x11.XKeysymToKeycode(display, keysym) == 0:
                check(spare, "no spare key to bind " + ch)
                x11.XChangeKeyboardMapping(display, spare.pop(), 1, ctypes.byref(keysym), 1)
        x11.XSync(display, 0)

    def type_text(self, text):
        self.bind_characters(text)
        self.xdo("type", "--delay", "80", text)
        time.sleep(0.2)

    # ---- the picture ----
    def picture(self, label=None):
        env = dict(os.environ, DISPLAY=self.display)
        dump = subprocess.run(["xwd", "-id", self.window, "-silent"], env=env, capture_output=True, timeout=20)
        check(dump.returncode == 0, "xwd failed: " + dump.stderr.decode(errors="replace"))
        pic = parse_xwd(dump.stdout)
        check((pic.width, pic.height) == (WIDTH, HEIGHT), f"window is {pic.width} x {pic.height}")
        if label:
            self.shot_number += 1
            pic.save_png(os.path.join(self.shots, f"{self.shot_number:02d}_{label}.png"))
        return pic

    def wait_for(self, what, predicate, timeout=20, label=None):
        """Takes screenshots until the predicate holds; the last one is kept."""
        deadline = time.monotonic() + timeout
        while True:
            pic = self.picture()
            if predicate(pic):
                if label:
                    self.shot_number += 1
                    pic.save_png(os.path.join(self.shots, f"{self.shot_number:02d}_{label}.png"))
                return pic
            check(self.proc.poll() is None, f"the game ended (exit {self.proc.returncode}) waiting for {what}")
            if time.monotonic() > deadline:
                self.shot_number += 1
                pic.save_png(os.path.join(self.shots, f"{self.shot_number:02d}_timeout.png"))
                raise Failure(f"timed out waiting for {what}")
            time.sleep(0.1)

    def focus_away(self):
        """Gives the keyboard focus to the root window, as clicking elsewhere would."""
        env = dict(os.environ, DISPLAY=self.display)
        info = subprocess.run(["xwininfo", "-root"], env=env, capture_output=True, text=True, timeout=20).stdout
        self.xdo("windowfocus", info.split("Window id: ")[1].split()[0])

    def cpu_seconds(self):
        fields = open(f"/proc/{self.proc.pid}/stat").read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    # ---- ending ----
    def close_window(self):
        env = dict(os.environ, DISPLAY=self.display)
        result = subprocess.run([self.close_tool, self.window], env=env, capture_output=True, timeout=20)
        check(result.returncode == 0, "close_window failed: " + result.stderr.decode(errors="replace"))

    def terminate(self):
        self.proc.send_signal(signal.SIGTERM)

    def hang_up(self):
        """What closing the terminal sends."""
        self.proc.send_signal(signal.SIGHUP)

    def wait_exit(self, timeout=30):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the game did not end within {timeout} s")

    def close(self):
        if getattr(self, "x11_client", None):
            x11, display = self.x11_client
            x11.XCloseDisplay(display)
            self.x11_client = None
        for proc in (self.proc, self.xvfb):
            if proc is not None and proc.poll() is None:
                proc.kill()
                proc.wait()
        if getattr(self, "log", None):
            self.log.close()
        shutil.rmtree(self.root, ignore_errors=True)


# ---- what the screens show ----

def title_present(pic):
    """Cyan text where every screen's title stands, at (22, 5)."""
    return pic.count(CYAN, 22, 5, 400, 22) > 30


def arrow_at(pic, y, x=5):
    """The cyan cursor arrow, 17 px left of a row, at that row's y."""
    return pic.count(CYAN, x, y, x + 16, y + 16) > 5


def white_row(pic, x, y, width=80):
    return pic.count(WHITE, x, y, x + width, y + 16) > 20


def in_match(pic):
    """The match screen: the field background covers the picture."""
    return pic.non_black(32, 33, 608, 417) > 0.6


def blast_visible(pic):
    """Orange of a blast's markers and flames over a good part of the field."""
    lit = 0
    for y in range(33, 417, 2):
        row = pic.rgb[3 * (y * pic.width + 32):3 * (y * pic.width + 608)]
        for i in range(0, len(row), 6):
            r, g, b = row[i], row[i + 1], row[i + 2]
            lit += r >= 200 and 60 <= g <= 230 and b <= 90
    return lit > 150


def slot_box(pic, slot):
    """The picker's cyan box around a slot: its left and right edges."""
    column, row = slot % 10, slot // 10
    left, top = column * 62 + 8, row * 20 + 28
    middle = top + 10
    return pic.at(left, middle) == CYAN and pic.at(left + 61, middle) == CYAN and pic.at(left + 30, top) == CYAN
