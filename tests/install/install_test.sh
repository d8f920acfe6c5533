#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs
# from it: the program folder, relative launchers, a valid desktop entry and
# the icons at their sizes. It then moves the prefix elsewhere and starts the
# installed launcher in an X server with a window manager: without a display
# it must say so in one line and end with status 1; with one, the main window
# must appear and show the help (found through the accessibility bus by the
# names of its menu and item), the program must end with exit code 0 when
# the window is closed, and Tandem.ini must have been written in the
# installed program folder.
# Usage: install_test.sh BUILD_DIR HAS_BATCH_TOOL HAS_BATCH_MAN_PAGE
set -euo pipefail

if [ -z "${INSIDE_XVFB:-}" ]; then
  export INSIDE_XVFB=1
  # Its own range of display numbers, away from the other test that starts
  # an X server at the same time.
  exec xvfb-run -a -n 170 -s "-screen 0 1280x800x24" dbus-run-session -- "$0" "$@" \
    2> >(grep -v '^dbus-daemon\[' >&2)
fi

# shellcheck source-path=SCRIPTDIR source=../support/xsession.sh
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../support/xsession.sh"

build=$(cd "$1" && pwd)
has_batch=$2
has_man=$3
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
runtime_dir_in "$work"
prefix="$work/prefix"
app_dir=lib/lumivex
passed=0

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { passed=$((passed + 1)); }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }

# A launcher is a relative link to a program in the program folder.
check_launcher() { # name program
  local link="$prefix/bin/$1" target
  [ -L "$link" ] || fail "$link is not a symbolic link"
  target=$(readlink "$link")
  [ "${target#/}" = "$target" ] || fail "$link points to an absolute path: $target"
  [ "$(readlink -f "$link")" = "$(readlink -f "$prefix/$app_dir/$2")" ] ||
    fail "$link does not lead to $app_dir/$2"
  [ -x "$prefix/$app_dir/$2" ] || fail "$app_dir/$2 is not executable"
  # Nothing may still come from the build tree.
  if readelf -d "$prefix/$app_dir/$2" | grep -E 'RPATH|RUNPATH' | grep -qF "$build"; then
    fail "$app_dir/$2 has a run path into the build tree"
  fi
  if ldd "$prefix/$app_dir/$2" | grep -qF "$build"; then
    fail "$app_dir/$2 loads a library from the build tree"
  fi
}
check_launcher lumivex Tandem
[ -r "$prefix/$app_dir/Zeb3d.hlp" ] || fail "help file not in the program folder"
pass

entry="$prefix/share/applications/lumivex.desktop"
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "desktop entry does not validate"
grep -qx 'Name=Lumivex' "$entry" || fail "desktop entry name"
grep -qx 'Categories=Graphics;' "$entry" || fail "desktop entry categories"
grep -qx 'Icon=lumivex' "$entry" || fail "desktop entry icon"
grep -qxF "Exec=\"$prefix/bin/lumivex\"" "$entry" || fail "desktop entry Exec: $(grep Exec= "$entry")"
pass

png_size() { # file: prints "width height" from the PNG header
  [ "$(od -An -tx1 -N8 "$1" | tr -d ' \n')" = 89504e470d0a1a0a ] || return 1
  od -An -tu1 -j16 -N8 "$1" |
    awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }'
}
for size in 48 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/lumivex.png"
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
  [ "$(png_size "$icon")" = "$size $size" ] || fail "$icon is not a $size x $size PNG"
done
pass

if [ "$has_batch" = 1 ]; then
  check_launcher tandem-batch tandem-batch
  "$prefix/bin/tandem-batch" --version >/dev/null || fail "installed tandem-batch --version"
  pass
elif [ -e "$prefix/bin/tandem-batch" ]; then
  fail "a batch launcher without a batch tool"
fi
if [ "$has_man" = 1 ]; then
  [ -f "$prefix/share/man/man1/tandem-batch.1" ] || fail "batch tool's man page not installed"
  pass
fi

# Links relative to the prefix keep working when it moves.
mv "$prefix" "$work/moved"
prefix="$work/moved"
ini="$prefix/$app_dir/Tandem.ini"

status=0
out=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/lumivex" 2>"$work/err") || status=$?
[ "$status" -eq 1 ] || fail "exit code $status without a display"
[ -z "$out" ] && [ "$(cat "$work/err")" = "lumivex: no display: set DISPLAY, or run it under xvfb-run" ] ||
  fail "output without a display: $out $(cat "$work/err")"
[ ! -e "$ini" ] || fail "Tandem.ini written without a display"
pass

start_window_manager || fail "openbox did not start"
start_accessibility_bus || fail "no accessibility bus"

(cd / && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$prefix/bin/lumivex") >"$work/out.log" 2>&1 &
pid=$!
frame=$(wait_window "$patience" '^Lumivex$') || fail "no frame window 'Lumivex' from the installed program"
# The installed folder has no settings file yet: a notice says it is made.
notice=$(wait_window "$patience" '^Notice$') || fail "no notice about the new settings file"
activate "$notice"
xdotool key --clearmodifiers Return
wait_until "$patience" window_gone "$notice" || fail "the notice stayed after Return"
# The help file is found beside the installed program: Help > Contents.
activate "$frame"
choose ' Help ' Contents
help=$(wait_window "$patience" '^Lumivex Help$') || fail "Help > Contents shows no help in the installed program"
wmctrl -i -c "$help"
wait_until "$patience" window_gone "$help" || fail "the help viewer did not close"
wmctrl -i -c "$frame"
wait_for_exit "$pid" "$patience" || fail "installed program did not end"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { cat "$work/out.log" >&2; fail "exit code $status"; }
[ -f "$ini" ] || fail "Tandem.ini not written in the installed program folder"
head -n 1 "$ini" | grep -qx '/' || fail "Tandem.ini content: $(head -n 1 "$ini")"
[ ! -e "$prefix/bin/Tandem.ini" ] || fail "Tandem.ini written beside the launcher"
pass
echo "install: $passed passed, 0 failed"
