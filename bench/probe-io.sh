#!/usr/bin/env bash
# File I/O calls per probed file, by kind: runs `tovalux-probe` under strace over every fixture and
# over larger files that ffmpeg writes (0.2 to 3.4 MB, moov at the end, a 116 KB cover), and
# counts, per media file, the read, pread64, readv and lseek calls made on its descriptors (every
# descriptor opened on the file counts, from its open to its close).
#   bench/probe-io.sh [probe binary]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PROBE="${1:-$ROOT/build/tovalux-probe}"
[ -x "$PROBE" ] || { echo "build tovalux-probe first" >&2; exit 1; }
command -v strace > /dev/null || { echo "strace is not installed" >&2; exit 1; }

trace="$(mktemp)"
large="$(mktemp -d)"
trap 'rm -rf "$trace" "$large"' EXIT
mapfile -t fixtures < <(find "$ROOT/tests/fixtures" -type f ! -name '*.sh' ! -name '*.md' ! -name '*.txt' | sort)

# Larger files, one folder per kind like the fixtures.
if command -v ffmpeg > /dev/null; then
    ff() { ffmpeg -nostdin -loglevel error -y "$@"; }
    video=(-f lavfi -i testsrc=size=640x360:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100)
    for k in mp4 mkv avi mpg ts flv asf ogg mp3; do mkdir -p "$large/$k"; done
    ff "${video[@]}" -t 20 -c:v libx264 -b:v 2M -c:a aac "$large/mp4/moov_at_end.mp4"
    ff "${video[@]}" -t 20 -c:v libx264 -b:v 2M -c:a aac -movflags +faststart "$large/mp4/faststart.mp4"
    ff "${video[@]}" -t 20 -c:v libx264 -b:v 2M -c:a libvorbis "$large/mkv/h264_vorbis.mkv"
    ff "${video[@]}" -t 20 -c:v mpeg4 -b:v 2M -c:a libmp3lame "$large/avi/mpeg4_mp3.avi"
    ff "${video[@]}" -t 20 -c:v mpeg2video -b:v 3M -c:a ac3 -f vob "$large/mpg/mpeg2_ac3.vob"
    ff "${video[@]}" -t 20 -c:v libx264 -b:v 2M -c:a aac "$large/ts/h264_aac.ts"
    ff "${video[@]}" -t 20 -c:v flv -b:v 2M -c:a libmp3lame -ar 44100 "$large/flv/flv1_mp3.flv"
    ff "${video[@]}" -t 20 -c:v wmv2 -b:v 2M -c:a wmav2 "$large/asf/wmv2_wma.wmv"
    ff -f lavfi -i sine=frequency=440:sample_rate=44100 -t 120 -c:a libvorbis "$large/ogg/vorbis_2min.ogg"
    ff -f lavfi -i testsrc=size=400x400 -frames:v 1 -c:v png -compression_level 0 "$large/cover.png"
    ff -f lavfi -i sine=frequency=440:sample_rate=44100 -i "$large/cover.png" -t 180 -map 0 -map 1 \
        -c:a libmp3lame -b:a 128k -c:v copy -id3v2_version 3 -metadata:s:v comment="Cover (front)" "$large/mp3/cover_art.mp3"
    ff -f lavfi -i sine=frequency=440:sample_rate=44100 -t 180 -c:a libmp3lame -q:a 4 "$large/mp3/vbr_xing.mp3"
    rm -f "$large/cover.png"
fi
mapfile -t larger < <(find "$large" -type f | sort)

strace -qq -s 0 -o "$trace" -e trace=openat,open,read,pread64,readv,lseek,close "$PROBE" "${fixtures[@]}" "${larger[@]}" > /dev/null || true

# Per file: calls on its descriptors. Then per kind (the fixture's folder): files, mean, most.
count() {
awk -v root="$1" '
    function sizeOf(path,   cmd, s) { cmd = "stat -c %s \"" path "\""; cmd | getline s; close(cmd); return s }
    /^(openat|open)\(/ {
        if (match($0, /"[^"]*"/)) path = substr($0, RSTART + 1, RLENGTH - 2); else next
        if (index(path, root) != 1) next
        fd = $NF + 0
        if (fd >= 0) { open_[fd] = path; if (!(path in calls)) calls[path] = 0 }
        next
    }
    /^(read|pread64|readv|lseek)\(/ {
        fd = substr($0, index($0, "(") + 1) + 0
        if (fd in open_) calls[open_[fd]]++
        next
    }
    /^close\(/ { fd = substr($0, index($0, "(") + 1) + 0; delete open_[fd] }
    END {
        for (path in calls) {
            rel = substr(path, length(root) + 1); kind = substr(rel, 1, index(rel, "/") - 1)
            n[kind]++; sum[kind] += calls[path]; if (calls[path] > most[kind]) { most[kind] = calls[path]; worst[kind] = rel }
            all++; total += calls[path]
            if (sizeOf(path) < 10 * 1024 * 1024 && calls[path] > small) { small = calls[path]; smallName = rel }
        }
        printf "%-6s %6s %8s %6s  %s\n", "kind", "files", "mean", "most", "file with the most"
        for (kind in n) printf "%-6s %6d %8.2f %6d  %s\n", kind, n[kind], sum[kind] / n[kind], most[kind], worst[kind] | "sort"
        close("sort")
        if (all) printf "all    %6d %8.2f   (most for a file under 10 MB: %d, %s)\n", all, total / all, small, smallName
    }' "$trace"
}
echo "fixtures:"
count "$ROOT/tests/fixtures/"
if [ ${#larger[@]} -gt 0 ]; then
    echo
    echo "larger files:"
    count "$large/"
    ls -l "${larger[@]}" | awk '{ printf "  %9d %s\n", $5, $NF }' | sed "s|$large/||"
fi
