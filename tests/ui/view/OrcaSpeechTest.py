#!/usr/bin/env python3
"""The window as a blind learner hears it: through the Orca screen reader's own speech.

Starts, under a virtual X display and a private D-Bus session, the AT-SPI bus, Orca (with no
sound card: its speech goes nowhere and each line it would speak is read from its debug file)
and the program on a fresh data directory; then drives the window with the keyboard alone
(xdotool) and checks, case by case, what Orca says.

    OrcaSpeechTest.py PROGRAM            run the cases
    OrcaSpeechTest.py PROGRAM --listen   start everything, print each spoken line as it comes,
                                         and leave the window to you (Ctrl+C ends)
    OrcaSpeechTest.py PROGRAM --try "Tab Tab,Return,type:ma"
                                         press each comma-separated group of keys in turn
                                         and print what Orca said after it (for new cases)

Keys are xdotool's names; "type:TEXT" types TEXT, "back" waits for a box to close and gives the
main window the keyboard again (no window manager runs here to do it).

Exit status: 0 passed, 1 failed. A missing tool (xvfb-run, dbus-run-session, the AT-SPI bus,
orca, xdotool) fails the test: it is what the test is for.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

INSIDE = "DDL_ORCA_SESSION"
# Every wait polls the debug file; none should come near this on a working machine.
TIMEOUT = 20.0
POLL = 0.05
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)'\s*(\{[^{}]*\})?\s*$")


def fail(reason):
    print(f"FAILED: {reason}")
    sys.exit(1)


def run_inside_a_session(program, listen, tried):
    """Re-runs this script under a virtual display and a D-Bus session of its own."""
    for tool in ("xvfb-run", "dbus-run-session", "orca", "xdotool"):
        if not shutil.which(tool):
            fail(f"{tool} is not installed (tools/setup installs it for the test builds)")
    if not os.path.exists(bus_launcher()):
        fail("the AT-SPI bus (at-spi2-core) is not installed")
    env = dict(os.environ, **{INSIDE: "1"})
    env.pop("QT_QPA_PLATFORM", None)
    command = ["xvfb-run", "--auto-servernum", "--server-args=-screen 0 1280x1024x24",
               "dbus-run-session", "--", sys.executable, os.path.abspath(__file__), program]
    if listen:
        command.append("--listen")
    if tried is not None:
        command += ["--try", tried]
    sys.exit(subprocess.run(command, env=env).returncode)


def bus_launcher():
    return "/usr/libexec/at-spi-bus-launcher"


# ---- Inside the session --------------------------------------------------------------------

class Failure(Exception):
    pass


class Speech:
    """The lines Orca has spoken, read from its debug output as it comes.

    Orca writes its debug file through a buffer that it flushes when full, unless the file is a
    terminal: so it writes to a pseudo-terminal, whose other end this reads, line by line, into
    the debug file kept for a failure's diagnosis."""

    def __init__(self, path):
        import pty
        import threading
        import tty
        self.path = path
        self.lines = []
        self.mark = 0
        self.lock = threading.Lock()
        self.watched = []  # (process, name): a wait ends at once if one of them has ended
        self.master, slave = pty.openpty()
        tty.setraw(slave)  # no line-end translation
        self.terminal = os.ttyname(slave)
        self.slave = slave
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        pending = b""
        with open(self.path, "wb") as kept:
            while True:
                try:
                    data = os.read(self.master, 65536)
                except OSError:
                    return
                if not data:
                    return
                kept.write(data)
                kept.flush()
                pending += data
                *whole, pending = pending.split(b"\n")
                for line in whole:
                    found = SPOKEN.search(line.decode("utf-8", "replace").rstrip("\r"))
                    if found:
                        with self.lock:
                            self.lines.append(found.group(1))

    def since_mark(self):
        with self.lock:
            return self.lines[self.mark:]

    def new_case(self):
        with self.lock:
            self.mark = len(self.lines)

    def wait_for(self, pattern, what):
        """Waits until a line spoken since the mark matches the pattern; returns that line, and
        moves the mark past it, so that the next pattern is looked for after it."""
        wanted = re.compile(pattern)
        deadline = time.monotonic() + TIMEOUT
        while True:
            with self.lock:
                for at in range(self.mark, len(self.lines)):
                    if wanted.search(self.lines[at]):
                        self.mark = at + 1
                        return self.lines[at]
            if time.monotonic() > deadline:
                raise Failure(f"{what}: Orca never said /{pattern}/; it said {self.since_mark()!r}")
            for process, name in self.watched:
                if process.poll() is not None:
                    raise Failure(f"{what}: {name} ended (status {process.returncode}) before Orca "
                                  f"said /{pattern}/; it said {self.since_mark()!r}")
            time.sleep(POLL)


def orca_settings(home):
    """Orca's settings for the test: its defaults, with an object's position in a list spoken
    (Carrot, 4 of 10), as a learner turns it on in Orca's preferences."""
    folder = os.path.join(home, ".local", "share", "orca")
    os.makedirs(folder, exist_ok=True)
    general = {"enablePositionSpeaking": True, "enableSpeech": True,
               "activeProfile": ["Default", "default"], "startingProfile": ["Default", "default"]}
    settings = {"general": general, "pronunciations": {}, "keybindings": {},
                "profiles": {"default": dict(general, profile=["Default", "default"])}}
    with open(os.path.join(folder, "user-settings.conf"), "w") as out:
        json.dump(settings, out)


# The program's main window; with no window manager, the test gives it the keyboard back when
# a box or another window closes, as a window manager would.
MAIN_WINDOW = []


def window_named(title):
    found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{title}$"],
                           capture_output=True, text=True, timeout=TIMEOUT).stdout.split()
    if not found:
        raise Failure(f"no window titled {title!r}")
    return found[0]


def keys(*names):
    for name in names:
        if name == "back":
            # The box is gone once its window is; then the main window takes the keyboard.
            deadline = time.monotonic() + TIMEOUT
            while time.monotonic() < deadline:
                shown = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                                       capture_output=True, text=True).stdout.split()
                if shown == MAIN_WINDOW or set(shown) <= set(MAIN_WINDOW):
                    break
                time.sleep(POLL)
            subprocess.run(["xdotool", "windowfocus", "--sync", MAIN_WINDOW[0]], check=True)
        elif name.startswith("window:"):
            subprocess.run(["xdotool", "windowfocus", "--sync", window_named(name[7:])], check=True)
        elif name.startswith("type:"):
            subprocess.run(["xdotool", "type", "--delay", "60", name[5:]], check=True)
        else:
            subprocess.run(["xdotool", "key", name], check=True)


# Each case: what it shows, and its steps, each the keys pressed and the lines Orca must say
# after them, in order (each a regular expression over one spoken line); a step begins when the
# step before was heard, so that Orca presents each focus rather than the last of a run. A case
# goes on from where the case before left the window. The keys follow the host's focus order:
# on page 1 each example's field then its button; on page 2 Examples 10, 7, 8, 9; on page 3
# Example 13's field, text and button, Example 14's, then Examples 11 and 12.
TAB = ["Tab"]
CASES = [
    ("start-up: the window, then the first page as it takes the keyboard",
     [([], [r"^DropDownList frame", r"^Drop-Down Lists: Loading panel"])]),
    ("Example 1: the press fills the list; its current item and its place are said",
     [(TAB, [r"^Example 1, Load from table combo box"]),
      (TAB, [r"^Load from table push button"]),
      (["Return"], [r"^10: Mid, 450\.00\.?$", r"^10 of 10"])]),
    ("Escape closes the list: its field has the keyboard again",
     [(["Escape"], [r"^Example 1, Load from table combo box"])]),
    ("Example 2: the unique regions",
     [(TAB, [r"^Load from table push button"]), (TAB, [r"^Example 2, Load unique from table combo"]),
      (TAB, [r"^Load unique from table push button"]),
      (["Return"], [r"^3: West\.?$", r"^3 of 3"])]),
    ("Example 3: the list from a data source",
     [(["Escape"], [r"^Example 2, Load unique from table combo"]),
      (TAB, [r"^Load unique from table push button"]), (TAB, [r"^Example 3, Load using DataSource combo"]),
      (TAB, [r"^Load using DataSource push button"]),
      (["Return"], [r"^West\.?$", r"^1 of 10"])]),
    ("Example 4: the list from a query's answer",
     [(["Escape"], [r"^Example 3, Load using DataSource combo"]),
      (TAB, [r"^Load using DataSource push button"]), (TAB, [r"^Example 4, .* combo box"]),
      (TAB, [r"^Load using DataSource on a query Answer push button"]),
      (["Return"], [r"^East\.?$", r"^1 of 3"])]),
    ("Example 5: the list from a filtered answer",
     [(["Escape"], [r"^Example 4, .* combo box"]),
      (TAB, [r"^Load using DataSource on a query Answer push button"]), (TAB, [r"^Example 5, .* combo box"]),
      (TAB, [r"^Load using DataSource on a filtered query Answer push button"]),
      (["Return"], [r"^12\.22\.?$", r"^1 of 3"])]),
    ("Example 6: the method's message, then the list from the data model",
     [(["Escape"], [r"^Example 5, .* combo box"]),
      (TAB, [r"^Load using DataSource on a filtered query Answer push button"]),
      (TAB, [r"^Example 6, .* combo box"]),
      (TAB, [r"^Load using DataSource on a filtered TCursor attached to the Data Model push button"]),
      (["Return"], [r"^Filling the drop down list from the field's table", r"^8\.00\.?$", r"^1 of 5"])]),
    ("a page change: the new page is said as it takes the keyboard",
     [(["Escape"], [r"^Example 6, .* combo box"]),
      (TAB, [r"^Load using DataSource on a filtered TCursor attached to the Data Model push button"]),
      (TAB, [r"^Page 2 push button"]),
      (["Return"], [r"^Drop-Down Lists: Using panel"])]),
    ("the first Tab on the new page goes to its first object",
     [(TAB, [r"^Example 10, Auto-unique combo box"])]),
    ("Example 10: the status line's message and the completed text",
     [(["type:ma"], [r"^6:Maguro", r"^Maguro\.?$"])]),
    ("Example 7: the list drops down on arrival; its current item is said",
     [(TAB, [r"^Example 7, Drop-down on arrival combo box", r"^Apple\.?$", r"^1 of 10"])]),
    ("Example 7: each Down says the item reached and its place",
     [(["Down"], [r"^Bagle\.?$", r"^2 of 10"]), (["Down"], [r"^Cantalope\.?$", r"^3 of 10"])]),
    ("Example 7: Enter chooses; the field says its new text",
     [(["Return"], [r"^Example 7, Drop-down on arrival combo box", r"^Cantalope\.?$"])]),
    ("Example 8: arriving at the field that takes no typing",
     [(TAB, [r"^Example 8, Disable type-in combo box"])]),
    ("Example 9: the browser picks the first item that the letter begins, then the next",
     [(TAB, [r"^Example 9, Browser picks combo box"]),
      (["type:c"], [r"^Cantalope\.?$"]), (["type:c"], [r"^Carrot\.?$"])]),
    ("a page change to page 3",
     [(TAB, [r"^Page 3 push button"]), (["Return"], [r"^Drop-Down Lists: ValChecks panel"])]),
    ("Example 13: a value not in the list brings up a box, spoken as an alert",
     [(TAB, [r"^Example 13, Check Test Value combo box"]), (TAB, [r"^Test Value text"]),
      (["type:zz"], [r"^z"]), (TAB, [r"^Check Test Value push button"]),
      (["Return"], [r"^alert", r"zz is not in the list", r"^OK push button"])]),
    ("the box closes: focus goes back to the button that had it",
     [(["Return", "back"], [r"^Check Test Value push button"])]),
    ("Example 14: the added value; the list's new count, its current item and place",
     [(TAB, [r"^Example 14, Add Value combo box"]), (TAB, [r"^Add Value text"]),
      (["type:Kiwi"], [r"^i"]), (TAB, [r"^Add Value push button"]),
      (["Return"], [r"^12 items", r"^Kiwi\.?$", r"^7 of 12"])]),
    ("Example 11: the partial value is filled in on departure, said with its field",
     [(["Escape"], [r"^Example 14, Add Value combo box"]), (TAB, [r"^Add Value text"]),
      (TAB, [r"^Add Value push button"]),
      (TAB, [r"^Example 11, Fill-in partial values on departure combo box"]),
      (["type:ap"], [r"^p"]),
      (TAB, [r"^Example 12, ValCheck on departure combo box",
             r"^Example 11, Fill-in partial values on departure: Apple"])]),
    ("Example 12: a value not in the list may not depart: the box says why",
     [(["type:zz"], [r"^z"]), (TAB, [r"^alert", r"zz not on the list", r"^OK push button"])]),
    ("the box closes: the field that kept the keyboard has it again, its list open",
     [(["Return", "back"], [r"^Example 12, ValCheck on departure combo box", r"^Apple\.?$", r"^1 of 10"])]),
    ("F6 to a pane and back: the field that had focus has it again",
     [(["Escape"], [r"^Example 12, ValCheck on departure combo box"]),
      (["ctrl+shift+l"], [r"^Event log", r"tree\.?$"]),
      (["F6"], [r"^Example 12, ValCheck on departure combo box"])]),
    ("the table window: a window with a table",
     [(["ctrl+shift+t"], [r"^Table Load1 frame"]),
      (TAB, [r"^Records of Load1", r"table with 10 rows 3 columns"])]),
    ("the table window: a row, then the current cell with its column header",
     [(["Down"], [r"^00002\.?$", r"^West\.?$", r"^2 of 10"]),
      (["Right"], [r"^Field 1 \(A5\) column header West"])]),
]


def main(program, listen, steps_to_try=None):
    work = tempfile.TemporaryDirectory(prefix="ddl-orca-")
    home = os.path.join(work.name, "home")
    runtime = os.path.join(work.name, "runtime")
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"), XDG_RUNTIME_DIR=runtime,
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    # No sound card is needed: where Orca's speech server cannot start or play, Orca still
    # writes each line it would speak.
    env.pop("SPEECHD_ADDRESS", None)
    orca_settings(home)
    debug = os.path.join(work.name, "orca.debug")
    started = []
    try:
        started.append(subprocess.Popen([bus_launcher(), "--launch-immediately"], env=env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        speech = Speech(debug)
        started.append(subprocess.Popen(["orca", "--replace", f"--debug-file={speech.terminal}"], env=env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        try:
            speech.wait_for(r"^Screen reader on\.$", "Orca starting")
        except Failure as failure:
            fail(str(failure))
        data = os.path.join(work.name, "data")
        started.append(subprocess.Popen([program, "--data-dir", data], env=env))
        speech.watched = [(started[-1], "the program"), (started[-2], "Orca")]
        # No window manager runs: the window takes the keyboard when xdotool gives it.
        try:
            MAIN_WINDOW.append(window_named("DropDownList"))
        except (Failure, subprocess.TimeoutExpired):
            fail("the window never showed")
        subprocess.run(["xdotool", "windowfocus", "--sync", MAIN_WINDOW[0]], check=True)
        if listen:
            print("Listening; drive the window with xdotool on this display. Ctrl+C ends.")
            seen = 0
            try:
                while True:
                    lines = speech.since_mark()
                    for line in lines[seen:]:
                        print(line, flush=True)
                    seen = len(lines)
                    time.sleep(POLL)
            except KeyboardInterrupt:
                return 0
        if steps_to_try is not None:
            for step in steps_to_try.split(","):
                speech.new_case()
                keys(*step.split())
                time.sleep(1.5)
                print(f"[{step}] -> {speech.since_mark()!r}", flush=True)
            return 0
        failures = 0
        for what, steps in CASES:
            speech.new_case()
            try:
                for pressed, said in steps:
                    keys(*pressed)
                    for pattern in said:
                        speech.wait_for(pattern, f"{what} (after {' '.join(pressed) or 'nothing'})")
                print(f"ok - {what}")
            except Failure as failure:
                failures += 1
                if any(process.poll() is not None for process, _ in speech.watched):
                    print(f"not ok - {failure}")
                    failures += len(CASES) - CASES.index((what, steps)) - 1
                    break
                # Where the keyboard was, for the diagnosis: the window holding X's input focus.
                focus = subprocess.run(["xdotool", "getwindowfocus", "getwindowname"],
                                       capture_output=True, text=True).stdout.strip()
                print(f"not ok - {failure} (X's input focus: {focus or 'none'})")
        print(f"{len(CASES) - failures} passed, {failures} failed")
        if failures:
            kept = os.path.abspath("orca-debug.log")
            shutil.copyfile(debug, kept)
            print(f"Orca's debug output: {kept}")
        return 1 if failures else 0
    finally:
        for process in reversed(started):
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__)
        sys.exit(2)
    options = sys.argv[2:]
    listening = "--listen" in options
    tried = options[options.index("--try") + 1] if "--try" in options[:-1] else None
    if not os.environ.get(INSIDE):
        run_inside_a_session(sys.argv[1], listening, tried)
    sys.exit(main(sys.argv[1], listening, tried))
