#!/usr/bin/env python3
"""The window as a screen reader sees it: through the accessibility bus
(AT-SPI), the way Orca reads every Linux program. The test turns on the
session's screen-reader switch as Orca does (which starts the accessibility
bus), starts the real program on a virtual screen, and walks its tree.

- Every edit, list, slider, check box and button has a name, and no two
  controls that take the focus share one.
- Rows 1 and 20, the output settings, the scale panel's tone and the player:
  each name stands on the control at its place in the layout.
- What is typed reads back as the edit shows it; a bar reads the figure its
  row shows, in the row's unit (which its description names), and announces
  each step; a list reads its
  selected item; the tone view says what it shows.

    xvfb-run -a dbus-run-session -- python3 screen_reader.py PATH_TO_KALVO
"""
import os
import subprocess
import sys
import tempfile
import unittest
import warnings

# pyatspi itself calls functions libatspi has deprecated; that is not ours to mend.
warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")
import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from desktop_user import RunningProgram, wait_for  # noqa: E402

KALVO = sys.argv.pop(1)

CONTROL_ROLES = {
    "text": pyatspi.ROLE_TEXT,
    "list": pyatspi.ROLE_COMBO_BOX,
    "slider": pyatspi.ROLE_SLIDER,
    "check box": pyatspi.ROLE_CHECK_BOX,
    "button": pyatspi.ROLE_PUSH_BUTTON,
    "radio": pyatspi.ROLE_RADIO_BUTTON,
}
# The window's controls of each kind: 43 edits, 45 lists, 21 bars, 20 mute
# boxes, 93 push buttons (4 per row, 9 bulk, 3 of the player, the save), 21 radio buttons.
CONTROL_COUNTS = {"text": 43, "list": 45, "slider": 21, "check box": 20, "button": 93, "radio": 21}

# Where each named control stands: its top left corner in the client area,
# from the window's layout (a group's place plus the control's place in it).
FREQUENCY_GROUP = (282, 4)
AMPLITUDE_GROUP = (460, 4)
OUTPUT_GROUP = (4, 240)
SCALE_GROUP = (4, 4)
ROW_PITCH = 20
PLACE_TOLERANCE = 3


def at(group, x, y):
    return group[0] + x, group[1] + y


def row_places(row):
    y = ROW_PITCH * (row - 1)
    s = f"信号 {row}"
    return [
        (f"{s} に音階の周波数を入れる", "button", at(FREQUENCY_GROUP, 5, 32 + y)),
        (f"{s} 周波数", "text", at(FREQUENCY_GROUP, 36, 30 + y)),
        (f"{s} 周波数の単位", "list", at(FREQUENCY_GROUP, 100, 30 + y)),
        (f"{s} の周波数を消す", "button", at(FREQUENCY_GROUP, 150, 31 + y)),
        (f"{s} 振幅", "text", at(AMPLITUDE_GROUP, 4, 30 + y)),
        (f"{s} 振幅の単位", "list", at(AMPLITUDE_GROUP, 68, 30 + y)),
        (f"{s} の振幅を消す", "button", at(AMPLITUDE_GROUP, 110, 31 + y)),
        (f"{s} の振幅を 1 にする", "button", at(AMPLITUDE_GROUP, 132, 31 + y)),
        (f"{s} 振幅の調整", "slider", at(AMPLITUDE_GROUP, 150, 30 + y)),
        (f"{s} 消音", "check box", at(AMPLITUDE_GROUP, 290, 32 + y)),
    ]


PLACES = row_places(1) + row_places(20) + [
    ("サンプリング周波数", "list", at(OUTPUT_GROUP, 112, 16)),
    ("量子化ビット数", "list", at(OUTPUT_GROUP, 112, 36)),
    ("振幅", "text", at(OUTPUT_GROUP, 112, 56)),
    ("振幅の単位", "list", at(OUTPUT_GROUP, 172, 56)),
    ("振幅の調整", "slider", at(OUTPUT_GROUP, 84, 80)),
    ("継続時間", "text", at(OUTPUT_GROUP, 112, 103)),
    ("継続時間の単位", "list", at(OUTPUT_GROUP, 176, 103)),
    ("音階の周波数", "text", at(SCALE_GROUP, 48, 193)),
    ("音階の周波数の単位", "list", at(SCALE_GROUP, 112, 193)),
    ("再生", "button", (8, 375)),
    ("一時停止", "button", (8 + 28, 375)),
    ("停止", "button", (8 + 56, 375)),
]


def walk(node):
    """Every object under node, node first. A list's popup items are not
    controls of the window: a list's subtree is left out."""
    yield node
    if node.getRole() == pyatspi.ROLE_COMBO_BOX:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def pump_events():
    """Hands the accessibility events that have come to their listeners."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_pumping(condition, timeout, what):
    def pumped():
        pump_events()
        return condition()
    return wait_for(pumped, timeout, what)


class ScreenReader(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise unittest.SkipTest("needs a session bus of its own: run under dbus-run-session")
        # What Orca does when it starts: the accessibility bus starts on this
        # switch, and Qt opens its bridge to it because the switch is on.
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                        "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                        "string:ScreenReaderEnabled", "variant:boolean:true"],
                       check=True, stdout=subprocess.DEVNULL, timeout=60)
        cls.dir = tempfile.TemporaryDirectory()
        cls.program = RunningProgram([KALVO], cls.dir.name, HOME=cls.dir.name,
                                     XDG_CONFIG_HOME=os.path.join(cls.dir.name, "config"))
        cls.program.__enter__()
        try:
            cls.window = cls.program.main_window()
            cls.program.desktop.give_focus(cls.window)  # keys typed go to the window, as after a click on it
            cls.app = wait_for(cls.find_application, 60, "the program on the accessibility bus")
            cls.frame = wait_for(lambda: cls.app.childCount > 0 and cls.app.getChildAtIndex(0), 30,
                                 "the program's window on the accessibility bus")
            cls.values = []
            pyatspi.Registry.registerEventListener(cls.value_changed, "object:property-change:accessible-value")
        except BaseException:
            cls.program.__exit__(*sys.exc_info())
            cls.dir.cleanup()
            raise

    @classmethod
    def tearDownClass(cls):
        pyatspi.Registry.deregisterEventListener(cls.value_changed, "object:property-change:accessible-value")
        cls.program.__exit__(None, None, None)
        cls.dir.cleanup()

    @classmethod
    def find_application(cls):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == cls.program.process.pid:
                return app
        return None

    @classmethod
    def value_changed(cls, event):
        cls.values.append((event.source.name, event.source.queryValue().currentValue))

    def controls(self):
        """(kind, object) of every control in the window."""
        kinds = {role: kind for kind, role in CONTROL_ROLES.items()}
        return [(kinds[node.getRole()], node) for node in walk(self.frame) if node.getRole() in kinds]

    def control(self, name, kind):
        found = [node for k, node in self.controls() if k == kind and node.name == name]
        self.assertEqual(len(found), 1, f"one {kind} named {name!r}")
        return found[0]

    def focus(self, node):
        node.queryComponent().grabFocus()
        wait_for(lambda: node.getState().contains(pyatspi.STATE_FOCUSED), 15, f"the focus on {node.name}")

    def text_of(self, node):
        return node.queryText().getText(0, -1)

    def selected_item(self, listbox):
        items = listbox.getChildAtIndex(0)
        return [items.getChildAtIndex(i).name for i in range(items.childCount)
                if items.getChildAtIndex(i).getState().contains(pyatspi.STATE_SELECTED)]

    def test_a_every_control_has_a_name_of_its_own(self):
        controls = self.controls()
        counts = {kind: sum(1 for k, _ in controls if k == kind) for kind in CONTROL_ROLES}
        self.assertEqual(counts, CONTROL_COUNTS, "the walk reached every control")
        unnamed = [(kind, node.getIndexInParent()) for kind, node in controls if not node.name.strip()]
        self.assertEqual(unnamed, [], "every control has a name")
        seen = {}
        for kind, node in controls:
            if node.getState().contains(pyatspi.STATE_FOCUSABLE):
                seen.setdefault(node.name, []).append(kind)
        shared = {name: kinds for name, kinds in seen.items() if len(kinds) > 1}
        self.assertEqual(shared, {}, "no two controls that take the focus share a name")

    def test_b_names_stand_on_their_controls(self):
        named = {(k, node.name): node for k, node in self.controls()}
        anchor = named[("text", "信号 1 周波数")].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        origin = (anchor.x - FREQUENCY_GROUP[0] - 36, anchor.y - FREQUENCY_GROUP[1] - 30)
        for name, kind, (x, y) in PLACES:
            with self.subTest(name=name):
                self.assertIn((kind, name), named, f"a {kind} named {name!r}")
                box = named[(kind, name)].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                # Within a few pixels (a check box gives its indicator's box), far
                # less than the 20 pixels from one row to the next.
                self.assertLessEqual(abs(box.x - origin[0] - x), PLACE_TOLERANCE, f"{name} at x {x}")
                self.assertLessEqual(abs(box.y - origin[1] - y), PLACE_TOLERANCE, f"{name} at y {y}")

    def test_c_typing_reads_as_shown(self):
        desktop = self.program.desktop
        frequency = self.control("信号 1 周波数", "text")
        self.focus(frequency)
        desktop.type_text("440")
        wait_for(lambda: self.text_of(frequency) == "440", 15, "the typed text on the bus")
        desktop.key("Tab")  # leaving the edit takes the number and shows it in the row's unit
        wait_for(lambda: self.text_of(frequency) == "440.000", 15, "the frequency as the row shows it")
        amplitude = self.control("信号 1 振幅", "text")
        self.focus(amplitude)
        desktop.type_text("1")
        desktop.key("Tab")
        wait_for(lambda: self.text_of(amplitude) == "1.0000000", 15, "the amplitude as the row shows it")
        view = [node for node in walk(self.frame) if node.name == "波形"]
        self.assertEqual(len(view), 1, "the tone view, named after the picture it shows")
        wait_for(lambda: "最も低い音は信号 1 の 440 Hz" in view[0].description, 30,
                 "the tone view's description of the tone")
        self.assertIn("分の波形", view[0].description)

    def test_d_a_bar_reads_its_rows_figure_and_unit(self):
        desktop = self.program.desktop
        amplitude = self.control("信号 1 振幅", "text")
        bar = self.control("信号 1 振幅の調整", "slider")
        unit = self.control("信号 1 振幅の単位", "list")
        self.assertEqual(self.selected_item(unit), ["なし"])
        self.focus(bar)
        desktop.key("End")
        desktop.key("Left")  # one step below full scale
        wait_for(lambda: self.text_of(amplitude) == "0.9900000", 15, "the bar's step in the edit")
        value = bar.queryValue()
        self.assertEqual(bar.description, "単位 なし", "the number's unit")
        self.assertEqual((value.minimumValue, value.maximumValue, value.minimumIncrement), (0.0, 1.0, 0.01))
        self.assertAlmostEqual(value.currentValue, 0.99)
        wait_pumping(lambda: any(name == bar.name and abs(v - 0.99) < 1e-9 for name, v in self.values), 15,
                     "the step announced")

        # In decibels: the bar spans -300 to 0 dB in 3 dB steps.
        self.control("振幅の単位を全て dB にする", "button").queryAction().doAction(0)
        wait_for(lambda: self.selected_item(unit) == ["[dB]"], 15, "the list's new unit as its selected item")
        self.focus(bar)
        desktop.key("Left")
        wait_for(lambda: self.text_of(amplitude) == "-6.000", 15, "the bar's step in decibels in the edit")
        value = bar.queryValue()
        self.assertEqual(bar.description, "単位 dB")
        self.assertEqual((value.minimumValue, value.maximumValue, value.minimumIncrement), (-300.0, 0.0, 3.0))
        self.assertEqual(value.currentValue, -6.0)
        wait_pumping(lambda: any(name == bar.name and v == -6.0 for name, v in self.values), 15,
                     "the step announced in decibels")

        # A reader may set the figure itself; the edit follows.
        value.currentValue = -30.0
        wait_for(lambda: self.text_of(amplitude) == "-30.000", 15, "the figure set through the bus")


if __name__ == "__main__":
    unittest.main()
