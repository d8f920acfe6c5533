# shellcheck shell=bash
# Steps shared by the tests that run the real program in an X server with a
# window manager. Source it once the script runs inside its own X server.

# The first visible window whose name matches the pattern, once there is one.
window_of() { xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1; }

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
  wait_until 10 window_manager_running
}

# Waits up to SECONDS for the process PID to end.
wait_for_exit() { # pid seconds
  timeout "$2" tail --pid="$1" -s 0.05 -f /dev/null
}
