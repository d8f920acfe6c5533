#!/usr/bin/python3
"""Finds a program's widgets through the desktop's accessibility bus (AT-SPI),
by role and accessible name, so that tests can click them wherever the
layout puts them.

  atspi_widget.py ready
      Starts the accessibility bus if it is not running and waits until it
      answers. Programs started afterwards register with it.
  atspi_widget.py find [--pid PID] [--timeout SECONDS] ROLE NAME
      Prints "X Y WIDTH HEIGHT", the screen rectangle of the first showing
      widget of that role (such as "push button", "menu item", "frame",
      "status bar") and name, in a program with that process id if given.
      Exits with status 1 when none shows up within the time (30 seconds
      unless given).
  atspi_widget.py describe [--pid PID] [--timeout SECONDS] ROLE NAME
      Prints the accessible description of that widget once it shows, as
      find does.
  atspi_widget.py count [--pid PID] ROLE NAME
      Prints how many widgets of that role and name the program has, shown
      or not.
"""

import argparse
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def applications(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None:
            continue
        if pid is None or app.get_process_id() == pid:
            yield app


def walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


def matches(node, role, name):
    try:
        return node.get_role_name() == role and node.get_name() == name
    except gi.repository.GLib.Error:
        return False  # the widget went away while it was looked at


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def rectangle(node):
    extents = node.get_extents(Atspi.CoordType.SCREEN)
    return extents.x, extents.y, extents.width, extents.height


def find(pid, role, name, report):
    try:
        for app in applications(pid):
            for node in walk(app):
                if matches(node, role, name) and showing(node):
                    return report(node)
    except gi.repository.GLib.Error:
        pass  # a widget went away while the tree was walked: look again
    return None


def description(node):
    return (node.get_description(),)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command",
                        choices=["ready", "find", "describe", "count"])
    parser.add_argument("role", nargs="?")
    parser.add_argument("name", nargs="?")
    parser.add_argument("--pid", type=int)
    parser.add_argument("--timeout", type=float, default=30)
    args = parser.parse_intermixed_args()

    if args.command == "ready":
        Atspi.get_desktop(0).get_child_count()
        return 0
    if args.role is None or args.name is None:
        parser.error(f"{args.command} needs a ROLE and a NAME")
    if args.command == "count":
        found = sum(1 for app in applications(args.pid) for node in walk(app)
                    if matches(node, args.role, args.name))
        print(found)
        return 0
    report = rectangle if args.command == "find" else description
    deadline = time.monotonic() + args.timeout
    while True:
        found = find(args.pid, args.role, args.name, report)
        if found is not None:
            print(*found)
            return 0
        if time.monotonic() > deadline:
            print(f"no showing {args.role} named {args.name!r}",
                  file=sys.stderr)
            return 1
        time.sleep(0.2)


if __name__ == "__main__":
    sys.exit(main())
