"""The back end's includes point one way: each folder reaches only the folders below it, and no two files
(a header and its source taken together) include each other, directly or round about.

    python3 tests/layout/include_order.py [src]
"""
import pathlib
import re
import sys
import unittest

SRC = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else "src")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# Each folder with the folders it may include besides itself; osm, audit and site none of each other.
BELOW = {
    "lib": set(),
    "osm": {"lib"},
    "audit": {"lib"},
    "site": {"lib"},
    "commands": {"lib", "osm", "audit", "site"},
    "shell": {"lib", "commands"},
    "platform": {"lib", "commands", "shell"},
    "update_key": {"lib", "shell"},
}


def includes(root):
    """Each unit ("shell/access": its header and its source) with the units it includes."""
    units = {}
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or path.parent == root:
            continue
        unit = path.relative_to(root).with_suffix("").as_posix()
        found = {pathlib.PurePosixPath(name).with_suffix("").as_posix() for name in INCLUDE.findall(path.read_text())}
        units.setdefault(unit, set()).update(found - {unit})
    return units


def folder(unit):
    return unit.split("/", 1)[0]


def ways_up(units):
    """The includes that reach a folder not below the including one, as (unit, included unit)."""
    return sorted((unit, other) for unit, included in units.items() for other in included
                  if folder(other) != folder(unit) and folder(other) not in BELOW.get(folder(unit), set()))


def circle_through(units, start):
    """A way of includes from `start` back to itself, as the units on it; None when there is none."""
    paths = [[start]]
    seen = set()
    while paths:
        path = paths.pop()
        for following in sorted(units.get(path[-1], ())):
            if following == start:
                return path + [start]
            if following not in seen:
                seen.add(following)
                paths.append(path + [following])
    return None


class IncludeOrderTest(unittest.TestCase):
    def test_the_checks_find_what_they_look_for(self):
        circle = {"shell/a": {"shell/b", "lib/x"}, "shell/b": {"shell/c"}, "shell/c": {"shell/a"}, "lib/x": set()}
        diamond = {"shell/a": {"shell/b", "shell/c"}, "shell/b": {"lib/x"}, "shell/c": {"lib/x"}, "lib/x": set()}
        self.assertEqual(circle_through(circle, "shell/a"), ["shell/a", "shell/b", "shell/c", "shell/a"])
        self.assertEqual(circle_through({"shell/a": {"shell/b"}, "shell/b": {"shell/a"}}, "shell/b"),
                         ["shell/b", "shell/a", "shell/b"])
        self.assertIsNone(circle_through(diamond, "shell/a"))
        self.assertIsNone(circle_through(circle, "lib/x"))
        self.assertEqual(ways_up({"lib/x": {"shell/a", "lib/y"}, "osm/p": {"site/q", "lib/x"}, "shell/a": {"commands/c"}}),
                         [("lib/x", "shell/a"), ("osm/p", "site/q")])

    def test_every_folder_has_its_place(self):
        units = includes(SRC)
        self.assertTrue(units, f"no sources under {SRC}")
        self.assertEqual(sorted({folder(u) for u in units} - set(BELOW)), [])

    def test_each_folder_includes_only_folders_below_it(self):
        self.assertEqual(ways_up(includes(SRC)), [])

    def test_no_two_files_include_each_other(self):
        units = includes(SRC)
        for unit in units:
            with self.subTest(unit=unit):
                self.assertIsNone(circle_through(units, unit))


if __name__ == "__main__":
    unittest.main()
