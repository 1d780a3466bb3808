#!/usr/bin/env bash
# Drag-out to another program under a real X server: the program's drag of list lines is dropped
# on a second program, which must receive the files' URLs (the media file and, with With-File
# Mode 0, its related files), for Drag-Out Mode 0 (move) and 1 (copy). The mouse is driven with
# xdotool; without it the test is skipped (exit 77).
#   drag_out_xvfb.sh BUILD_DIR            (runs itself again under xvfb-run)
set -euo pipefail
build="$1"
if [ -z "${DRAG_OUT_UNDER_X:-}" ]; then
    command -v xdotool >/dev/null || { echo "drag-out: no xdotool here; skipped"; exit 77; }
    export DRAG_OUT_UNDER_X=1
    exec timeout 120 xvfb-run -a -s "-screen 0 1024x600x24" "$0" "$@"
fi
work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
unset QT_QPA_PLATFORM
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$work/media" "$HOME"
printf 'movie' >"$work/media/a.avi"
printf 'subtitles' >"$work/media/a.srt"
printf 'other' >"$work/media/b.mkv"

status=0
for case in "0 0 3" "1 0 3" "1 1 2"; do
    set -- $case
    mode=$1 withfile=$2 want=$3
    "$build/tovalux_drop_target" >"$work/target.out" 2>"$work/target.err" &
    target=$!
    "$build/tovalux_drag_source" "$mode" "$withfile" "$work/media/a.avi" "$work/media/b.mkv" >"$work/source.out" 2>"$work/source.err" &
    source=$!
    xdotool search --sync --name "tovalux drop target" >/dev/null
    xdotool search --sync --name "tovalux drag source" >/dev/null
    sleep 1
    xdotool mousemove 150 250 mousedown 1
    sleep 0.3
    for x in 170 250 400 550 700 720; do xdotool mousemove "$x" 250; sleep 0.2; done
    xdotool mouseup 1
    wait "$target" || true
    sleep 0.5
    kill "$source" 2>/dev/null || true
    wait "$source" 2>/dev/null || true
    got="$(grep -c '^url ' "$work/target.out" || true)"
    echo "Drag-Out Mode $mode, With-File Mode $withfile:"
    sed 's/^/  /' "$work/target.out"
    if [ "$got" != "$want" ] || ! grep -qx "url $work/media/a.avi" "$work/target.out"; then
        echo "drag-out: expected $want URLs"; cat "$work/source.out" "$work/source.err" "$work/target.err"; status=1
    fi
    # Qt's actions: 1 copy, 2 move.
    action=$([ "$mode" = 0 ] && echo 2 || echo 1)
    grep -q "action $action\$" "$work/target.out" || { echo "drag-out: the drop was not offered as action $action"; status=1; }
    if [ "$withfile" = 0 ] && ! grep -qx "url $work/media/a.srt" "$work/target.out"; then
        echo "drag-out: the related file a.srt was not handed out"; status=1
    fi
done
[ "$status" = 0 ] && echo "drag-out: passed"
exit "$status"
