#!/usr/bin/env python3
"""Renders the README's pictures of the configuration program under Xvfb.

Starts an Xvfb of its own, runs build/win's vorlanek_project.exe under Wine from an installation
folder with a few accounts, drives it with the desktop driver (tools/vk_desktop.py) and saves
into docs/:
  main_ipv4.png   the main window with the IPv4 editor
  main_ipv6.png   the main window with "IPV6" chosen and the adapter tree filled
  notice.png      a Notice (the about text) over the window
  question.png    a Question (the overwrite question) over the window
Needs a Windows build (cmake --build build/win --target vorlanek_project window_probe).
"""

import argparse
import os
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))

import vk_desktop as desk  # noqa: E402
import vk_install  # noqa: E402

MARGIN = 12


def install(build, xserver):
    """The program in a prefix of its own with three accounts, past its first start."""
    prefix = vk_install.WinePrefix(os.path.join(build, "screenshot-wineprefix"))
    prefix.env = xserver.env(prefix.env)
    prefix.boot()
    inst = vk_install.Installation(prefix, os.path.join(build, "vorlanek_project.exe"),
                                   folder="RevEve Updater")
    inst.write_prog_ini(ip_servers=["http://checkip.example.net/"], accounts=[
        {"domain": "home.example.org", "user": "max", "password": "geheim"},
        {"domain": "nas.example.org", "user": "max", "password": "geheim",
         "adapter": "{4D36E972-E325-11CE-BFC1-08002BE10318}"},
        {"domain": "xn--bro-hoa.example.net", "user": "erika", "password": "pw"},
    ], install_date="01.01.2026 10:00:00")
    return desk.Desktop(prefix, xserver, inst.dir,
                        probe_exe=os.path.join(build, "tests", "e2e", "window_probe.exe"))


def shoot(desktop, crop, path):
    desktop.xserver.move(0, 0)  # no hint or hover state in the picture
    time.sleep(0.5)
    desktop.screenshot(path, crop)
    print("wrote", os.path.relpath(path, ROOT))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "win"))
    parser.add_argument("--out", default=os.path.join(ROOT, "docs"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    xserver = desk.Xserver(own=True)
    desktop = None
    try:
        desktop = install(os.path.abspath(args.build), xserver)
        desktop.start()
        left, top, right, bottom = desktop.wait_ready().rect
        time.sleep(2)
        around = (left - MARGIN, top - MARGIN, right + MARGIN, bottom + MARGIN)
        shoot(desktop, around, os.path.join(args.out, "main_ipv4.png"))

        desktop.click(desk.INFO_MARK)  # the about text, a Notice
        desktop.wait_dialog()
        time.sleep(1)
        shoot(desktop, around, os.path.join(args.out, "notice.png"))
        desktop.answer("close")

        desktop.type_into(desk.EDIT1, "home.example.org")
        desktop.type_into(desk.EDIT2, "max")
        desktop.type_into(desk.EDIT3, "geheim")
        desktop.click(desk.SAVE)  # the account exists: the overwrite question
        desktop.wait_dialog()
        time.sleep(1)
        shoot(desktop, around, os.path.join(args.out, "question.png"))
        desktop.answer("close")

        desktop.click(desk.COMBOBOX1)  # IPV6: the adapter tree
        time.sleep(0.4)
        desktop.xserver.key("Down", "Return")
        time.sleep(2)
        if desktop.window().dialog:  # no public IPv6 address on this machine
            desktop.answer("close")
        time.sleep(1)
        shoot(desktop, around, os.path.join(args.out, "main_ipv6.png"))
    finally:
        if desktop is not None:
            desktop.stop()
            desktop.prefix.kill()
        xserver.stop()


if __name__ == "__main__":
    main()
