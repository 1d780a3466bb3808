#!/usr/bin/env bash
# Indexing speed: copies the media fixtures N times (default 10,000 files) into nested folders
# under a temporary folder, then times `tovalux-box index` of that folder into a new box (in a
# temporary current folder, so the box files land there too) and, on the same folder in the same
# run, `mediainfo --Output=JSON` when it is installed.
#   bench/index-speed.sh [N]
# TOVALUX_BOX names another tovalux-box binary (default: build/tovalux-box).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
N="${1:-10000}"
BOX="${TOVALUX_BOX:-$ROOT/build/tovalux-box}"
[ -x "$BOX" ] || { echo "build first: scripts/run or cmake --build build" >&2; exit 1; }

# Only files the walk takes for media files, so both programs read the same set.
media_ext='\.(wma|wmv|asf|avi|mpg|mpeg|mp3|ogg|ogm|mkv|mp4|m4v|m4a|mov|flv|vob|mp2|k3g|skm|3gp|mts|ts|tp|m2ts)$'
mapfile -t fixtures < <(find "$ROOT/tests/fixtures" -type f | grep -iE "$media_ext" | sort)
[ ${#fixtures[@]} -gt 0 ] || { echo "no media fixtures" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
media="$work/media"
for ((i = 0; i < N; i++)); do
    src="${fixtures[$((i % ${#fixtures[@]}))]}"
    dir="$media/d$((i / 100))/e$((i % 10))"
    mkdir -p "$dir"
    cp "$src" "$dir/$i-$(basename "$src")"
done
count=$(find "$media" -type f | wc -l)
bytes=$(du -sb "$media" | cut -f1)
find "$media" -type f -exec cat {} + > /dev/null  # same warm cache for both
mkdir "$work/run"
(cd "$work/run" && "$BOX" new Bench)

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
t0=$(now)
result=$(cd "$work/run" && "$BOX" index Bench "$media" 2>/dev/null)
t1=$(now)
ours=$(calc "$count / ($t1 - $t0)")
printf 'files: %d (%d fixtures, %.1f MB)\n' "$count" "${#fixtures[@]}" "$(calc "$bytes / 1048576")"
printf 'tovalux-box index: %d files in %.3f s = %.0f files/s (%s)\n' "$count" "$(calc "$t1 - $t0")" "$ours" "$result"

if command -v mediainfo > /dev/null && mediainfo --Version > /dev/null 2>&1; then
    t0=$(now)
    mediainfo --Output=JSON "$media" > /dev/null 2>&1 || true
    t1=$(now)
    theirs=$(calc "$count / ($t1 - $t0)")
    printf 'mediainfo:         %d files in %.3f s = %.0f files/s\n' "$count" "$(calc "$t1 - $t0")" "$theirs"
    printf 'ratio: %.1f times mediainfo (goal: 30)\n' "$(calc "$ours / $theirs")"
else
    echo "mediainfo is not installed (or does not run): no comparison"
fi
