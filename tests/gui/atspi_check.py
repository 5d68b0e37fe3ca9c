#!/usr/bin/env python3
"""Reads the running program's accessible tree from the AT-SPI bus and checks what a screen
reader is told: the toolbar buttons by their tooltips, the status bar's link and file parts
by name and description, and the communication log (opened through its menu item's action)
as a list with one item per line. Usage: atspi_check.py SECONDS"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

TOOLTIPS = ["日付，時刻の設定", "タイトルの設定", "タイトル表示位置の設定", "自動切換えの設定",
            "スケジュールの設定", "アラームの設定", "リモートの設定", "その他の設定", "表示ページの設定"]


def nodes(accessible, depth=0):
    if accessible is None or depth > 40:
        return
    yield accessible
    for i in range(accessible.get_child_count()):
        yield from nodes(accessible.get_child_at_index(i), depth + 1)


def find_application(deadline):
    while time.time() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            application = desktop.get_child_at_index(i)
            if application is not None and application.get_name() == "tqz470nrv":
                for window in nodes(application):
                    if window.get_name().startswith("TQZ-470N "):
                        return application
        time.sleep(0.2)
    return None


def fail(message):
    print("atspi_check.py: " + message, file=sys.stderr)
    sys.exit(1)


def main():
    deadline = time.time() + float(sys.argv[1] if len(sys.argv) > 1 else 60)
    application = find_application(deadline)
    if application is None:
        fail("no application 'tqz470nrv' with its main window on the accessibility bus")

    everything = list(nodes(application))
    buttons = [n.get_name() for n in everything if n.get_role() == Atspi.Role.PUSH_BUTTON]
    for tooltip in TOOLTIPS:
        if tooltip not in buttons:
            fail("no button named '%s' (buttons: %s)" % (tooltip, buttons))

    def labelled(name):
        for node in everything:
            if node.get_name() == name and node.get_role() == Atspi.Role.LABEL:
                return node
        fail("no label named '%s'" % name)

    link = labelled("接続先").get_description()
    if not link.startswith("TCP/IP"):
        fail("the link part tells '%s', not its text" % link)
    file_part = labelled("設定ファイル").get_description()
    if file_part != "無題":
        fail("the file part tells '%s', not its text" % file_part)

    # "情報" → "通信ログ", through the menu item's action.
    items = [n for n in everything if n.get_role() == Atspi.Role.MENU_ITEM and n.get_name().startswith("通信ログ")]
    if not items:
        fail("no menu item 通信ログ")
    if items[0].get_n_actions() == 0:
        fail("the menu item 通信ログ has no action")
    items[0].do_action(0)
    while time.time() < deadline:
        logs = [n for n in nodes(application) if n.get_name() == "通信ログ" and n.get_role() == Atspi.Role.LIST]
        if logs:
            break
        time.sleep(0.2)
    else:
        fail("the communication log is not a list on the bus")
    for item in nodes(logs[0]):
        if item is not logs[0] and item.get_role() != Atspi.Role.LIST_ITEM:
            fail("the communication log holds a %s" % item.get_role_name())
    print("atspi_check.py: %d buttons named by their tooltips, the status parts tell their text, "
          "the communication log is a list" % len(TOOLTIPS))


main()
