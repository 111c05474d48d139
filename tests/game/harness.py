"""Runs the real game under Xvfb and drives it with real key presses.

Each Game has its own temporary run tree (bin/ and data/, with img, sound and
bgm linked from the built run tree) and its own X display, chosen free by
Xvfb itself. Keys, screenshots and the frames the game draws all go through
the harness's one X connection, so that no process is started per key or
picture. Screenshots are kept as PNG files for review. Everything the Game
started is ended when it closes, also on a timeout or an interrupt.
"""
import ctypes
import os
import select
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

    def count(self, colours, x0, y0, x1, y1):
        """Pixels in [x0, x1) x [y0, y1) of exactly this colour, or of any of a set of colours."""
        wanted = colours if isinstance(colours, (set, frozenset)) else {colours}
        n = 0
        for y in range(y0, y1):
            row = self.rgb[3 * (y * self.width + x0):3 * (y * self.width + x1)]
            n += sum(1 for i in range(0, len(row), 3) if tuple(row[i:i + 3]) in wanted)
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


# ---- the harness's own X connection ----

class XErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p), ("resourceid", ctypes.c_ulong),
                ("serial", ctypes.c_ulong), ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


x_errors = []


@ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(XErrorEvent))
def note_x_error(_display, event):
    """Xlib's own handler would end the harness on the first error."""
    x_errors.append((event.contents.error_code, event.contents.request_code))
    return 0


def x_libraries():
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    xdamage = ctypes.CDLL("libXdamage.so.1")
    dpy, ulong, c_int = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
    signatures = [
        (x11.XOpenDisplay, dpy, [ctypes.c_char_p]),
        (x11.XCloseDisplay, c_int, [dpy]),
        (x11.XFlush, c_int, [dpy]),
        (x11.XSync, c_int, [dpy, c_int]),
        (x11.XAutoRepeatOff, c_int, [dpy]),
        (x11.XStringToKeysym, ulong, [ctypes.c_char_p]),
        (x11.XKeysymToKeycode, ctypes.c_ubyte, [dpy, ulong]),
        (x11.XDisplayKeycodes, c_int, [dpy, ctypes.POINTER(c_int), ctypes.POINTER(c_int)]),
        (x11.XGetKeyboardMapping, ctypes.POINTER(ulong), [dpy, ctypes.c_ubyte, c_int, ctypes.POINTER(c_int)]),
        (x11.XChangeKeyboardMapping, c_int, [dpy, c_int, c_int, ctypes.POINTER(ulong), c_int]),
        (x11.XFree, c_int, [ctypes.c_void_p]),
        (x11.XDefaultRootWindow, ulong, [dpy]),
        (x11.XSetInputFocus, c_int, [dpy, ulong, c_int, ulong]),
        (x11.XGetImage, ctypes.POINTER(XImage), [dpy, ulong, c_int, c_int, ctypes.c_uint, ctypes.c_uint, ulong,
                                                  c_int]),
        (x11.XPending, c_int, [dpy]),
        (x11.XNextEvent, c_int, [dpy, ctypes.c_void_p]),
        (x11.XConnectionNumber, c_int, [dpy]),
        (x11.XNextRequest, ulong, [dpy]),
        (xtst.XTestFakeKeyEvent, c_int, [dpy, ctypes.c_uint, c_int, ulong]),
        (xdamage.XDamageQueryExtension, c_int, [dpy, ctypes.POINTER(c_int), ctypes.POINTER(c_int)]),
        (xdamage.XDamageCreate, ulong, [dpy, ulong, c_int]),
        (xdamage.XDamageSubtract, None, [dpy, ulong, ulong, ulong]),
    ]
    for function, result, arguments in signatures:
        function.restype, function.argtypes = result, arguments
    x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
    x11.XSetErrorHandler(ctypes.cast(note_x_error, ctypes.c_void_p))
    return x11, xtst, xdamage


class XConnection:
    """The harness's one connection to the X server: keys through XTest,
    pictures through XGetImage, the focus and the keyboard map. No process is
    started per key or picture, so none can be late between a press and its
    release. Held until the game closes: settings made here last that long."""

    def __init__(self, name):
        self.x11, self.xtst, self.xdamage = x_libraries()
        self.display = self.x11.XOpenDisplay(name.encode())
        check(self.display, f"cannot open display {name}")
        self.damage = None

    # ---- frames the game presents ----
    def watch(self, window):
        """Notes each time the window is drawn to, from now on."""
        base, _ = ctypes.c_int(), ctypes.c_int()
        check(self.xdamage.XDamageQueryExtension(self.display, ctypes.byref(base), ctypes.byref(_)),
              "the X server has no DAMAGE extension")
        self.damage_notify = base.value  # XDamageNotify is the extension's first event
        self.damage = self.xdamage.XDamageCreate(self.display, window, 3)  # XDamageReportNonEmpty
        self.sync("watching the window")

    def drawn_since(self, serial):
        """Reads the events that have come; whether one says the window was
        drawn to after the server had taken our request of that serial."""
        drawn = False
        event = ctypes.create_string_buffer(192)  # sizeof(XEvent)
        while self.x11.XPending(self.display):
            self.x11.XNextEvent(self.display, event)
            kind, event_serial = ctypes.c_int.from_buffer(event).value, ctypes.c_ulong.from_buffer(event, 8).value
            drawn |= kind == self.damage_notify and event_serial >= serial
        return drawn

    def forget_drawing(self):
        """Empties the window's damage: the next drawing is reported anew.
        Returns the request's serial, which any later report carries."""
        serial = self.x11.XNextRequest(self.display)
        self.xdamage.XDamageSubtract(self.display, self.damage, 0, 0)
        self.flush()
        return serial

    def wait_drawn(self, times, running, timeout):
        """Waits until the window has been drawn to that many separate times
        after every request sent so far, or until running() turns false."""
        since = self.forget_drawing()
        deadline = time.monotonic() + timeout
        while times > 0 and running():
            check(time.monotonic() < deadline, f"the game drew nothing for {timeout} s")
            if self.drawn_since(since):
                times -= 1
                since = self.forget_drawing()
            else:
                select.select([self.x11.XConnectionNumber(self.display)], [], [], 0.05)

    def close(self):
        self.x11.XCloseDisplay(self.display)

    def flush(self):
        self.x11.XFlush(self.display)

    def sync(self, doing="talking to the X server"):
        del x_errors[:]
        self.x11.XSync(self.display, 0)
        check(not x_errors, f"X error {x_errors} {doing}")

    def keycode(self, name):
        code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))
        check(code, f"no key types {name}")
        return code

    def fake_key(self, code, down, delay_ms=0):
        """Queues a key event; the X server waits delay_ms before it acts on it."""
        self.xtst.XTestFakeKeyEvent(self.display, code, 1 if down else 0, delay_ms)

    def keysyms(self):
        """The keyboard map: the first key code, and the keysyms of each key code from it on."""
        low, high = ctypes.c_int(), ctypes.c_int()
        self.x11.XDisplayKeycodes(self.display, ctypes.byref(low), ctypes.byref(high))
        per = ctypes.c_int()
        count = high.value - low.value + 1
        table = self.x11.XGetKeyboardMapping(self.display, low.value, count, ctypes.byref(per))
        rows = [table[k * per.value:(k + 1) * per.value] for k in range(count)]
        self.x11.XFree(table)
        return low.value, rows

    def bind_characters(self, text):
        """Gives each character that no key types a spare key of its own, for
        good, before anything is typed: a game busy at the moment of a
        rebinding looks the key up after it."""
        low, rows = self.keysyms()
        spare = [low + k for k, row in enumerate(rows) if not any(row)]
        for ch in dict.fromkeys(c for c in text if ord(c) > 0x7e):
            keysym = ctypes.c_ulong(0x1000000 + ord(ch))
            if self.x11.XKeysymToKeycode(self.display, keysym) == 0:
                check(spare, "no spare key to bind " + ch)
                self.x11.XChangeKeyboardMapping(self.display, spare.pop(), 1, ctypes.byref(keysym), 1)
        self.sync("binding keys")

    def key_of_character(self, ch, keymap):
        """The key code that types the character, and whether it needs Shift,
        in the keyboard map that keysyms() read."""
        keysym = ord(ch) if ord(ch) <= 0x7e else 0x1000000 + ord(ch)
        code = self.x11.XKeysymToKeycode(self.display, keysym)
        check(code, f"no key types {ch!r}")
        low, rows = keymap
        levels = list(rows[code - low][:2])
        check(keysym in levels, f"{ch!r} is not on the first two levels of its key")
        return code, levels.index(keysym) == 1

    def autorepeat_off(self):
        self.x11.XAutoRepeatOff(self.display)
        self.sync("turning key repeat off")

    def root(self):
        return self.x11.XDefaultRootWindow(self.display)

    def focus(self, window):
        self.x11.XSetInputFocus(self.display, window, 2, 0)  # RevertToParent, CurrentTime
        self.sync("setting the focus")

    def picture(self, window):
        """The window's 640 x 480 picture, read over this connection."""
        del x_errors[:]
        image = self.x11.XGetImage(self.display, window, 0, 0, WIDTH, HEIGHT, 0xFFFFFFFF, 2)  # ZPixmap
        check(image, f"the game window could not be read (X error {x_errors})")
        im = image.contents
        try:
            check(im.bits_per_pixel == 32 and (im.red_mask, im.green_mask, im.blue_mask) == (0xFF0000, 0xFF00, 0xFF),
                  "unexpected pixel format")
            stride, msb_first = im.bytes_per_line, im.byte_order == 1
            raw = ctypes.string_at(im.data, stride * HEIGHT)
        finally:
            im.destroy_image(ctypes.cast(image, ctypes.c_void_p))
        # Each pixel is one 32-bit word, blue in its low byte.
        r, g, b = (1, 2, 3) if msb_first else (2, 1, 0)
        rows = b"".join(raw[y * stride:y * stride + 4 * WIDTH] for y in range(HEIGHT))
        rgb = bytearray(3 * WIDTH * HEIGHT)
        rgb[0::3], rgb[1::3], rgb[2::3] = rows[r::4], rows[g::4], rows[b::4]
        return Picture(WIDTH, HEIGHT, bytes(rgb))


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
        self.xvfb = self.proc = self.x = None
        self.root = make_run_tree(assets)
        if profile is not None:
            with open(self.data("player.dat"), "wb") as f:
                f.write(profile)
        shutil.rmtree(shots, ignore_errors=True)  # only this run's pictures
        os.makedirs(shots)
        try:
            self._start_display()
            self.x = XConnection(self.display)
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
            self.window = int(self.xdo("search", "--sync", "--onlyvisible", "--name", WINDOW_NAME,
                                       timeout=60).split()[0])
            self.x.focus(self.window)
            self.x.watch(self.window)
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
    def send_key(self, key, down, delay_ms=0):
        """Queues one key event on our connection; nothing reaches the server
        before the next flush or sync."""
        self.x.fake_key(self.x.keycode(key), down, delay_ms)

    def running(self):
        return self.proc.poll() is None

    def press(self, *keys):
        """Taps each key: its press and its release reach the server together,
        so however late the harness runs, the game sees the key go down once
        (a key that went down and up between two frames is down for one frame)
        and never long enough to repeat in a menu. Each tap waits for three
        frames drawn after it: the first may have begun before it, the second
        takes it, the third reads the key up again, so that the same key can
        be pressed anew and count as a new press."""
        for key in keys:
            self.send_key(key, True)
            self.send_key(key, False)
            self.x.wait_drawn(3, self.running, timeout=20)

    def hold(self, keys, seconds):
        """Holds several keys together for that long by the X server's clock,
        which times the release; returns once they are up."""
        for key in keys:
            self.send_key(key, True)
        for n, key in enumerate(keys):
            self.send_key(key, False, round(seconds * 1000) if n == 0 else 0)
        self.x.sync()

    def key_down(self, key):
        self.send_key(key, True)
        self.x.sync()

    def key_up(self, key):
        self.send_key(key, False)
        self.x.sync()

    def step(self, key, what, predicate, label=None):
        """Taps a key and waits until the screen shows what it did."""
        self.press(key)
        return self.wait_for(what, predicate, label=label)

    def open_name_entry(self):
        """Holds Enter on a name row until the name entry shows: the row
        empties the name in Enter's first frame and opens the entry in its second."""
        self.key_down("Return")
        try:
            self.wait_for("the name entry", name_entry_open)
        finally:
            self.key_up("Return")

    def autorepeat_off(self):
        """A held key then sends one press and no repeats: only its being down can tell it is held."""
        self.x.autorepeat_off()

    def type_text(self, text):
        """Types the text in one go, each character a tap of its key (with
        Shift where the character needs it)."""
        self.x.bind_characters(text)
        keymap = self.x.keysyms()
        for ch in text:
            code, shifted = self.x.key_of_character(ch, keymap)
            if shifted:
                self.send_key("Shift_L", True)
            self.x.fake_key(code, True)
            self.x.fake_key(code, False)
            if shifted:
                self.send_key("Shift_L", False)
        self.x.flush()

    # ---- the picture ----
    def keep(self, pic, label):
        self.shot_number += 1
        pic.save_png(os.path.join(self.shots, f"{self.shot_number:02d}_{label}.png"))

    def picture(self, label=None):
        pic = self.x.picture(self.window)
        if label:
            self.keep(pic, label)
        return pic

    def wait_for(self, what, predicate, timeout=20, label=None):
        """Takes screenshots until the predicate holds; the last one is kept."""
        deadline = time.monotonic() + timeout
        while True:
            pic = self.picture()
            if predicate(pic):
                if label:
                    self.keep(pic, label)
                return pic
            check(self.proc.poll() is None, f"the game ended (exit {self.proc.returncode}) waiting for {what}")
            if time.monotonic() > deadline:
                self.keep(pic, "timeout")
                raise Failure(f"timed out waiting for {what}")
            time.sleep(0.1)

    def wait_until_still(self, seconds, label=None):
        """Takes screenshots until the picture has stayed the same for that long."""
        since = {"pic": None, "at": 0.0}

        def still(pic):
            now = time.monotonic()
            if since["pic"] is None or pic.rgb != since["pic"].rgb:
                since["pic"], since["at"] = pic, now
            return now - since["at"] >= seconds

        return self.wait_for(f"the picture to stand still for {seconds} s", still, label=label)

    def focus_away(self):
        """Gives the keyboard focus to the root window, as clicking elsewhere would."""
        self.x.focus(self.x.root())

    def cpu_seconds(self):
        fields = open(f"/proc/{self.proc.pid}/stat").read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    # ---- ending ----
    def close_window(self):
        env = dict(os.environ, DISPLAY=self.display)
        result = subprocess.run([self.close_tool, str(self.window)], env=env, capture_output=True, timeout=20)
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
        if getattr(self, "x", None):
            self.x.close()
            self.x = None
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


def name_entry_open(pic):
    """The name entry's dark field over the name row."""
    return pic.count((24, 24, 40), 90, 30, 230, 56) > 200


def hit_logged(pic):
    """Dark text in the practice hit log's first line."""
    return pic.count((8, 8, 8), 32, 427, 300, 442) > 20


# Colours of every ぷに frame, of every kind, that no other picture of the
# game uses: its fuse and its eyes.
PUNI_MARKS = {(170, 140, 110), (120, 94, 70), (84, 62, 46), (56, 40, 30), (30, 24, 44)}

