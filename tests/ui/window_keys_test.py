#!/usr/bin/env python3
"""The desktop program driven as a person drives it: the real sonvarek-maker on a private
X server (Xvfb), keys pressed through the X server's test extension (xdotool), outcomes
read where a person sees them (windows that open and close, the program's end, its files).

Usage: window_keys_test.py SONVAREK_MAKER SAMPLE_CUE
Every wait is bounded and waits on a condition; nothing is skipped: a missing tool fails.
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = ""
SAMPLE_CUE = ""
MAIN_CAPTION = "Sonvarek Maker"
TRACK_INFO_FIRST = r"^Track Information \[#01\]$"
WAIT_SECONDS = 60  # generous: the machine may be loaded
SCREEN = (1024, 768)
# Settings.ini lines a test starts the program with, besides the common ones.
EXTRA_SETTINGS = {
    # Saved on a larger screen: most of the window would lie past this one's corner.
    "test_a_window_saved_on_a_larger_screen_opens_whole_on_this_one":
        "WindowLeft=900\nWindowTop=700\nWindowWidth=780\nWindowHeight=560\n",
    # The drive plays by itself (the image drive's clock), so no sound output is needed.
    "test_the_pause_key_holds_and_resumes_playback_and_the_status_says_so": "[CDROM]\nPlaybackOutput=1\n",
}


def wait_for(condition, what, seconds=WAIT_SECONDS):
    """Polls `condition` until it returns something true; fails after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError("gave up waiting for " + what)
        time.sleep(0.1)


class PrivateDisplay:
    """An Xvfb of its own, on the first free display number, ended with the test."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + WAIT_SECONDS
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or self.server.poll() is not None:
                self.close()
                raise AssertionError("Xvfb did not start")
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()

    def close(self):
        if self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()


class WindowKeysTest(unittest.TestCase):
    def setUp(self):
        for tool in ("Xvfb", "xdotool"):
            self.assertIsNotNone(shutil.which(tool), tool + " is missing (scripts/install-deps installs it)")
        self.folder = tempfile.mkdtemp(prefix="window-keys-")
        self.home = os.path.join(self.folder, "home")
        os.makedirs(self.home)
        os.makedirs(os.path.join(self.folder, "runtime"), mode=0o700)
        with open(os.path.join(self.home, "Settings.ini"), "w") as settings:
            settings.write("[General]\nOutputFolder=%s/out\n[Verify]\nAccurateRipServer=\n[Misc]\nbOpenOutputFolder=0\n%s"
                           % (self.folder, EXTRA_SETTINGS.get(self._testMethodName, "")))
        self.display = PrivateDisplay()
        self.environment = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.folder,
            "XDG_CONFIG_HOME": os.path.join(self.folder, "config"),
            "XDG_RUNTIME_DIR": os.path.join(self.folder, "runtime"),
            "DISPLAY": self.display.name,
            "QT_QPA_PLATFORM": "xcb",
            "SONVAREK_CD_IMAGE": SAMPLE_CUE,
            "SONVAREK_ACCURATERIP_SERVER": "",
            "LANG": "C.UTF-8",
        }
        # A sanitized build keeps the options the test run gave it, but for the strict
        # string checks: libxkbcommon-x11 gives strndup a name without a terminating NUL,
        # as strndup allows, which they take for an overflow.
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.environment[name] = os.environ[name]
        if "ASAN_OPTIONS" in self.environment:
            self.environment["ASAN_OPTIONS"] += ":strict_string_checks=0"
        # What libdbus keeps at exit is not the program's leak.
        suppressions = "suppressions=" + os.path.join(os.path.dirname(os.path.abspath(__file__)), "xcb_leaks.supp")
        self.environment["LSAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS"), suppressions]))
        self.log = open(os.path.join(self.folder, "program.log"), "wb")
        self.program = subprocess.Popen([PROGRAM, "--home", self.home], env=self.environment,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.main = wait_for(self.main_window, "the main window")[0]
        # Without a window manager nothing gives the window the keyboard; a person's click would.
        self.xdotool("windowfocus", "--sync", self.main)

    def main_window(self):
        if self.program.poll() is not None:
            self.log.flush()
            with open(self.log.name, "rb") as said:
                output = said.read()[-4000:].decode(errors="replace")
            raise AssertionError("the program ended with status %d before its window showed:\n%s"
                                 % (self.program.returncode, output))
        return self.windows("^" + MAIN_CAPTION + "$")

    def tearDown(self):
        self.log.close()
        if self.program.poll() is None:
            self.program.send_signal(signal.SIGTERM)
            try:
                self.program.wait(30)
            except subprocess.TimeoutExpired:
                self.program.kill()
                self.program.wait()
        self.display.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.environment, capture_output=True, text=True,
                              timeout=WAIT_SECONDS).stdout

    def windows(self, pattern):
        """The visible windows whose name matches `pattern`."""
        return self.xdotool("search", "--onlyvisible", "--name", pattern).split()

    def press(self, *keys):
        for key in keys:
            self.xdotool("key", "--clearmodifiers", key)

    def program_windows(self):
        return self.xdotool("search", "--onlyvisible", "--pid", str(self.program.pid)).split()

    def open_menu(self, keys):
        """Presses the menu's keys and waits for it to show, so the next key reaches it."""
        before = len(self.program_windows())
        self.press(keys)
        wait_for(lambda: len(self.program_windows()) > before, "the menu of " + keys)

    def status_line(self):
        """The pixels of the status bar's right half (where the device line stands), from
        a capture of the main window."""
        capture = subprocess.run(["xwd", "-silent", "-id", self.main], env=self.environment, capture_output=True,
                                 timeout=WAIT_SECONDS).stdout
        header = struct.unpack(">25I", capture[:100])
        header_size, height, bytes_per_line, colours = header[0], header[5], header[12], header[19]
        pixels = capture[header_size + colours * 12:]
        rows = range(height - 16, height - 4)
        return b"".join(pixels[y * bytes_per_line + bytes_per_line // 2:(y + 1) * bytes_per_line] for y in rows)

    def status_changed_from(self, before, what):
        """The status bar once it differs from `before` and has stopped changing: a capture
        taken while it is being redrawn would compare as a state of its own."""
        def settled():
            line = self.status_line()
            if line == before:
                return None
            time.sleep(0.3)
            return line if self.status_line() == line else None
        return wait_for(settled, what)

    def wait_gone(self, pattern, what):
        wait_for(lambda: not self.windows(pattern), what + " to close")

    def escape_from(self, pattern, what):
        """Escape in the dialog, once it has the keyboard: without a window manager a new
        window gets it only when the program asks, a moment after it shows."""
        dialog = wait_for(lambda: self.windows(pattern), what)[0]
        self.xdotool("windowfocus", "--sync", dialog)
        self.press("Escape")
        self.wait_gone(pattern, what)

    def test_f2_at_once_after_the_disc_is_read_opens_the_first_track(self):
        self.press("F2")
        wait_for(lambda: self.windows(TRACK_INFO_FIRST), "Track Information of track 1 after F2")
        self.escape_from(TRACK_INFO_FIRST, "Track Information")

    def test_menus_answer_to_their_letters(self):
        # Alt+E, then T: Edit, Track Info, on the row that is current from the start.
        self.open_menu("alt+e")
        self.press("t")
        wait_for(lambda: self.windows(TRACK_INFO_FIRST), "Track Information after Alt+E, T")
        self.escape_from(TRACK_INFO_FIRST, "Track Information")
        # Alt+E, D: Disc Info.
        self.xdotool("windowfocus", "--sync", self.main)
        self.open_menu("alt+e")
        self.press("d")
        wait_for(lambda: self.windows("^Disc Info$"), "Disc Info after Alt+E, D")
        self.escape_from("^Disc Info$", "Disc Info")

    def test_alt_f_then_x_ends_the_program_and_saves_its_settings(self):
        self.open_menu("alt+f")
        self.press("x")
        status = wait_for(lambda: self.program.poll() is not None and [self.program.returncode],
                          "the program to end after Alt+F, X")[0]
        self.assertEqual(status, 0)
        with open(os.path.join(self.home, "Settings.ini")) as settings:
            self.assertIn("WindowWidth=", settings.read())

    def test_the_pause_key_holds_and_resumes_playback_and_the_status_says_so(self):
        self.assertIsNotNone(shutil.which("xwd"), "xwd is missing (scripts/install-deps installs it)")
        self.xdotool("mousemove", "0", "0")  # no tool tip or status tip under the pointer
        idle = self.status_line()
        self.press("Down", "Down", "Down", "Return")  # the long fourth track
        # The first line after the track starts may be a passing message rather than the
        # playing line, so the playing line is the one a resume brings back, twice alike.
        started = self.status_changed_from(idle, "the status to change when playing starts")
        self.press("ctrl+space")
        paused = self.status_changed_from(started, "the status to say Paused")
        self.assertNotEqual(paused, idle)
        self.press("ctrl+space")
        playing = self.status_changed_from(paused, "the status to say Playing again")
        self.assertNotEqual(playing, idle)
        self.press("ctrl+space")
        wait_for(lambda: self.status_line() == paused, "the status to say Paused a second time")
        self.press("ctrl+space")
        wait_for(lambda: self.status_line() == playing, "the status to say Playing a second time")

    def test_a_window_saved_on_a_larger_screen_opens_whole_on_this_one(self):
        shape = self.xdotool("getwindowgeometry", "--shell", self.main)
        values = dict(line.split("=", 1) for line in shape.split())
        left, top = int(values["X"]), int(values["Y"])
        width, height = int(values["WIDTH"]), int(values["HEIGHT"])
        self.assertGreaterEqual(left, 0, shape)
        self.assertGreaterEqual(top, 0, shape)
        self.assertLessEqual(left + width, SCREEN[0], shape)
        self.assertLessEqual(top + height, SCREEN[1], shape)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: window_keys_test.py SONVAREK_MAKER SAMPLE_CUE")
    PROGRAM, SAMPLE_CUE = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
