#!/usr/bin/env python3
"""Whole-game scenarios: the real program under Xvfb, driven by key presses.

  scenarios.py --game <run>/bin/zoropuni --assets <run> --shots <dir>
               --close-tool <close_window> <scenario>

Each scenario starts the game in a fresh run tree on its own display, checks
the screen and the files it leaves, and ends everything it started.
Screenshots go to <dir>/<scenario>/.
"""
import argparse
import os
import signal
import struct
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
from harness import (CYAN, PUNI_MARKS, WHITE, Failure, Game, arrow_at, blast_visible, check, hit_logged, in_match,
                     name_entry_open, run_without_display, slot_box, title_present, white_row)

# Key numbers the profile stores.
KEY_X = 0x2D

DEFAULT_KEYS = [(0xCD, 0xCB, 0xD0, 0xC8, 0x39, 0x1E, 0x1F, 0x20),
                (0x23, 0x21, 0x22, 0x14, 0x2E, 0x1E, 0x1F, 0x20),
                (0xCD, 0xCB, 0xD0, 0xC8, 0x2B, 0x26, 0x27, 0x92)]


def i32(*values):
    return b"".join(struct.pack("<i", v) for v in values)


def name13(text):
    return (text + b"\0" * 13)[:13]


def default_profile():
    data = name13(b"player") + i32(6, 5, 5, 0, 5, 12) + i32(0, 0, 0)
    for _ in range(2):
        data += name13(b"player") + i32(0, 0) + i32(0, 0, 0) + b"\0"
    for keys in DEFAULT_KEYS:
        data += i32(*keys)
    return data


def profile_field(profile, offset):
    return struct.unpack_from("<i", profile, offset)[0]


def stream_of_practice(replay):
    """The input bytes of a practice replay file, checked for its shape."""
    check(len(replay) >= 50 and replay[-1] == 0xFF, f"practice replay of {len(replay)} bytes has no end marker")
    stream = replay[49:-1]
    check(0xFF not in stream, "practice replay has an end marker before its last byte")
    check(len(replay) == 50 + len(stream), "practice replay is not 50 + n bytes")
    return stream


def streams_of_versus(replay):
    check(len(replay) >= 70 and len(replay) % 2 == 0, f"versus replay of {len(replay)} bytes")
    pairs = replay[68:]
    first, second = pairs[0::2], pairs[1::2]
    check(second[-1] == 0xFF and 0xFF not in second[:-1], "versus replay's 2P stream does not end at its last pair")
    check(len(replay) == 70 + 2 * (len(second) - 1), "versus replay is not 70 + 2n bytes")
    return first[:-1], second[:-1]


def runs_of(stream, bit):
    """How many separate stretches of frames hold this action bit."""
    runs, inside = 0, False
    for byte in stream:
        held = bool(byte & (1 << bit))
        runs += held and not inside
        inside = held
    return runs


MOVE_RIGHT, MOVE_LEFT, MOVE_DOWN, MOVE_UP, FIRE = range(5)

# Typed through the name entry; Shift-JIS in the files, 12 bytes at most.
TYPED_NAME = "zoroぷにabcdXY"
NAME_KEPT = "zoroぷにabcd".encode("cp932")


def main_menu_shown(pic, row=0):
    """The main menu's four rows and nothing below them, the arrow on the row."""
    return (title_present(pic) and arrow_at(pic, 35 + 30 * row) and white_row(pic, 22, 35)
            and white_row(pic, 22, 125) and pic.count(WHITE, 22, 150, 300, 340) == 0)


def leave_and_check_exit(game, how):
    code = game.wait_exit()
    check(code == 0, f"exit code {code} after {how}")


# ---- scenarios ----

def first_start(game):
    """No profile: the main menu shows; ESC quits and writes the defaults."""
    pic = game.wait_for("the main menu", main_menu_shown, label="main_menu")
    # Cyan title and arrow, four white rows, nothing else lit.
    for y in (35, 65, 95, 125):
        check(white_row(pic, 22, y), f"no white menu row at y {y}")
    check(pic.count(CYAN, 22, 5, 400, 22) > 100, "the title is not cyan")
    check(pic.non_black(32, 160, 608, 440) == 0, "something is drawn below the menu rows")
    game.press("Escape")
    leave_and_check_exit(game, "ESC in the main menu")
    profile = game.read_data("player.dat")
    check(len(profile) == 213, f"profile is {len(profile)} bytes")
    check(profile == default_profile(), "profile does not hold the defaults")


# A frame lasts at least 16 ms (to the millisecond clock's tick), so no load
# can make the game record or replay more frames than this in a stretch of time.
def most_frames_in(seconds):
    return int((seconds + 0.001) / 0.016) + 1


PRACTICE_ROWS_Y = (35, 65, 85, 105, 135, 155, 175, 205, 225, 245, 275, 295, 325)


def practice_menu_on(row_y):
    return lambda p: arrow_at(p, row_y) and not in_match(p)


def row_changed(before, y):
    """The text of the row at y differs from the earlier picture."""
    return lambda p: any(p.at(x, yy) != before.at(x, yy) for yy in range(y, y + 16) for x in range(90, 200))


def watch_replay(game, frames, slot):
    """Starts the replay picked in the load picker and sees it through to its end."""
    started = time.monotonic()
    game.press("Return")
    game.wait_for("the replay", in_match, label="replay")
    game.wait_for("the replay's end in the load picker", lambda p: slot_box(p, slot) and not in_match(p),
                  timeout=frames / 30 + 30, label="replay_ended")
    watched = time.monotonic() - started
    check(most_frames_in(watched) >= frames, f"a replay of {frames} frames ended after {watched:.2f} s")


def practice_round_trip(game):
    """Speed and a Japanese name changed; in a match, a walk, then a shot into
    the wall beside the player, whose blast knocks the player down; saved,
    loaded, watched."""
    game.wait_for("the main menu", main_menu_shown)
    game.step("Return", "the practice menu on START!", practice_menu_on(325), label="practice_menu")  # 練習
    game.step("Down", "the arrow on the name row", practice_menu_on(35))
    before = game.step("Down", "the arrow on the speed row", practice_menu_on(65))
    game.step("Right", "speed 7", row_changed(before, 65))
    game.step("Up", "the arrow on the name row", practice_menu_on(35))
    game.open_name_entry()                     # empties the name, then opens the entry
    game.type_text(TYPED_NAME)                 # two characters past the 12-byte limit
    game.step("Return", "the new name", lambda p: arrow_at(p, 35) and not name_entry_open(p), label="name_entered")
    game.step("Up", "the arrow on START!", practice_menu_on(325))  # wraps
    started = time.monotonic()
    game.step("Return", "the practice match", in_match, label="match")
    game.hold(["Right"], 0.5)
    game.hold(["Down"], 0.3)
    game.hold(["Left"], 1.5)                   # to the left wall, facing it
    fired = time.monotonic()
    game.press("space")
    pic = game.picture("puni_at_wall")
    # Against the wall the ぷに goes off in the 120th frame of its life: a
    # picture taken before that many frames can have passed shows no blast.
    if most_frames_in(time.monotonic() - fired) < 120:
        check(not hit_logged(pic) and not blast_visible(pic), "a blast before the ぷに could go off")
    game.wait_for("the hit in the log", hit_logged, timeout=15, label="hit")
    game.press("Escape")
    game.wait_for("the practice menu again", practice_menu_on(325))
    played = time.monotonic() - started
    game.step("Up", "the arrow on the replay load row", practice_menu_on(295))
    game.step("Up", "the arrow on the replay save row", practice_menu_on(275))
    game.step("Return", "the save picker on slot 0", lambda p: slot_box(p, 0), label="save_picker")
    for slot in (1, 2, 3, 13):
        game.step("Down" if slot == 13 else "Right", f"slot {slot} selected", lambda p, s=slot: slot_box(p, s))
    game.step("Return", "the practice menu after saving", practice_menu_on(275))

    replay = game.read_data("plac084_13.rpy")
    stream = stream_of_practice(replay)
    check(replay[:13] == NAME_KEPT + b"\0", f"replay name {replay[:13]!r}")
    check(profile_field(replay, 13) == 7, "replay speed is not 7")
    frames = len(stream)
    check(frames <= most_frames_in(played), f"{frames} frames recorded in {played:.2f} s")
    check(all(runs_of(stream, a) >= 1 for a in (MOVE_RIGHT, MOVE_DOWN, MOVE_LEFT)) and runs_of(stream, FIRE) == 1,
          "the walk and the shot are not in the stream")

    game.step("Down", "the arrow on the replay load row", practice_menu_on(295))
    game.step("Return", "the load picker on slot 13", lambda p: slot_box(p, 13), label="load_picker")
    watch_replay(game, frames, 13)

    game.step("Escape", "the practice menu", practice_menu_on(295))
    game.step("Escape", "the main menu", main_menu_shown)
    game.press("Escape")
    leave_and_check_exit(game, "ESC in the main menu")
    profile = game.read_data("player.dat")
    check(len(profile) == 213, f"profile is {len(profile)} bytes")
    check(profile[:13] == NAME_KEPT + b"\0", f"profile name {profile[:13]!r}")
    check(profile_field(profile, 13) == 7, "profile speed is not 7")


def punis_of_both_sides(pic):
    """ぷに in the top half of the field, where 1P fired, and in the bottom half, where 2P did."""
    return pic.count(PUNI_MARKS, 32, 33, 608, 225) >= 8 and pic.count(PUNI_MARKS, 32, 225, 608, 417) >= 8


def field_clear(pic):
    """No ぷに and no blast on the field: what lasts once every ぷに has gone off."""
    return pic.count(PUNI_MARKS, 32, 33, 608, 417) == 0 and not blast_visible(pic)


def versus_menu_on(row_y):
    return lambda p: arrow_at(p, row_y, x=183) and not in_match(p)


def versus_round_trip(game):
    """Both players walk and fire on one keyboard; their ぷに walk and go off;
    saved and played back."""
    game.wait_for("the main menu", main_menu_shown)
    game.step("Down", "the arrow on 2P対戦", lambda p: main_menu_shown(p, row=1))
    game.step("Return", "the versus menu on START!", versus_menu_on(325), label="versus_menu")
    started = time.monotonic()
    game.step("Return", "the versus match", in_match, label="match")
    game.hold(["h", "Left"], 0.5)              # 1P right, 2P left, together
    game.hold(["c", "backslash"], 0.12)        # both fire
    game.hold(["g", "Up"], 0.3)
    # A ぷに walks for five seconds before it goes off; once gone, it is gone.
    game.wait_for("the ぷに of both players", punis_of_both_sides, label="punis_walking")
    game.wait_for("the ぷに gone off and their blasts burnt out", field_clear, timeout=15, label="field_clear")
    game.press("Escape")
    game.wait_for("the versus menu again", versus_menu_on(325))
    played = time.monotonic() - started
    game.step("Up", "the arrow on the replay load row", versus_menu_on(290))
    game.step("Up", "the arrow on the replay save row", versus_menu_on(270))
    game.step("Return", "the save picker", lambda p: slot_box(p, 0))
    game.step("Left", "slot 9 selected", lambda p: slot_box(p, 9))
    game.step("Up", "slot 99 selected", lambda p: slot_box(p, 99), label="save_picker")
    game.step("Return", "the versus menu after saving", versus_menu_on(270))

    first, second = streams_of_versus(game.read_data("vs084_99.rpy"))
    frames = len(second)
    check(frames <= most_frames_in(played), f"{frames} frames recorded in {played:.2f} s")
    check(runs_of(first, MOVE_RIGHT) >= 1 and runs_of(first, FIRE) == 1 and runs_of(first, MOVE_DOWN) >= 1,
          "1P's walk and shot are not in the stream")
    check(runs_of(second, MOVE_LEFT) >= 1 and runs_of(second, FIRE) == 1 and runs_of(second, MOVE_UP) >= 1,
          "2P's walk and shot are not in the stream")
    check(runs_of(first, MOVE_LEFT) == 0 and runs_of(second, MOVE_RIGHT) == 0, "a player took the other's keys")

    game.step("Down", "the arrow on the replay load row", versus_menu_on(290))
    game.step("Return", "the load picker on slot 99", lambda p: slot_box(p, 99))
    watch_replay(game, frames, 99)
    game.terminate()
    leave_and_check_exit(game, "SIGTERM in the load picker")


def key_config(game):
    """The practice Fire key rebound to X fires in the next match; space no longer does."""
    game.wait_for("the main menu", main_menu_shown)
    game.step("Up", "the arrow on キーコンフィグ", lambda p: main_menu_shown(p, row=3))
    game.step("Return", "the key configuration menu", lambda p: arrow_at(p, 35) and not white_row(p, 22, 125),
              label="key_config_menu")
    game.step("Return", "the capture screen", lambda p: arrow_at(p, 35) and white_row(p, 22, 175), label="capture")
    # Each key taken moves the arrow to the next action's row.
    for row, key in enumerate(("Right", "Left", "Down", "Up", "x", "a", "s"), start=1):
        game.step(key, f"the arrow on capture row {row}", lambda p, y=35 + 20 * row: arrow_at(p, y))
    game.step("d", "the key configuration menu again", lambda p: arrow_at(p, 35) and not white_row(p, 22, 175))
    game.step("Escape", "the main menu on キーコンフィグ", lambda p: main_menu_shown(p, 3))
    game.step("Down", "the main menu on 練習", main_menu_shown)  # wraps
    game.step("Return", "the practice menu", practice_menu_on(325))
    game.step("Return", "the practice match", in_match)
    game.press("space")                        # no longer bound
    time.sleep(0.5)
    game.press("x")
    time.sleep(1.0)
    game.picture("fired_with_x")
    game.press("Escape")
    game.wait_for("the practice menu again", practice_menu_on(325))
    game.step("Up", "the arrow on the replay load row", practice_menu_on(295))
    game.step("Up", "the arrow on the replay save row", practice_menu_on(275))
    game.step("Return", "the save picker", lambda p: slot_box(p, 0))
    game.step("Return", "the practice menu after saving", practice_menu_on(275))
    stream = stream_of_practice(game.read_data("plac084_00.rpy"))
    check(runs_of(stream, FIRE) == 1, f"{runs_of(stream, FIRE)} shots in the stream, not the one of X")
    game.close_window()
    leave_and_check_exit(game, "closing the window in the practice menu")
    profile = game.read_data("player.dat")
    check(profile_field(profile, 117 + 4 * FIRE) == KEY_X, "the profile does not bind Fire to X")
    check(profile_field(profile, 117) == 0xCD, "MoveRight lost its key")


def practice_match_until(game):
    game.wait_for("the main menu", main_menu_shown)
    game.step("Return", "the practice menu", practice_menu_on(325))
    game.step("Return", "the practice match", in_match)
    game.hold(["Left"], 0.3)


def profile_written_once(game):
    """The game writes the profile at exit only: it appears after the end and holds the defaults."""
    profile = game.read_data("player.dat")
    check(profile == default_profile(), "profile at exit does not hold the defaults")


def close_in_match(game):
    practice_match_until(game)
    check(not os.path.exists(game.data("player.dat")), "the profile was written during the run")
    game.close_window()
    leave_and_check_exit(game, "closing the window in a match")
    profile_written_once(game)


def sigterm_in_match(game):
    practice_match_until(game)
    game.terminate()
    leave_and_check_exit(game, "SIGTERM in a match")
    profile_written_once(game)


def sighup_in_main_menu(game):
    """Closing the terminal ends the game as closing its window does."""
    game.wait_for("the main menu", main_menu_shown)
    check(not os.path.exists(game.data("player.dat")), "the profile was written during the run")
    game.hang_up()
    leave_and_check_exit(game, "SIGHUP in the main menu")
    profile_written_once(game)


def stalled_press(game):
    """However late the harness runs between a key's press and its release,
    the menu steps once: here it stalls half a second in between, long enough
    for a held arrow to repeat."""
    game.wait_for("the main menu", main_menu_shown)
    game.step("Return", "the practice menu on START!", practice_menu_on(325))
    send_key = game.send_key

    def stalling(key, down, delay_ms=0):
        send_key(key, down, delay_ms)
        if down:
            time.sleep(0.5)

    game.send_key = stalling
    game.press("Down")
    game.send_key = send_key
    game.wait_for("the arrow off START!", lambda p: not arrow_at(p, 325))
    pic = game.wait_until_still(0.5, label="after_the_stall")
    rows = [y for y in PRACTICE_ROWS_Y if arrow_at(pic, y)]
    check(rows == [35], f"one Down from START! left the arrow on the rows at y {rows}, not on the name row")


def hold_enter_before_start(game):
    game.autorepeat_off()
    game.key_down("Return")


def enter_held_at_start(game):
    """Enter held down from before the start acts on the main menu once the window has the focus."""
    # Key repeat is off, and Enter went down before the window existed: the
    # game gets no press of it, only the key's being down.
    practice_menu = practice_menu_on(325)
    game.wait_for("the practice menu while Enter is still held", practice_menu, label="practice_menu_held")
    game.key_up("Return")
    time.sleep(0.5)
    check(practice_menu(game.picture("practice_menu_released")), "releasing Enter left the practice menu")
    # The release was seen: a new press of Enter acts on START!.
    game.step("Return", "the practice match", in_match, label="match")


enter_held_at_start.before_start = hold_enter_before_start


def no_display(game_path, assets):
    """No display to show the window on, none named or one that is not there:
    the game ends at once with -1 and one line saying what is missing."""
    cases = ((None, "no window: no display to show it on: neither DISPLAY nor WAYLAND_DISPLAY is set"),
             (":97", "no window: the display that DISPLAY or WAYLAND_DISPLAY names could not be opened: "
                     "SDL fell back to its offscreen video driver, which shows nothing"))
    for x_display, said in cases:
        code, err, data = run_without_display(game_path, assets, timeout=15, x_display=x_display)
        lines = err.decode(errors="replace").splitlines()
        check(code == 255, f"exit code {code} with DISPLAY {x_display}; stderr: {lines}")
        check(lines == [said], f"stderr with DISPLAY {x_display}: {lines}")
        check(data == [], f"files written with DISPLAY {x_display}: {data}")


no_display.without_display = True


def background_stands_still(game):
    """Without the focus a running match stands still without using the CPU; SIGTERM still ends it."""
    practice_match_until(game)
    game.focus_away()
    # A running match changes its picture several times a second.
    before = game.wait_until_still(1.0, label="background")
    cpu = game.cpu_seconds()
    time.sleep(3.0)
    cpu = game.cpu_seconds() - cpu
    check(cpu < 0.15, f"{cpu:.2f} s of CPU in 3 s in the background")
    check(game.picture().rgb == before.rgb, "the picture changed in the background")
    game.terminate()
    leave_and_check_exit(game, "SIGTERM in the background")
    profile_written_once(game)


def dead_stderr_without_audio(game):
    """Nobody reads stderr and there is no sound card: the line saying so is
    lost, and the game runs on and ends as always."""
    game.wait_for("the main menu", main_menu_shown)
    game.step("Down", "the arrow on the second row", lambda p: main_menu_shown(p, row=1))
    game.terminate()
    leave_and_check_exit(game, "SIGTERM with a dead stderr")
    profile_written_once(game)


dead_stderr_without_audio.env = {"SDL_AUDIODRIVER": "no-such-device"}
dead_stderr_without_audio.dead_stderr = True


def name_entry_until(game):
    game.wait_for("the main menu", main_menu_shown)
    game.step("Return", "the practice menu", practice_menu_on(325))
    game.step("Down", "the arrow on the name row", practice_menu_on(35))
    game.open_name_entry()
    game.type_text("ab")
    game.wait_for("the typed text in the entry", lambda p: name_entry_open(p) and p.count(WHITE, 98, 33, 130, 51) > 30,
                  label="name_entry_open")


def close_in_name_entry(game):
    name_entry_until(game)
    game.close_window()
    leave_and_check_exit(game, "closing the window in the name entry")
    profile = game.read_data("player.dat")
    # Enter emptied the name before the entry opened; the entry left it so.
    check(profile[0] == 0 and profile[1:13] == b"layer\0\0\0\0\0\0\0",
          f"profile name bytes {profile[:13]!r}")
    check(profile[13:] == default_profile()[13:], "the rest of the profile is not the defaults")


def sigterm_in_name_entry(game):
    name_entry_until(game)
    game.terminate()
    leave_and_check_exit(game, "SIGTERM in the name entry")
    profile = game.read_data("player.dat")
    check(profile[0] == 0 and profile[13:] == default_profile()[13:], f"profile {profile[:13]!r}")


SCENARIOS = {f.__name__: f for f in (first_start, practice_round_trip, versus_round_trip, key_config,
                                     close_in_match, sigterm_in_match, sighup_in_main_menu, background_stands_still,
                                     close_in_name_entry, sigterm_in_name_entry, enter_held_at_start, no_display,
                                     dead_stderr_without_audio, stalled_press)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--shots", required=True)
    parser.add_argument("--close-tool", required=True)
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    args = parser.parse_args()
    # CTest's timeout sends SIGTERM: end the game and Xvfb on the way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(3))
    scenario = SCENARIOS[args.scenario]
    if getattr(scenario, "without_display", False):
        try:
            scenario(args.game, args.assets)
        except Failure as failure:
            print(f"FAILED {args.scenario}: {failure}")
            return 1
        print(f"passed {args.scenario}")
        return 0
    # The game picks its own display path, as it would for a player.
    game = Game(args.game, args.assets, os.path.join(args.shots, args.scenario), args.close_tool,
                getattr(scenario, "env", {}), before_start=getattr(scenario, "before_start", None),
                dead_stderr=getattr(scenario, "dead_stderr", False))
    try:
        scenario(game)
    except Failure as failure:
        print(f"FAILED {args.scenario}: {failure}")
        return 1
    finally:
        game.close()
        print("screenshots in", os.path.join(args.shots, args.scenario))
    print(f"passed {args.scenario}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
