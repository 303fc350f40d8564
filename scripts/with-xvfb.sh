#!/usr/bin/env bash
# Runs one command inside an X server of its own, so GUI tests that run in
# parallel never see each other's windows. Xvfb picks a free display itself
# (-displayfd), which avoids the display-number race of starting several at once.
set -u
tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
# A minute for the server to come up: only a server that hangs takes that long.
for _ in $(seq 1 1200); do
  [ -s "$tmp/display" ] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "with-xvfb: the X server did not start:" >&2
    cat "$tmp/xvfb.log" >&2
    rm -rf "$tmp"
    exit 1
  fi
  sleep 0.05
done
export DISPLAY=":$(head -n1 "$tmp/display")"
"$@"
rc=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
rm -rf "$tmp"
exit "$rc"
