#!/usr/bin/env python3
"""The window as a screen reader reads it: through the AT-SPI accessibility bus.

Starts the program's window on a fresh data directory under a virtual X display and a private
D-Bus session, then, as an assistive-technology client (pyatspi), finds the window, walks the
objects of the shown page and checks their roles, names and values, presses a button through
its action and sees the list's items change, moves focus and hears it announced, types through
the editable-text interface, and reads pages 2 and 3.

    AtSpiTreeTest.py PROGRAM

Exit status: 0 passed, 1 failed, 77 skipped (xvfb-run, dbus-run-session, the AT-SPI bus or
pyatspi is missing: Debian packages xvfb, dbus, at-spi2-core, python3-pyatspi).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
INSIDE = "DDL_AT_SPI_SESSION"
# Every wait polls; none should come near this on a working machine.
TIMEOUT = 20.0


def skip(reason):
    print(f"skipped: {reason}")
    sys.exit(SKIPPED)


def run_inside_a_session(program):
    """Re-runs this script under a virtual display and a D-Bus session of its own."""
    for tool in ("xvfb-run", "dbus-run-session"):
        if not shutil.which(tool):
            skip(f"{tool} is not installed")
    if not os.path.exists("/usr/share/dbus-1/services/org.a11y.Bus.service"):
        skip("the AT-SPI bus (at-spi2-core) is not installed")
    try:
        import pyatspi  # noqa: F401  (only whether it can be had)
    except ImportError:
        skip(f"pyatspi cannot be imported by {sys.executable}")
    env = dict(os.environ, **{INSIDE: "1"})
    command = ["xvfb-run", "--auto-servernum", "--server-args=-screen 0 1024x768x24",
               "dbus-run-session", "--", sys.executable, os.path.abspath(__file__), program]
    sys.exit(subprocess.run(command, env=env).returncode)


# ---- Inside the session --------------------------------------------------------------------

class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print(f"ok - {what}")


def main(program):
    import pyatspi
    from gi.repository import GLib

    events = []

    def heard(event):
        try:
            detail = event.any_data
            if isinstance(detail, pyatspi.Accessible):
                detail = detail.name
            events.append((event.type, event.source.getRoleName(), event.source.name,
                           detail if isinstance(detail, str) else None))
        except GLib.GError:
            pass  # about an object that has gone since (Qt says the last focus left it)

    pyatspi.Registry.registerEventListener(
        heard, "focus:", "object:state-changed:focused", "object:text-changed",
        "object:property-change:accessible-name", "object:children-changed")

    def was_heard(kind, role, name, detail=None):
        return any(event[:3] == (kind, role, name) and (detail is None or event[3] == detail)
                   for event in events)

    context = GLib.MainContext.default()

    def wait_for(condition, what):
        """Polls `condition` while letting the client's events in; fails after TIMEOUT."""
        deadline = time.monotonic() + TIMEOUT
        while True:
            while context.pending():
                context.iteration(False)
            try:
                result = condition()
            except Exception:  # the tree is still being built, or an object went meanwhile
                result = None
            if result:
                print(f"ok - {what}")
                return result
            if time.monotonic() > deadline:
                raise Failure(f"timed out waiting for {what}")
            time.sleep(0.02)

    def children(node):
        return [node.getChildAtIndex(i) for i in range(node.childCount)]

    def walk(node):
        """Every node under `node`, depth first; a list's items are not walked."""
        found = [node]
        if node.getRoleName() != "list":
            for child in children(node):
                found += walk(child)
        return found

    def by_role(root, role):
        return [node for node in walk(root) if node.getRoleName() == role]

    def named(root, role, name):
        for node in by_role(root, role):
            if node.name == name:
                return node
        raise Failure(f"no {role} named {name!r}")

    def text_of(node):
        return node.queryText().getText(0, -1)

    def has(node, state):
        return node.getState().contains(state)

    def do(node, action):
        actions = node.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        check(action in names, f"{node.name!r} offers {action} among {names}")
        actions.doAction(names.index(action))

    controls = {"push button", "check box", "radio button", "toggle button", "combo box", "text",
                "page tab", "page tab list", "spin button", "slider", "tree", "table", "tool bar"}

    def check_window_controls(frame, when):
        """Every control of the window is named."""
        nodes = walk(frame)
        # A tab bar with no tabs is one Qt keeps for later: there is nothing in it to name.
        unnamed = [node.getRoleName() for node in nodes
                   if node.getRoleName() in controls and not node.name
                   and not (node.getRoleName() == "page tab list" and
                            not any(tab.getRoleName() == "page tab" for tab in children(node)))]
        check(unnamed == [], f"every control of the window is named {when} (unnamed: {unnamed})")

    def form_of(application):
        # The form stands in the window's scroll area, a few levels under the frame.
        for frame in children(application):
            if frame.getRoleName() == "frame" and frame.name == "DropDownList":
                level = children(frame)
                for _ in range(4):
                    forms = [node for node in level if node.getRoleName() == "form"]
                    if forms:
                        return forms[0]
                    level = [child for node in level for child in children(node)]
        return None

    def shown_page(form):
        pages = [node for node in children(form) if node.getRoleName() == "panel"]
        return pages[0] if pages else None

    data = tempfile.TemporaryDirectory(prefix="ddl-at-spi-")
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    # The window needs the X display that xvfb-run made, whatever platform the caller chose.
    env.pop("QT_QPA_PLATFORM", None)
    window = subprocess.Popen([program, "--data-dir", data.name], env=env)
    try:
        def application():
            desktop = pyatspi.Registry.getDesktop(0)
            for each in children(desktop):
                if each is not None and each.name == os.path.basename(program) and form_of(each):
                    return each
            return None

        app = wait_for(application, "the program on the accessibility bus")
        form = form_of(app)
        page = wait_for(lambda: shown_page(form), "the shown page")

        # ---- Page 1: roles, names, values ----
        check(page.name == "Drop-Down Lists: Loading", "the shown page is named by its title")
        check([node.getRoleName() for node in children(form)] == ["panel", "status bar"],
              "the form holds the shown page and the status line")
        techniques = ["Load from table", "Load unique from table", "Load using DataSource",
                      "Load using DataSource on a query Answer",
                      "Load using DataSource on a filtered query Answer",
                      "Load using DataSource on a filtered TCursor attached to the Data Model"]
        fields = by_role(page, "combo box")
        check([field.name for field in fields] ==
              [f"Example {n}, {technique}" for n, technique in enumerate(techniques, 1)],
              "each drop-down field is named by its example's heading and technique")
        check(all(text_of(field) == "" and has(field, pyatspi.STATE_EDITABLE)
                  and has(field, pyatspi.STATE_FOCUSABLE) for field in fields),
              "the fields are blank, editable and focusable")
        check([node.name for node in by_role(page, "push button")] == techniques + ["Page 2"],
              "the buttons are push buttons named by their labels")
        labels = [node.name for node in by_role(page, "label")]
        check("Drop-Down Lists: Loading" in labels and
              all(f"Example {n}" in labels for n in range(1, 7)),
              "the title and the headings are static texts")
        lists = [children(field) for field in fields]
        check(all(len(each) == 1 and each[0].getRoleName() == "list" for each in lists),
              "each drop-down field holds its list")
        first = lists[0][0]
        check(first.childCount == 10 and first.getChildAtIndex(0).name == "1: West, 874",
              "Example 1's list holds its ten stored items")
        check(not has(first, pyatspi.STATE_SHOWING), "a closed list is not showing")

        # ---- A press through the button's action fills and opens the list ----
        do(named(page, "push button", "Load from table"), "Press")
        wait_for(lambda: first.getChildAtIndex(0).name == "1: West, 874.00",
                 "the items that Load from table wrote")
        items = children(first)
        check(len(items) == 10 and items[9].name == "10: Mid, 450.00",
              "the list holds one item per record of Load1")
        check(has(first, pyatspi.STATE_SHOWING), "the list dropped down")
        check([item.name for item in items if has(item, pyatspi.STATE_SELECTED)] ==
              ["10: Mid, 450.00"], "the current item is the last one written")

        # ---- Focus moves are reported ----
        second, third = fields[1], fields[2]
        events.clear()
        check(second.queryComponent().grabFocus(), "a client can ask for focus")
        wait_for(lambda: has(second, pyatspi.STATE_FOCUSED), "focus in Example 2's field")
        wait_for(lambda: was_heard("focus:", "combo box", second.name),
                 "the announcement of focus in Example 2's field")
        check(not has(third, pyatspi.STATE_FOCUSED), "only the focused field says it is focused")
        # Tab from the keyboard, sent to the window through the X server.
        frame = form.parent
        extents = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(extents.x + extents.width // 2, extents.y + 5, "abs")
        # Tab visits Example 2's button between the two fields.
        pyatspi.Registry.generateKeyboardEvent(0xFF09, None, pyatspi.KEY_SYM)  # XK_Tab
        unique = named(page, "push button", "Load unique from table")
        wait_for(lambda: was_heard("focus:", "push button", unique.name),
                 "the announcement of focus moved by Tab to Example 2's button")
        check(has(unique, pyatspi.STATE_FOCUSED) and has(unique, pyatspi.STATE_FOCUSABLE),
              "the button says it is focused")
        pyatspi.Registry.generateKeyboardEvent(0xFF09, None, pyatspi.KEY_SYM)  # XK_Tab
        wait_for(lambda: was_heard("focus:", "combo box", third.name),
                 "the announcement of focus moved by Tab to Example 3's field")
        check(has(third, pyatspi.STATE_FOCUSED) and not has(second, pyatspi.STATE_FOCUSED),
              "focus left Example 2's field for Example 3's")
        pyatspi.Registry.generateKeyboardEvent(ord("w"), None, pyatspi.KEY_SYM)
        wait_for(lambda: was_heard("object:text-changed:insert", "combo box", third.name, "w"),
                 "the announcement of the typed w")
        check(text_of(third) == "w" and third.queryText().caretOffset == 1,
              "the field holds the typed character, the caret after it")

        # ---- Page 2: the techniques named by captions; typing through the text interface ----
        do(named(page, "push button", "Page 2"), "Press")
        page = wait_for(lambda: shown_page(form) if shown_page(form).name == "Drop-Down Lists: Using"
                        else None, "page 2")
        wait_for(lambda: was_heard("object:children-changed:add", "form", "DropDownList",
                                   "Drop-Down Lists: Using"), "the announcement of the new page")
        check(sorted(field.name for field in by_role(page, "combo box")) ==
              ["Example 10, Auto-unique", "Example 7, Drop-down on arrival",
               "Example 8, Disable type-in", "Example 9, Browser picks"],
              "page 2's fields are named by their headings and captions")
        auto_unique = named(page, "combo box", "Example 10, Auto-unique")
        auto_unique.queryEditableText().insertText(0, "mirugai m", len("mirugai m"))
        wait_for(lambda: text_of(auto_unique) == "Mirugai maki",
                 "Example 10 completing what was typed through the text interface")
        status = children(form)[1]
        check(status.name == "8:Mirugai maki", "the status line reads what Example 10 showed")
        wait_for(lambda: was_heard("object:property-change:accessible-name", "status bar",
                                   "8:Mirugai maki"), "the announcement of the status line's message")
        wait_for(lambda: was_heard("object:text-changed:insert", "combo box", auto_unique.name),
                 "the announcement of the completed text")
        check(has(auto_unique, pyatspi.STATE_FOCUSED), "typing brought focus to the field")

        # ---- Page 3: labeled fields are edit texts named by their labels ----
        do(named(page, "push button", "Page 3"), "Press")
        page = wait_for(lambda: shown_page(form) if shown_page(form).name == "Drop-Down Lists: ValChecks"
                        else None, "page 3")
        edits = by_role(page, "text")
        check([(edit.name, edit.description) for edit in edits] ==
              [("Test Value", "Example 13, Check Test Value"), ("Add Value", "Example 14, Add Value")],
              "the labeled fields are edit texts named by their labels, described by their examples")
        check("Example 13, Check Test Value" in [box.name for box in by_role(page, "combo box")],
              "a drop-down field in a panel without a caption is named by its button's label")

        # ---- Beside the form: the panes, tool bar and menus ----
        main_frame = form
        while main_frame.getRoleName() != "frame":
            main_frame = main_frame.parent
        check_window_controls(main_frame, "with every pane hidden")
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    finally:
        window.terminate()
        try:
            ended = window.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            window.kill()
            ended = window.wait()
        data.cleanup()
    check(ended == 0, f"the program ended cleanly on SIGTERM (status {ended})")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    if not os.environ.get(INSIDE):
        run_inside_a_session(sys.argv[1])
    try:
        sys.exit(main(sys.argv[1]))
    except Failure as failure:
        print(f"FAILED: {failure}")
        sys.exit(1)
