#!/usr/bin/env python3
"""Runs one test command the way every test of the suite runs (ctest calls it):

  run-test.py [--x11] [--timeout SECONDS] -- COMMAND [ARGUMENTS...]

- A private session bus (scripts/session-bus.conf) of the test's own, so that
  neither our programs nor the libraries they load (libvlc's screensaver inhibit,
  Qt's accessibility bridge) ever start one themselves: libdbus does that by
  forking the caller, which can hang for ever in a threaded program.
- With --x11, an X server of its own (Xvfb picks a free display itself with
  -displayfd, which avoids the display-number race of starting several at once),
  so GUI tests that run in parallel never see each other's windows.
- Nothing the test starts outlives it. This runner is the subreaper of everything
  below it, so a process whose parent ended still counts as the test's. Once the
  test has ended, any process of the test still running after a short grace fails
  the test, named, and is killed. The X server and the bus stay up until then: on
  a student's desktop they do not end with our program, so neither may a client
  of theirs that the test left behind end with them here.
- --timeout is ctest's limit for the test. A test still running some time before
  it (hang_limit) has the stacks of its processes printed (gdb) and is killed, so
  a hang is reported with where it hangs before ctest ends it without a word.

The exit code is the test's, or 1 when the runner failed it.
"""

import ctypes
import os
import select
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUS_CONFIG = os.path.join(HERE, "session-bus.conf")
PR_SET_CHILD_SUBREAPER = 36
# What a process of the test gets to end by itself once the test has ended: one
# that is already ending (a server's workers after their master, the whiteboard's
# render process, which ends its browser engine within 10 s of its host) is not
# one that was left behind.
LEFTOVER_GRACE_S = 15.0
# How long one process's stacks may take to print.
STACK_DUMP_LIMIT_S = 30
# What a hung test's stacks and the runner's own end (killing the test, stopping
# the X server and the bus) take at most, before ctest's limit would end the run.
HANG_MARGIN_S = 90
# How long the X server or the bus gets to end once asked to.
SERVER_STOP_LIMIT_S = 10


def say(text):
    sys.stderr.write("run-test: %s\n" % text)
    sys.stderr.flush()


def read_stat(pid):
    """(parent, state, name) of a process, or None when it is gone."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            data = f.read().decode("utf-8", "replace")
    except OSError:
        return None
    # The name is in parentheses and may hold blanks and parentheses itself.
    open_at = data.find("(")
    close_at = data.rfind(")")
    if open_at < 0 or close_at < 0:
        return None
    rest = data[close_at + 2:].split()
    if len(rest) < 2:
        return None
    return int(rest[1]), rest[0], data[open_at + 1:close_at]


def command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            parts = f.read().split(b"\0")
    except OSError:
        return ""
    return " ".join(p.decode("utf-8", "replace") for p in parts if p)


def descendants(root, exclude=()):
    """The running (not yet ended) processes below root, parents before children."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        stat = read_stat(int(entry))
        if stat is None:
            continue
        children.setdefault(stat[0], []).append((int(entry), stat))
    found = []
    todo = [root]
    while todo:
        parent = todo.pop(0)
        for pid, (_, state, name) in children.get(parent, []):
            if pid in exclude:
                continue
            todo.append(pid)
            if state not in ("Z", "X"):
                found.append((pid, name))
    return found


def hang_limit(timeout):
    """When a test with ctest's limit timeout is taken for hung, and how long its
    stacks may then take to print. The margin before ctest's limit is HANG_MARGIN_S,
    but never more than half the timeout: a test with a short timeout still gets
    half of it to run (a 60 s timeout: hung after 30 s), where a fixed margin would
    leave it no time at all. Two thirds of the margin are for the stacks, the rest
    is for killing the test and stopping the X server and the bus."""
    margin = min(HANG_MARGIN_S, timeout / 2.0)
    return timeout - margin, margin * 2.0 / 3.0


def reap_orphans():
    """Waits for the ended processes that were handed to this subreaper."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def kill_below(root, exclude=()):
    """Kills every process below root but the excluded ones, listed the moment it
    kills: a pid listed earlier may since have ended and been given to a process
    that is not ours. Lists again until none is left, since one may have started
    another meanwhile, and waits for the ended ones handed to this subreaper."""
    deadline = time.monotonic() + SERVER_STOP_LIMIT_S
    while True:
        left = descendants(root, exclude)
        if not left:
            return
        if time.monotonic() > deadline:
            # Only one stuck in the kernel outlives SIGKILL that long.
            for pid, name in left:
                say("process %d (%s) does not end when killed" % (pid, name))
            return
        for pid, _ in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.05)
        reap_orphans()


def print_stacks(pid, name, limit_s):
    say("stacks of %d (%s: %s):" % (pid, name, command_line(pid)))
    try:
        subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "set pagination off",
                        "-ex", "thread apply all bt"],
                       stdin=subprocess.DEVNULL, stdout=sys.stderr, stderr=subprocess.STDOUT,
                       timeout=limit_s, check=False)
    except FileNotFoundError:
        say("gdb is not installed; no stacks")
    except subprocess.TimeoutExpired:
        say("gdb took longer than %g s for %d" % (limit_s, pid))


def read_line(fd, limit_s, what):
    """One line that a server writes on a pipe once it is ready."""
    data = b""
    deadline = time.monotonic() + limit_s
    while b"\n" not in data:
        left = deadline - time.monotonic()
        if left <= 0:
            raise RuntimeError("%s was not ready within %d s" % (what, limit_s))
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            continue
        chunk = os.read(fd, 256)
        if not chunk:
            raise RuntimeError("%s ended before it was ready" % what)
        data += chunk
    return data.split(b"\n", 1)[0].decode().strip()


def start_server(command, tmp, log_name, what):
    """Starts a server that writes a line on the descriptor given with "{fd}" once
    it is ready: the server and that line. Its output goes to a log in tmp, shown
    only when it does not come up."""
    read_end, write_end = os.pipe()
    log_path = os.path.join(tmp, log_name)
    with open(log_path, "wb") as log:
        server = subprocess.Popen([part.replace("{fd}", str(write_end)) for part in command],
                                  stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=(write_end,))
    os.close(write_end)
    try:
        return server, read_line(read_end, 60, what)
    except RuntimeError:
        stop(server)
        with open(log_path, "rb") as log:
            sys.stderr.write(log.read().decode("utf-8", "replace"))
        raise
    finally:
        os.close(read_end)


def start_bus(tmp):
    return start_server(["dbus-daemon", "--config-file=" + BUS_CONFIG, "--nofork", "--nopidfile",
                         "--address=unix:path=" + os.path.join(tmp, "bus"), "--print-address={fd}"],
                        tmp, "bus.log", "the session bus")


def start_x_server(tmp):
    # A minute for the server to come up: only a server that hangs takes that long.
    xvfb, display = start_server(["Xvfb", "-displayfd", "{fd}", "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                                  "-noreset"], tmp, "xvfb.log", "the X server")
    return xvfb, ":" + display


def stop(server):
    if server is None or server.poll() is not None:
        return
    server.terminate()
    try:
        server.wait(timeout=SERVER_STOP_LIMIT_S)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


def wait_for_leftovers(exclude):
    """The test's processes still running after the grace (none once they have all
    ended by themselves)."""
    deadline = time.monotonic() + LEFTOVER_GRACE_S
    left = descendants(os.getpid(), exclude)
    while left and time.monotonic() < deadline:
        time.sleep(0.1)
        reap_orphans()
        left = descendants(os.getpid(), exclude)
    return left


def end_hung_test(test, test_name, timeout, limit, dump_budget, exclude):
    """Prints the stacks of the hung test's processes (the test's own first), within
    dump_budget, and kills them."""
    say("%s has not ended within %g s (ctest ends it at %g s); the stacks of its processes follow"
        % (test_name, limit, timeout))
    started = time.monotonic()
    processes = descendants(os.getpid(), exclude)
    processes.sort(key=lambda process: process[0] != test.pid)
    for pid, name in processes:
        left_s = dump_budget - (time.monotonic() - started)
        if left_s < 1:
            say("no time left for the stacks of the other processes")
            break
        print_stacks(pid, name, min(STACK_DUMP_LIMIT_S, left_s))
    kill_below(os.getpid(), exclude)


def main(argv):
    x11 = False
    timeout = None
    while argv and argv[0] != "--":
        if argv[0] == "--x11":
            x11 = True
            argv = argv[1:]
        elif argv[0] == "--timeout" and len(argv) > 1:
            try:
                timeout = float(argv[1])
            except ValueError:
                timeout = 0
            if not timeout > 0:
                say("--timeout takes a number of seconds above 0, not %s" % argv[1])
                return 2
            argv = argv[2:]
        else:
            say("unknown argument: %s" % argv[0])
            return 2
    command = argv[1:]
    if not command:
        say("usage: run-test.py [--x11] [--timeout SECONDS] -- COMMAND [ARGUMENTS...]")
        return 2
    test_name = os.path.basename(command[0])
    limit = dump_budget = None
    if timeout is not None:
        limit, dump_budget = hang_limit(timeout)

    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        say("cannot become the subreaper of the test's processes (errno %d)" % ctypes.get_errno())
        return 1

    env = dict(os.environ)
    bus = xvfb = test = None
    stopping = []

    def on_signal(number, _frame):
        stopping.append(number)
        if test is not None and test.poll() is None:
            test.send_signal(number)

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)

    with tempfile.TemporaryDirectory(prefix="run-test-") as tmp:
        try:
            bus, env["DBUS_SESSION_BUS_ADDRESS"] = start_bus(tmp)
            if x11:
                xvfb, env["DISPLAY"] = start_x_server(tmp)
        except (OSError, RuntimeError) as error:
            say("%s: %s" % (test_name, error))
            stop(xvfb)
            stop(bus)
            return 1
        servers = {p.pid for p in (bus, xvfb) if p is not None}

        rc = 1
        hung = False
        try:
            test = subprocess.Popen(command, env=env)
            rc = test.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            hung = True
            end_hung_test(test, test_name, timeout, limit, dump_budget, servers)
            test.wait()
        except OSError as error:
            say("%s did not start: %s" % (test_name, error))

        # What is still running below this runner was started by the test. It is
        # looked for while the X server and the bus are up, as they would be on a
        # desktop: a client of theirs left behind must not end with them unseen.
        if not hung:
            left = wait_for_leftovers(servers)
            for pid, name in left:
                say("%s left process %d running (%s: %s)" % (test_name, pid, name, command_line(pid)))
            if left:
                rc = rc or 1
            kill_below(os.getpid(), servers)

        stop(xvfb)
        stop(bus)
        # Nothing outlives the runner, not even what the servers started themselves.
        kill_below(os.getpid())

    if stopping:
        return 128 + stopping[0]
    if hung:
        return 1
    if rc < 0:  # ended by a signal
        say("%s ended by signal %d" % (test_name, -rc))
        return 128 - rc
    return rc


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
