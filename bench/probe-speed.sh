#!/usr/bin/env bash
# Probe speed: copies the fixtures N times (default 2000 files) into nested folders under a
# temporary folder, then times `tovalux-probe --json` over all of them and, on the same folder in
# the same run, `mediainfo --Output=JSON` when it is installed. Then the cost of each kind: for
# each fixture folder, K copies (default 500) of its files probed on their own, best of five runs.
#   bench/probe-speed.sh [N] [K]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
N="${1:-2000}"
K="${2:-500}"
PROBE="$ROOT/build/tovalux-probe"
[ -x "$PROBE" ] || { echo "build first: scripts/run or cmake --build build" >&2; exit 1; }

mapfile -t fixtures < <(find "$ROOT/tests/fixtures" -type f ! -name '*.sh' ! -name '*.md' ! -name '*.txt' | sort)
[ ${#fixtures[@]} -gt 0 ] || { echo "no fixtures" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for ((i = 0; i < N; i++)); do
    src="${fixtures[$((i % ${#fixtures[@]}))]}"
    dir="$work/d$((i / 100))/e$((i % 10))"
    mkdir -p "$dir"
    cp "$src" "$dir/$i-$(basename "$src")"
done
find "$work" -type f > "$work.list"
count=$(wc -l < "$work.list")
cat $(cat "$work.list") > /dev/null  # same warm cache for both

now() { date +%s.%N; }
t0=$(now)
tr '\n' '\0' < "$work.list" | xargs -0 "$PROBE" --json > /dev/null || true
t1=$(now)
calc() { awk "BEGIN { print $1 }"; }
ours=$(calc "$count / ($t1 - $t0)")
printf 'tovalux-probe: %d files in %.3f s = %.0f files/s\n' "$count" "$(calc "$t1 - $t0")" "$ours"

if command -v mediainfo > /dev/null && mediainfo --Version > /dev/null 2>&1; then
    t0=$(now)
    mediainfo --Output=JSON "$work" > /dev/null 2>&1 || true
    t1=$(now)
    theirs=$(calc "$count / ($t1 - $t0)")
    printf 'mediainfo:     %d files in %.3f s = %.0f files/s\n' "$count" "$(calc "$t1 - $t0")" "$theirs"
    printf 'ratio: %.1f times mediainfo (goal: 50)\n' "$(calc "$ours / $theirs")"
else
    echo "mediainfo is not installed (or does not run): no comparison"
fi
rm -f "$work.list"

echo "per kind, $K files each (best of 5 runs):"
for dir in "$ROOT"/tests/fixtures/*/; do
    kind=$(basename "$dir")
    mapfile -t files < <(find "$dir" -type f ! -name '*.sh' ! -name '*.md' ! -name '*.txt' | sort)
    [ ${#files[@]} -gt 0 ] || continue
    kw="$work/kind-$kind"
    mkdir -p "$kw"
    for ((i = 0; i < K; i++)); do
        src="${files[$((i % ${#files[@]}))]}"
        cp "$src" "$kw/$i-$(basename "$src")"
    done
    bytes=$(cat "$kw"/* | wc -c)
    best=""
    bestCpu=""
    for run in 1 2 3 4 5; do
        # Wall time, and the processor time of the probe (user and system), which a busy machine
        # disturbs less.
        times=$( { TIMEFORMAT='%R %U %S'; time (find "$kw" -type f -print0 | xargs -0 "$PROBE" --json > /dev/null || true); } 2>&1 )
        took=$(echo "$times" | awk '{ print $1 }')
        cpu=$(echo "$times" | awk '{ print $2 + $3 }')
        if [ -z "$best" ] || [ "$(calc "($took < $best) ? 1 : 0")" = 1 ]; then best=$took; fi
        if [ -z "$bestCpu" ] || [ "$(calc "($cpu < $bestCpu) ? 1 : 0")" = 1 ]; then bestCpu=$cpu; fi
    done
    printf '  %-4s %3d fixtures, %6.1f KB average: %7.1f us per file, %7.1f us processor time\n' "$kind" \
        "${#files[@]}" "$(calc "$bytes / $K / 1024")" "$(calc "$best * 1000000 / $K")" "$(calc "$bestCpu * 1000000 / $K")"
    rm -rf "$kw"
done
