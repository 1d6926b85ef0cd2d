#!/usr/bin/env python3
"""The running program as a screen reader reads it over AT-SPI.

Run by test_screen_reader.sh within a D-Bus session of its own, with the
program started on an X display of its own. Checks that every control a user
meets has a name (the tool bar buttons their hints, the code field its
label's text and a link to that label, the session code dialog a dialog with
a name), then enters a code with real keys, and in the editor reads the text,
the caret, the selection and the text around offsets by characters, words
and lines, as the user types, moves and selects; and hears the editor's
text-changed, caret and selection events. Exit status 0 when all held, 1 on a
failure (said on standard output), 77 when the accessibility bus is not there.
"""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

TOOL_BAR_HINTS = ["Открыть", "Сохранить", "Копировать", "Вставить", "Кодировать", "Декодировать"]
CODE_LABEL = "Введите код на текущий сеанс"
CODE_PURPOSE = "он будет использован для кодирования \\ декодирования"
MAIN_TITLE = "Orvelin 2.1"
ABOUT = "О программе"
# Roles of what a user reaches and a reader names: each needs a name.
NAMED_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TEXT,
    pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_MENU,
    pyatspi.ROLE_DIALOG, pyatspi.ROLE_LABEL,
}
# A frame is a window only at the top; inside one it is a drawn bevel.


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def pump(seconds):
    """Lets events arrive for a while."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def wait_for(what, probe, seconds=30):
    """The first true value of probe() within the time, events pumped meanwhile."""
    end = time.monotonic() + seconds
    last_error = None
    while time.monotonic() < end:
        try:
            value = probe()
            if value:
                return value
        except Exception as error:  # an object going away meanwhile
            last_error = error
        pump(0.1)
    raise Failure(f"timed out waiting for {what}" + (f" ({last_error})" if last_error else ""))


def walk(accessible):
    yield accessible
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            yield from walk(child)


def showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def the_program():
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is not None and "orvelin" in (application.name or "").lower():
            return application
    return None


def find(root, role, name=None):
    for accessible in walk(root):
        if accessible.getRole() == role and (name is None or accessible.name == name):
            return accessible
    return None


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "40", *names], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "40", text], check=True)


def text_around(text, offset, boundary):
    """getTextAtOffset as (text, start, end), whichever form the binding gives."""
    found = text.getTextAtOffset(offset, boundary)
    if hasattr(found, "content"):
        return (found.content, found.start_offset, found.end_offset)
    return tuple(found)


def check_all_named(root):
    unnamed = []
    for accessible in walk(root):
        window = accessible.getRole() == pyatspi.ROLE_FRAME and accessible.parent.getRole() == pyatspi.ROLE_APPLICATION
        if (accessible.getRole() in NAMED_ROLES or window) and showing(accessible) and not accessible.name:
            unnamed.append(f"{accessible.getRoleName()} in {accessible.parent.getRoleName() if accessible.parent else '?'}")
    check(not unnamed, "controls without a name: " + ", ".join(unnamed))


def check_names(program):
    check_all_named(program)

    frame = find(program, pyatspi.ROLE_FRAME, MAIN_TITLE)
    check(frame is not None, "no frame named " + MAIN_TITLE)
    tool_bar = find(frame, pyatspi.ROLE_TOOL_BAR)
    check(tool_bar is not None, "no tool bar")
    buttons = [b.name for b in walk(tool_bar) if b.getRole() == pyatspi.ROLE_PUSH_BUTTON and showing(b)]
    check(buttons == TOOL_BAR_HINTS, f"tool bar buttons are named {buttons}, not {TOOL_BAR_HINTS}")
    editor = find(frame, pyatspi.ROLE_TEXT)
    check(editor is not None and editor.name == MAIN_TITLE, "the editor is not a text named " + MAIN_TITLE)

    dialog = find(program, pyatspi.ROLE_DIALOG, CODE_LABEL)
    check(dialog is not None, f"no dialog named {CODE_LABEL!r}: the session code dialog")
    check(dialog.description == CODE_PURPOSE, f"the dialog's description is {dialog.description!r}")
    field = find(dialog, pyatspi.ROLE_PASSWORD_TEXT)
    check(field is not None and field.name == CODE_LABEL, "the code field is not a password text named by its label")
    labels = [relation.getTarget(0).name for relation in field.getRelationSet()
              if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets() > 0]
    check(labels == [CODE_LABEL], f"the code field is labelled by {labels}, not by its label")
    return editor, field


class Heard:
    """The editor's events a reader hears."""

    def __init__(self, editor):
        self.editor = editor
        self.events = []
        self.kinds = ["object:text-changed:insert", "object:text-changed:delete", "object:text-caret-moved",
                      "object:text-selection-changed"]
        for kind in self.kinds:
            pyatspi.Registry.registerEventListener(self.hear, kind)

    def hear(self, event):
        try:
            if event.source == self.editor:
                self.events.append((event.type, event.detail1, event.detail2, event.any_data))
        except Exception:
            pass

    def take(self):
        pump(0.3)
        taken, self.events = self.events, []
        return taken

    def stop(self):
        for kind in self.kinds:
            pyatspi.Registry.deregisterEventListener(self.hear, kind)


def check_editor(editor, field):
    # The code, typed as a user types it; Enter accepts it.
    field.queryComponent().grabFocus()
    wait_for("the focus in the code field", lambda: field.getState().contains(pyatspi.STATE_FOCUSED))
    type_text("secret7")
    keys("Return")
    wait_for("the editor enabled", lambda: editor.getState().contains(pyatspi.STATE_ENABLED))
    text = editor.queryText()
    wait_for("the editor emptied", lambda: text.characterCount == 0)

    heard = Heard(editor)
    editor.queryComponent().grabFocus()
    wait_for("the focus in the editor", lambda: editor.getState().contains(pyatspi.STATE_FOCUSED))
    heard.take()

    type_text("ab")
    wait_for("typed text", lambda: text.getText(0, -1) == "ab")
    events = heard.take()
    inserts = [event for event in events if event[0] == "object:text-changed:insert"]
    check([(e[1], e[2], e[3]) for e in inserts] == [(0, 1, "a"), (1, 1, "b")],
          f"typing 'ab' was heard as {events}")
    check(any(event[0] == "object:text-caret-moved" and event[1] == 2 for event in events),
          f"no caret move to 2 was heard: {events}")

    keys("Return")
    type_text("cd ef")
    expected = "ab\r\ncd ef"
    wait_for("a second line", lambda: text.getText(0, -1) == expected)
    check(text.characterCount == 9, f"the editor counts {text.characterCount} characters, not 9")
    check(text.caretOffset == 9, f"the caret is at {text.caretOffset}, not 9")

    # Home, then Shift+End: the second line selected.
    heard.take()
    keys("Home")
    wait_for("the caret at the line's start", lambda: text.caretOffset == 4)
    keys("shift+End")
    wait_for("a selection", lambda: text.getNSelections() == 1)
    check(tuple(text.getSelection(0)) == (4, 9), f"the selection is {tuple(text.getSelection(0))}, not (4, 9)")
    events = heard.take()
    check(any(event[0] == "object:text-selection-changed" for event in events),
          f"no selection change was heard: {events}")

    # The text around offsets, by characters, words and lines.
    for offset, boundary, wanted in [
        (1, pyatspi.TEXT_BOUNDARY_CHAR, ("b", 1, 2)),
        (8, pyatspi.TEXT_BOUNDARY_WORD_START, ("ef", 7, 9)),
        (1, pyatspi.TEXT_BOUNDARY_LINE_START, ("ab\r\n", 0, 4)),
        (5, pyatspi.TEXT_BOUNDARY_LINE_START, ("cd ef", 4, 9)),
    ]:
        found = text_around(text, offset, boundary)
        check(found == wanted, f"text at {offset} by {boundary} is {found}, not {wanted}")

    # Where a character is drawn, and which character is drawn where.
    editor_box = editor.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    for offset in (0, 5):
        x, y, width, height = text.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)
        check(width > 0 and height > 0 and editor_box.x <= x < editor_box.x + editor_box.width
              and editor_box.y <= y < editor_box.y + editor_box.height,
              f"character {offset} is drawn at {(x, y, width, height)}, outside the editor {editor_box}")
        found = text.getOffsetAtPoint(x + width // 2, y + height // 2, pyatspi.DESKTOP_COORDS)
        check(found == offset, f"the middle of character {offset} is said to be character {found}")

    # Deleting the selection is heard as a removal.
    keys("Delete")
    wait_for("the selection deleted", lambda: text.getText(0, -1) == "ab\r\n")
    events = heard.take()
    check(any(event[0] == "object:text-changed:delete" and event[1:] == (4, 5, "cd ef") for event in events),
          f"deleting 'cd ef' was heard as {events}")

    # A reader's own edit, and the Cyrillic it reads back.
    editor.queryEditableText().insertText(4, "Жук", 3)
    wait_for("a reader's edit", lambda: text.getText(0, -1) == "ab\r\nЖук")
    heard.stop()


def check_about_window(program):
    """The About window, opened from its menu item as a reader's user would."""
    item = find(program, pyatspi.ROLE_MENU_ITEM, ABOUT)
    check(item is not None, f"no menu item {ABOUT!r}")
    # Clicked: its action would wait for the modal window to close.
    box = item.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", "--sync", str(box.x + box.width // 2), str(box.y + box.height // 2),
                    "click", "1"], check=True)
    about = wait_for("the About window", lambda: next(
        (a for a in walk(program) if a.name == ABOUT and a.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME)
         and showing(a)), None))
    check_all_named(about)
    memo = find(about, pyatspi.ROLE_TEXT)
    check(memo is not None and memo.name == ABOUT, "the About window's text is not named by the window")
    keys("Escape")


def main():
    try:
        pyatspi.Registry.getDesktop(0)
    except Exception as error:
        print(f"SKIP: the accessibility bus does not answer: {error}")
        return 77
    try:
        program = wait_for("the program on the accessibility bus", the_program, seconds=60)
        # The session code dialog comes up once the main window is active.
        wait_for("the session code dialog", lambda: find(program, pyatspi.ROLE_PASSWORD_TEXT), seconds=60)
        editor, field = check_names(program)
        check_editor(editor, field)
        check_about_window(program)
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    print("PASS: names, text, caret, selection and events as a screen reader reads them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
