#!/usr/bin/env bash
# The installed program under a real X server: it must find its platform plugin and fonts, load
# its boxes, open one, and quit through its menu, saving data/ on the way out.
#   smoke_xvfb.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
mkdir -p "$work/run" "$work/home"
cd "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
unset QT_QPA_PLATFORM
out="$(TOVALUX_SELFTEST=1 timeout 60 xvfb-run -a "$work/prefix/bin/tovalux" 2>&1)" || {
    echo "$out"
    echo "smoke: the program failed"
    exit 1
}
echo "$out"
grep -q "selftest: platform xcb" <<<"$out" || { echo "smoke: not on the X11 platform"; exit 1; }
grep -q "selftest: shown box 0" <<<"$out" || { echo "smoke: no box was shown"; exit 1; }
[ -f data/sectlist.ncm ] || { echo "smoke: data/sectlist.ncm was not saved at close"; exit 1; }
echo "smoke: passed"
