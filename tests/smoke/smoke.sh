#!/usr/bin/env bash
# Starts the real zrm under Xvfb in a fresh program folder holding only the
# built assets, waits for its main window and takes a screenshot.
# Usage: smoke.sh ZRM_BINARY ASSET_DIR SCREENSHOT [ZRM_ARGS...]
set -euo pipefail
zrm="$1" assets="$2" shot="$3"
shift 3

home="$(mktemp -d)"
trap 'kill "${pid:-}" 2>/dev/null || true; wait "${pid:-}" 2>/dev/null || true; rm -rf "$home"' EXIT
cp "$assets/ZRM.inf" "$assets/ZRM.hlp" "$assets/logo.gif" "$home/"
export XDG_RUNTIME_DIR="$home/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# A real X window on the Xvfb display, whatever platform the caller exported
# (test runs often export QT_QPA_PLATFORM=offscreen for the widget tests).
export QT_QPA_PLATFORM=xcb

run() {
    "$zrm" --home "$home" "$@" &
    pid=$!
    for _ in $(seq 1 100); do
        if xwininfo -root -tree 2>/dev/null | grep -q '"ZRM"'; then
            sleep "${ZRM_SMOKE_SETTLE:-1}"
            import -window root "$shot"
            kill "$pid"
            wait "$pid" 2>/dev/null || true
            [ -d "$home/data" ] || { echo "no data folder created"; exit 1; }
            echo "window shown; screenshot in $shot"
            exit 0
        fi
        kill -0 "$pid" 2>/dev/null || { echo "zrm ended before showing its window"; exit 1; }
        sleep 0.1
    done
    echo "zrm showed no window within 10 s"
    exit 1
}

if [ -z "${ZRM_SMOKE_INNER:-}" ]; then
    ZRM_SMOKE_INNER=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$zrm" "$assets" "$shot" "$@"
fi
# The server may be handed over a moment before it takes connections, and a
# program that cannot connect ends at once.
for _ in $(seq 1 50); do
    xwininfo -root >/dev/null 2>&1 && break
    sleep 0.1
done
run "$@"
