# shellcheck shell=bash
# Steps shared by the tests that run the real program in an X server with a
# window manager. Source it once the script runs inside its own X server.
# The steps that use the program's widgets find them through the
# accessibility bus in the program whose process id is $pid, and stop the
# test with the script's own fail.

atspi_widget="$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../atspi_widget.py"

# Every wait is for a state, with an upper bound that only a program that
# never gets there reaches, even on a machine busy with other work.
patience=30

# Runs the command every 20 ms until it succeeds, for up to SECONDS however
# long each run of the command takes.
wait_until() { # seconds command...
  local now=${EPOCHREALTIME//[!0-9]/}
  local deadline=$((now + $1 * 1000000))
  shift
  until "$@"; do
    now=${EPOCHREALTIME//[!0-9]/}
    ((now < deadline)) || return 1
    sleep 0.02
  done
}

# Prints the id of the first visible window whose name matches the pattern;
# fails when none shows.
visible_window() { # pattern
  local id
  id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
  [ -n "$id" ] && echo "$id"
}

# Prints the id of a visible window whose name matches the pattern once one
# shows, within SECONDS.
wait_window() { # seconds pattern
  wait_until "$1" visible_window "$2"
}

# Whether the window is unmapped or destroyed.
window_gone() { # window
  ! xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# Gives the program Qt's runtime folder inside FOLDER, so that it goes with
# the test's other files instead of staying in the temporary directory.
runtime_dir_in() { # folder
  mkdir -m 700 "$1/runtime"
  export XDG_RUNTIME_DIR=$1/runtime
}

window_manager_running() { wmctrl -m >/dev/null 2>&1; }

# Starts openbox and waits until it manages the screen, so that the windows
# mapped next get their frames.
start_window_manager() {
  openbox >/dev/null 2>&1 &
  wait_until "$patience" window_manager_running
}

# Starts the accessibility bus and waits until it answers, so that the
# programs started next register with it.
start_accessibility_bus() { /usr/bin/python3 "$atspi_widget" ready; }

# Waits up to SECONDS for the process PID to end.
wait_for_exit() { # pid seconds
  timeout "$2" tail --pid="$1" -s 0.05 -f /dev/null
}

# The rectangle "X Y WIDTH HEIGHT" of the program's widget of this role and
# name, once it shows.
# shellcheck disable=SC2154 # $pid is the script's
widget() { # role name
  /usr/bin/python3 "$atspi_widget" find --pid "$pid" --timeout "$patience" "$@"
}

# Fails unless the program's widget of this role and name, once it shows,
# has this accessible description.
described() { # role name description
  local said
  said=$(/usr/bin/python3 "$atspi_widget" describe --pid "$pid" --timeout "$patience" "$1" "$2") ||
    fail "no $1 '$2' to describe"
  [ "$said" = "$3" ] || fail "$1 '$2' is described as '$said', not '$3'"
}

# Moves the pointer and waits until it is there (xdotool's own wait does
# not end when it is there already).
move_to() { # x y
  [ "$(xdotool getmouselocation | cut -d' ' -f1-2)" = "x:$1 y:$2" ] ||
    xdotool mousemove --sync "$1" "$2"
}

click_at_centre() { # x y width height
  move_to $(($1 + $3 / 2)) $(($2 + $4 / 2))
  xdotool click 1
}

click() { # role name
  local x y w h
  read -r x y w h < <(widget "$1" "$2") || fail "no $1 '$2' to click"
  click_at_centre "$x" "$y" "$w" "$h"
}

# A menu's items show in a window of their own, which the window manager
# leaves alone; the accessibility bus may say they show before that window
# is mapped, and a click there would go to the window under it.
popup_under() { # x y
  local id
  move_to "$1" "$2"
  id=$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')
  [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes'
}

choose() { # menu item
  local x y w h
  click 'menu item' "$1"
  read -r x y w h < <(widget 'menu item' "$2") || fail "no menu item '$2' in $1"
  wait_until "$patience" popup_under $((x + w / 2)) $((y + h / 2)) ||
    fail "the menu $1 did not show its items"
  click_at_centre "$x" "$y" "$w" "$h"
}

activate() { # window
  timeout "$patience" xdotool windowactivate --sync "$1" || fail "window $1 did not become active"
}
