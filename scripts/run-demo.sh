#!/usr/bin/env bash
# Runs the built demo: the school stand-in with demo data and its demo teacher,
# then the client against it. Without a display the client runs under Xvfb with
# the demo tour (classvue-demo-tour): the stand-in's sign-in page answers by itself
# as the first demo student, the tour confirms the institution, saves the main
# window to demo-screenshot.png and, scrolled down, to demo-scrolled.png, enters
# each kind of lesson in turn and saves demo-<kind>.png for each (live, recorded,
# raisehand, replay, replay-hls, smallclass), then the client closes. Without a built client
# the stand-in alone keeps running until Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."

bin=build/bin
port=18080
classroom_address="${CLASSVUE_CLASSROOM_ADDRESS:-127.0.0.1:18090}"
standin_pid=""
# The record service's test CA, so the client trusts the stand-in's HTTPS.
ca_file="$(mktemp --suffix=-record-ca.pem)"

cleanup() {
  if [ -n "$standin_pid" ] && kill -0 "$standin_pid" 2>/dev/null; then
    kill "$standin_pid" 2>/dev/null || true
    wait "$standin_pid" 2>/dev/null || true
  fi
  rm -f "$ca_file"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ ! -x "$bin/school-standin" ]; then
  echo "run-demo: $bin/school-standin is not built; run scripts/demo.sh" >&2
  exit 1
fi

# Headless: nobody can click on the sign-in page, so it answers by itself, as the
# student whose institution has every kind of lesson.
standin_args=(--ca-file "$ca_file")
if [ -z "${DISPLAY:-}" ] && [ -x "$bin/classvue-demo-tour" ]; then
  standin_args+=(--auto-sign-in 0)
fi

# The chat-room keys are secrets of an installation, never built in: the demo makes
# a pair for this run (unless given) and hands them to the stand-in and the client.
export CLASSVUE_NIM_APP_KEY="${CLASSVUE_NIM_APP_KEY:-$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')}"
export CLASSVUE_NIM_DB_KEY="${CLASSVUE_NIM_DB_KEY:-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')}"
CLASSVUE_CLASSROOM_ADDRESS="$classroom_address" "$bin/school-standin" "${standin_args[@]}" &
standin_pid=$!

# Wait for the stand-in's web port.
for _ in $(seq 1 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    break
  fi
  if ! kill -0 "$standin_pid" 2>/dev/null; then
    echo "run-demo: the school stand-in ended early" >&2
    exit 1
  fi
  sleep 0.1
done

export CLASSVUE_WEB_BASE_URL="http://127.0.0.1:$port"
export CLASSVUE_SITE_BASE_URL="http://127.0.0.1:$port"
export CLASSVUE_BOARD_PAGE_HOST="http://127.0.0.1:$port"
export CLASSVUE_CLASSROOM_ADDRESS="$classroom_address"
export CLASSVUE_CA_FILE="$ca_file"
export QTWEBENGINE_DISABLE_SANDBOX=1

if [ ! -x "$bin/Classvue" ] || { [ -z "${DISPLAY:-}" ] && [ ! -x "$bin/classvue-demo-tour" ]; }; then
  echo "run-demo: the client ($bin/Classvue) is not built yet; the stand-in keeps running (Ctrl-C ends it)."
  wait "$standin_pid"
  exit 0
fi

if [ -n "${DISPLAY:-}" ]; then
  "$bin/Classvue"
else
  echo "run-demo: no display; the client tours its lessons under Xvfb: demo-screenshot.png, demo-scrolled.png and demo-<kind>.png"
  # libvlc's default video output finds no converter under Xvfb; there is no sound card.
  export CLASSVUE_VLC_ARGS="${CLASSVUE_VLC_ARGS:---vout=xcb_x11 --aout=alsa --alsa-audio-device=null}"
  # A session bus of the tour's own, gone after it: without one, libdbus would fork
  # the client (and libvlc's video output) to start a bus that outlives the tour.
  dbus-run-session --config-file="$PWD/scripts/session-bus.conf" -- \
  xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" bash -c '
    "$1" &
    client=$!
    # The tour takes about a minute; it closes the client at its end.
    for _ in $(seq 1 180); do
      kill -0 "$client" 2>/dev/null || break
      sleep 1
    done
    if kill -0 "$client" 2>/dev/null; then
      echo "run-demo: the tour did not finish in time; ending the client" >&2
      kill "$client" 2>/dev/null || true
    fi
    wait "$client" 2>/dev/null || true
  ' run-demo "$bin/classvue-demo-tour"
fi
