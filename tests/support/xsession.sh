# shellcheck shell=bash
# Steps shared by the tests that run the real program in an X server with a
# window manager. Source it once the script runs inside its own X server.

# The first visible window whose name matches the pattern, once there is one.
window_of() { xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1; }

# Runs the command every 20 ms until it succeeds, for up to SECONDS.
wait_until() { # seconds command...
  local tries=$(($1 * 50))
  shift
  until "$@"; do
    ((--tries > 0)) || return 1
    sleep 0.02
  done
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
