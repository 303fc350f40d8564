#!/usr/bin/env python3
"""Fails when a target of the tree includes a header it may not see.

    scripts/check-layers.py [build folder]      (default: build)

It reads what the build already knows: compile_commands.json (which source file
makes which object of which target), ninja's record of the headers each object
was compiled with (`ninja -t deps`; a source not yet compiled is asked of the
compiler with -MM) and classvue_targets.txt, which CMake writes at configure time
(each target's folder, source list, exported folders and linked targets).

For every header of the tree that a target's object includes, directly or through
other headers, the header's owner is the target whose source list holds it.
A header of another target must be
  - exported by its owner: it lies in one of the owner's exported folders, the
    owner's include/; tests, benchmarks and fuzz targets may also reach a header
    through an internals target they link (a target named *_internals);
  - linked: the owner is among the targets the includer links, directly or not;
  - not from a layer above: LAYERS below gives each folder of the tree its layer,
    and a target of the product may include headers of its own layer or lower.
A file of the product's folders (a tracked .cpp, .c, .h or .qrc) that is in no
target's source list fails too: it would not be built, or its owner is unknown.
The files under tests/, bench/ and fuzz/ are nobody's to guard (their helpers are
shared freely), but their targets are checked as includers of the product's headers.
"""

import json
import os
import shlex
import subprocess
import sys
from collections import defaultdict

# The layers, lowest first: a target's layer is that of the longest folder below
# that holds its CMakeLists.txt. A target may include headers of its own layer
# and of layers below it, never of a layer above.
LAYERS = {
    "common": 0,
    "platform": 1,
    "sdk/engine": 2,
    "standin/wire": 2,
    "standin/nuvix": 3,
    "standin/mevoke": 3,
    "standin/nim": 3,
    "standin/school": 3,
    "sdk/slatrix": 3,
    "client/resources": 4,
    "client/webservice": 4,
    "client/kro/av": 4,
    "client/shell/widgets": 5,
    "client/shell/settings": 5,
    "client/kro": 5,
    "client/player/chatroom": 5,
    "client/player/playback": 5,
    "client/shell": 6,
    "client/kro/window": 7,
    "client/player/window": 7,
    "client/app": 8,
    "standin/school/demotour": 9,
}
# Folders whose targets are tests, benchmarks or fuzz targets: they stand above
# every layer and may reach a target's private headers through its internals target.
TEST_FOLDERS = ("tests", "bench", "fuzz")
HEADER_SUFFIXES = (".h", ".hpp")


class Target:
    def __init__(self, name, kind, folder):
        self.name = name
        self.kind = kind
        self.folder = folder
        self.sources = []
        self.exports = []
        self.links = []
        self.part_of = None


def read_targets(build, root):
    targets = {}
    current = None
    with open(os.path.join(build, "classvue_targets.txt"), encoding="utf-8") as table:
        for line in table:
            word, _, rest = line.rstrip("\n").partition(" ")
            if word == "target":
                name, kind, folder = rest.split(" ", 2)
                current = targets[name] = Target(name, kind, relative(folder, root))
            elif word == "source":
                current.sources.append(relative(rest, root))
            elif word == "export":
                current.exports.append(relative(rest, root))
            elif word == "link":
                current.links.append(rest)
            elif word == "partof":
                current.part_of = rest
    return targets


def relative(path, root):
    """The path below the source root, or None for a file outside the tree."""
    path = os.path.realpath(path)
    if path == root or not path.startswith(root + os.sep):
        return None
    return path[len(root) + 1 :]


def inside(path, folder):
    return folder is not None and (path == folder or path.startswith(folder + "/"))


def layer_of(folder):
    best = None
    for prefix in LAYERS:
        if inside(folder, prefix) and (best is None or len(prefix) > len(best)):
            best = prefix
    return None if best is None else LAYERS[best]


def is_test(target):
    return target.folder is not None and target.folder.split("/")[0] in TEST_FOLDERS


def link_closure(targets, name, seen=None):
    seen = set() if seen is None else seen
    for link in targets[name].links:
        if link in targets and link not in seen:
            seen.add(link)
            link_closure(targets, link, seen)
    return seen


def ninja_deps(build):
    """Object (relative to the build folder) -> the headers ninja recorded for it."""
    out = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True, capture_output=True, text=True).stdout
    deps = {}
    current = None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            obj, _, state = line.partition(": #deps")
            current = deps[obj] = [] if "VALID" in state or "STALE" in state else None
        elif current is not None:
            current.append(line.strip())
    return {obj: files for obj, files in deps.items() if files is not None}


def compiler_deps(entry):
    """The headers of one compile command, asked of the compiler (-MM)."""
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    kept = []
    skip = False
    for arg in args:
        if skip:
            skip = False
        elif arg in ("-o", "-MT", "-MF", "-MQ"):
            skip = True
        elif arg not in ("-MD", "-MMD", "-c"):
            kept.append(arg)
    if kept and os.path.basename(kept[0]) == "ccache":
        kept = kept[1:]
    out = subprocess.run(kept + ["-MM"], cwd=entry["directory"], check=True, capture_output=True, text=True).stdout
    files = out.replace("\\\n", " ").split(":", 1)[1].split()
    return [os.path.join(entry["directory"], f) for f in files]


def tracked_sources(root):
    """The tree's C, C++ and resource files as git knows them (none outside a git checkout)."""
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "*.cpp", "*.c", "*.h", "*.hpp", "*.qrc"], check=True,
                             capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        print("layers: not a git checkout; source lists not compared with the tree", file=sys.stderr)
        return []
    return out.split()


def object_target(output):
    """The target an object belongs to: CMake puts it in .../CMakeFiles/<target>.dir/."""
    for part in output.split("/"):
        if part.endswith(".dir"):
            return part[: -len(".dir")]
    return None


def main():
    root = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
    build = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build"))
    targets = read_targets(build, root)
    owners = defaultdict(list)
    # A header in the lists of a product target and a test is the product's.
    for target in sorted(targets.values(), key=is_test):
        for source in target.sources:
            if source is not None and source.endswith(HEADER_SUFFIXES):
                owners[source].append(target.name)
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as commands:
        entries = json.load(commands)
    recorded = ninja_deps(build)

    problems = set()
    listed = {source for target in targets.values() for source in target.sources if source is not None}
    for path in tracked_sources(root):
        if path.split("/")[0] not in TEST_FOLDERS and path not in listed:
            problems.add("%s is in no target's source list" % path)
    closures = {}
    for entry in entries:
        output = entry.get("output") or entry["command"].split(" -o ", 1)[1].split()[0]
        name = object_target(output)
        if name not in targets:
            continue
        user = targets[name]
        if output in recorded:
            headers = [os.path.join(build, f) for f in recorded[output]]
        elif relative(entry["file"], root) is None or inside(relative(entry["file"], root), relative(build, root)):
            continue  # a generated file not made yet (moc's): it includes the target's own headers
        else:
            try:
                headers = compiler_deps(entry)
            except subprocess.CalledProcessError as error:
                problems.add("%s: the compiler cannot list the headers of %s: %s"
                             % (name, entry["file"], (error.stderr or "").strip().split("\n")[0]))
                continue
        if name not in closures:
            closures[name] = link_closure(targets, name)
        for path in headers:
            header = relative(path, root)
            if header is None or inside(header, relative(build, root)) or not header.endswith(HEADER_SUFFIXES):
                continue
            problem = judge(targets, owners, user, closures[name], header)
            if problem:
                problems.add("%s: %s" % (name, problem))

    for problem in sorted(problems):
        print("layers: " + problem, file=sys.stderr)
    if problems:
        print("layers: %d problems (the layer table is at the top of scripts/check-layers.py)" % len(problems), file=sys.stderr)
        return 1
    print("layers: %d compiled files of %d targets include only what they may" % (len(entries), len(targets)))
    return 0


def judge(targets, owners, user, linked, header):
    """Why `user` may not include `header`, or None when it may."""
    if header.split("/")[0] in TEST_FOLDERS:
        # The helpers of tests and benchmarks are shared among them as they like.
        return None
    names = owners.get(header, [])
    if user.name in names or (user.part_of is not None and user.part_of in names):
        return None
    # Of a header in several lists, the owner that the includer links and that exports it.
    names = sorted(names, key=lambda n: (n not in linked, not any(inside(header, f) for f in targets[n].exports)))
    name = names[0] if names else None
    if name is None:
        return "%s is in no target's source list" % header
    own = targets[name]
    exported = any(inside(header, folder) for folder in own.exports)
    if is_test(user):
        if exported:
            return None
        for link in linked:
            if link.endswith("_internals") and any(inside(header, folder) for folder in targets[link].exports):
                return None
        return "%s is a private header of %s (link its internals target to test it)" % (header, name)
    if not exported:
        return "%s is a private header of %s" % (header, name)
    if name not in linked:
        return "%s belongs to %s, which it does not link" % (header, name)
    mine, theirs = layer_of(user.folder), layer_of(own.folder)
    if mine is None:
        return "its folder %s has no layer" % user.folder
    if theirs is None:
        return "%s belongs to %s, whose folder %s has no layer" % (header, name, own.folder)
    if theirs > mine:
        return "%s belongs to %s, a layer above (%d > %d)" % (header, name, theirs, mine)
    return None


if __name__ == "__main__":
    sys.exit(main())
