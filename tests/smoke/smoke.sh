#!/usr/bin/env bash
# Starts the real zrm under Xvfb in a fresh program folder holding only the
# built assets, waits for its main window and takes a screenshot.
# Usage: smoke.sh ZRM_BINARY ASSET_DIR SCREENSHOT [ZRM_ARGS...]
set -euo pipefail
zrm="$1" assets="$2" shot="$3"
shift 3

home="$(mktemp -d)"
trap 'kill "${pid:-}" "${xvfb:-}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$home"' EXIT
cp "$assets/ZRM.inf" "$assets/ZRM.hlp" "$assets/logo.gif" "$home/"
export XDG_RUNTIME_DIR="$home/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# A real X window on the Xvfb display, whatever platform the caller exported
# (test runs often export QT_QPA_PLATFORM=offscreen for the widget tests).
export QT_QPA_PLATFORM=xcb

# Before the screenshot: with ZRM_SMOKE_RECORDS=N, until a first log file under
# data/ (the demo's is in data/demo/) holds N records, live readings are on
# screen then (bounded by 20 s); else a moment for the first paint.
settle() {
    local want="${ZRM_SMOKE_RECORDS:-0}"
    if [ "$want" -eq 0 ]; then
        sleep 1
        return 0
    fi
    for _ in $(seq 1 200); do
        local log
        log=$(find "$home/data" -name ZRM.000 2>/dev/null | head -n1)
        [ -n "$log" ] && [ "$(wc -l <"$log")" -gt "$want" ] && return 0
        sleep 0.1
    done
    echo "the log file holds fewer than $want records after 20 s"
    exit 1
}

run() {
    "$zrm" --home "$home" "$@" &
    pid=$!
    for _ in $(seq 1 100); do
        if xwininfo -root -tree 2>/dev/null | grep -q '"ZRM"'; then
            settle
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

# The server picks a display number no other server holds and writes it once
# it takes connections: a number picked beforehand may still belong to a
# server that is going away, and the program then loses its display. Two
# servers started at the same moment (the smoke tests run side by side) can
# still both reach for one number and one of them go away; a server that does
# not answer is started again. Without -noreset the server resets when its
# last client leaves, the check below included, and refuses the program while
# it does, for longer on a loaded machine.
start_xvfb() {
    : >"$home/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$home/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 1 100); do
        [ -s "$home/display" ] && break
        kill -0 "$xvfb" 2>/dev/null || return 1
        sleep 0.1
    done
    [ -s "$home/display" ] || return 1
    export DISPLAY=":$(head -n1 "$home/display")"
    for _ in $(seq 1 20); do
        xwininfo -root >/dev/null 2>&1 && kill -0 "$xvfb" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
for attempt in 1 2 3; do
    start_xvfb && break
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    [ "$attempt" -lt 3 ] || { echo "Xvfb did not start"; exit 1; }
done
run "$@"
