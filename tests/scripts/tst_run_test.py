#!/usr/bin/env python3
"""The test runner (scripts/run-test.py) on small shell tests: what a test leaves
running fails it, named, also an X client that would otherwise end with the
runner's X server; what ends by itself within the grace does not, and has the X
server and the bus to talk to meanwhile; a short timeout still gives the test time
to run, and a hung test is ended with its stacks.

  tst_run_test.py [RUNNER]    (scripts/run-test.py by default)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(HERE, "..", "..", "scripts", "run-test.py")

# name, runner arguments, the test (a shell script, run in a folder of its own
# where it writes "pid" for the process it leaves), the exit code the runner gives,
# what its output says ({pid}: the number in "pid"), what it never says, the files
# the test must have written.
CASES = [
    ("clean", [], "sleep 0.2 & wait", 0, [], ["left process"], []),
    ("clean X client", ["--x11"], "xdpyinfo > /dev/null", 0, [], ["left process"], []),
    ("failing test", [], "exit 3", 3, [], ["left process"], []),
    ("X client left running", ["--x11"],
     # Once xev has written its window's id it is a client of the X server.
     "xev > xev.out & echo $! > pid; until [ -s xev.out ] || ! kill -0 $!; do sleep 0.1; done",
     1, ["sh left process {pid} running (xev: xev)"], [], []),
    ("process left running", [], "sleep 100 & echo $! > pid",
     1, ["sh left process {pid} running (sleep: sleep 100)"], [], []),
    ("process left running by a GUI test", ["--x11"], "sleep 100 & echo $! > pid",
     1, ["sh left process {pid} running (sleep: sleep 100)"], [], []),
    ("process ending within the grace", ["--x11"],
     "(sleep 2; xdpyinfo > /dev/null && dbus-send --session --dest=org.freedesktop.DBus --print-reply"
     " /org/freedesktop/DBus org.freedesktop.DBus.GetId > /dev/null && touch served) & exit 0",
     0, [], ["left process"], ["served"]),
    ("short timeout", ["--timeout", "60"], "sleep 2", 0, [], ["has not ended"], []),
    ("hung test", ["--timeout", "8"], "sleep 1000 & echo $! > pid; sleep 1000",
     1, ["sh has not ended within 4 s", "stacks of"], ["left process"], []),
]


def running(pid):
    """Whether that process runs (and has not merely ended unwaited for)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except OSError:
        return False


class RunnerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # All at once: most of them wait out the runner's grace.
        cls.runs = {}
        for name, arguments, script, _, _, _, _ in CASES:
            folder = tempfile.mkdtemp(prefix="tst_run_test-")
            runner = subprocess.Popen([sys.executable, RUNNER] + arguments + ["--", "sh", "-c", script],
                                      cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT)
            cls.runs[name] = (folder, runner)
        for name in cls.runs:
            folder, runner = cls.runs[name]
            output = runner.communicate()[0].decode("utf-8", "replace")
            cls.runs[name] = (folder, runner.returncode, output)

    @classmethod
    def tearDownClass(cls):
        for folder, _, _ in cls.runs.values():
            shutil.rmtree(folder, ignore_errors=True)

    def test_runner(self):
        for name, _, _, code, said, unsaid, files in CASES:
            with self.subTest(name):
                folder, returncode, output = self.runs[name]
                pid = None
                if os.path.exists(os.path.join(folder, "pid")):
                    with open(os.path.join(folder, "pid")) as f:
                        pid = int(f.read())
                self.assertEqual(returncode, code, output)
                for text in said:
                    self.assertIn(text.format(pid=pid), output)
                for text in unsaid:
                    self.assertNotIn(text, output)
                for file in files:
                    self.assertTrue(os.path.exists(os.path.join(folder, file)), "%s not written\n%s" % (file, output))
                if pid is not None:
                    self.assertFalse(running(pid), "process %d still runs\n%s" % (pid, output))


if __name__ == "__main__":
    if len(sys.argv) > 1:
        RUNNER = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
