#!/usr/bin/env bash
# Runs the built demo: the school stand-in with demo data, then the client against
# it. Without a display the client runs under Xvfb, the stand-in's sign-in page
# answers by itself as the demo student with one institution (so the main window
# opens without a click), and a screenshot of the screen is saved to
# demo-screenshot.png after about fifteen seconds. Without a built client the
# stand-in alone keeps running until Ctrl-C.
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

# Headless: nobody can click on the sign-in page, so it answers by itself.
standin_args=(--ca-file "$ca_file")
if [ -z "${DISPLAY:-}" ] && [ -x "$bin/Classvue" ]; then
  standin_args+=(--auto-sign-in 1)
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

if [ ! -x "$bin/Classvue" ]; then
  echo "run-demo: the client ($bin/Classvue) is not built yet; the stand-in keeps running (Ctrl-C ends it)."
  wait "$standin_pid"
  exit 0
fi

if [ -n "${DISPLAY:-}" ]; then
  "$bin/Classvue"
else
  echo "run-demo: no display; running the client under Xvfb, screenshot in demo-screenshot.png"
  # libvlc's default video output finds no converter under Xvfb.
  export CLASSVUE_VLC_ARGS="${CLASSVUE_VLC_ARGS:---vout=xcb_x11}"
  xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" bash -c '
    "$1" &
    client=$!
    sleep 15
    import -window root demo-screenshot.png || echo "run-demo: screenshot failed" >&2
    kill "$client" 2>/dev/null || true
    wait "$client" 2>/dev/null || true
  ' run-demo "$bin/Classvue"
fi
