"""Reads the running editor through the accessibility bus, as a screen reader does.

Usage: accessible_tree.py frame|menu|layout <tile set folder, ending with "/">

frame: the editor shows the demo set loaded and no layout window. Checks the names of the tool
bars, the labels, the frame's menu entries and the slots.
menu: the frame's Arquivo menu is open. Checks that Novo and Abrir have their keys.
layout: the editor shows one fresh layout window, NONAME1, besides. Checks the names of its
cells, then presses slot 4 of page 3 and cell 6 through their press actions, as an assistive
tool would, and checks that the cell is then named by tile 34 and that lines 6 and 18 of the
layout text, and only they, changed.
Prints what it checked; exits with 1 at the first thing that is not as expected.
"""

import os
import sys
import time

import pyatspi

SCALE = 3


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, check, seconds=5):
    """Polls check() until it returns something true; fails after the (scaled) seconds."""
    deadline = time.monotonic() + seconds * SCALE
    while True:
        found = check()
        if found:
            return found
        if time.monotonic() > deadline:
            fail("timed out waiting for " + what)
        time.sleep(0.1)


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def find(root, role, name=None):
    return [n for n in walk(root) if n.getRoleName() == role and (name is None or n.name == name)]


def one(root, role, name):
    found = find(root, role, name)
    if len(found) != 1:
        for node in walk(root):
            print("  seen: %s %r" % (node.getRoleName(), node.name), file=sys.stderr)
        fail("expected one %s named %r, found %d" % (role, name, len(found)))
    return found[0]


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        fail("%s %r has no press action (actions: %s)" % (node.getRoleName(), node.name, names))
    action.doAction(names.index("Press"))


def layout_lines(window):
    texts = find(window, "text")
    if len(texts) != 1:
        fail("expected one text view in the layout window, found %d" % len(texts))
    text = texts[0].queryText()
    return text.getText(0, text.characterCount).split("\n")


def check_frame(frame, tiles):
    print("-- tool bars and labels")
    palette = one(frame, "tool bar", "Paleta de tiles")
    one(frame, "tool bar", "Tile selecionado e conjunto ativo")
    one(palette, "scroll bar", "Página da paleta")
    one(frame, "label", "Tile Selecionado: 0")
    one(frame, "label", "Conjunto Ativo: " + tiles)

    print("-- menu entries: named by their captions")
    for entry in find(frame, "menu item"):
        if "\t" in entry.name:
            fail("menu entry named with a tab: %r" % entry.name)

    print("-- slots: buttons named by their tiles")
    slots = find(palette, "push button")
    if [s.name for s in slots] != ["Tile %d" % i for i in range(10)]:
        fail("the slots are named %s" % [s.name for s in slots])


def check_menu(frame):
    print("-- the open menu's entries: the shortcut as the entry's key binding")
    for name, keys in (("Novo", "Ctrl+N"), ("Abrir", "Ctrl+O")):
        entry = one(frame, "menu item", name)
        action = entry.queryAction()
        wait_for("menu entry %r to have the key %s" % (name, keys),
                 lambda: keys in [action.getKeyBinding(i) for i in range(action.nActions)])


def check_layout(app, frame, tiles):
    palette = one(frame, "tool bar", "Paleta de tiles")
    slots = find(palette, "push button")
    window = one(app, "frame", "NONAME1")
    cells = find(window, "push button")
    expected = ["Célula %d, tile 0" % k for k in range(1, 13)]
    wait_for("the cells named by tile 0", lambda: [c.name for c in cells] == expected)
    if any(c.description != "0.bmp" for c in cells):
        fail("the cells are described as %s" % [c.description for c in cells])
    before = layout_lines(window)

    print("-- page 3, press slot 4")
    palette_page = one(palette, "scroll bar", "Página da paleta").queryValue()
    palette_page.currentValue = 3
    wait_for("slot 4 named Tile 34", lambda: slots[4].name == "Tile 34")
    press(slots[4])
    wait_for("the selected tile label to say 34",
             lambda: find(frame, "label", "Tile Selecionado: 34"))

    print("-- press cell 6")
    press(cells[5])
    wait_for("cell 6 named by tile 34", lambda: cells[5].name == "Célula 6, tile 34")
    if cells[5].description != "34.bmp":
        fail("cell 6 is described as %r, not 34.bmp" % cells[5].description)
    if [c.name for i, c in enumerate(cells) if i != 5] != [n for i, n in enumerate(expected) if i != 5]:
        fail("other cells were renamed: %s" % [c.name for c in cells])
    wait_for("the layout text to change", lambda: layout_lines(window) != before)
    after = layout_lines(window)
    changed = [i + 1 for i in range(max(len(before), len(after)))
               if i >= len(before) or i >= len(after) or before[i] != after[i]]
    if changed != [6, 18]:
        fail("lines %s of the layout text changed, not 6 and 18" % changed)
    if after[5] != tiles + "34.bmp" or after[17] != "34":
        fail("lines 6 and 18 are now %r and %r" % (after[5], after[17]))


def main():
    global SCALE
    if len(sys.argv) != 3 or sys.argv[1] not in ("frame", "menu", "layout"):
        fail("usage: accessible_tree.py frame|menu|layout <tile set folder>")
    tiles = sys.argv[2]
    SCALE = float(os.environ.get("E2E_TIME_SCALE", "3"))

    desktop = pyatspi.Registry.getDesktop(0)
    app = wait_for("the editor on the accessibility bus",
                   lambda: next((a for a in desktop if a is not None and a.name == "quadrivo"), None))
    frame = one(app, "frame", "Quadrivo 1.1 KT")
    if sys.argv[1] == "frame":
        check_frame(frame, tiles)
    elif sys.argv[1] == "menu":
        check_menu(frame)
    else:
        check_layout(app, frame, tiles)
    print("PASS: accessible tree, " + sys.argv[1])


main()
