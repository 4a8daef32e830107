#!/usr/bin/env python3
"""Checks the include graph of the sources that scripts/include-graph reads: modules in no cycle,
and in the GUI layer only the window and the desktop including each other.
Usage: include_graph_test.py <scripts/include-graph>"""
import json
import subprocess
import sys
import unittest

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else "scripts/include-graph"


class IncludeGraph(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        run = subprocess.run([sys.executable, SCRIPT, "--json"], capture_output=True, text=True)
        cls.status, cls.graph = run.returncode, json.loads(run.stdout)

    def test_no_module_includes_one_that_depends_on_it(self):
        self.assertEqual(self.graph["module_cycles"], [])
        self.assertEqual(self.status, 0)
        # The platform seam is the bottom: it includes no other module.
        self.assertEqual(self.graph["modules"]["platform"], [])

    def test_the_gui_layer_loops_only_through_the_window_and_the_desktop(self):
        gui_loops = [part for part in self.graph["file_loops"] if any(f.startswith("lumo/") for f in part)]
        self.assertEqual(gui_loops, [["lumo/desktop", "lumo/wnd"]])


if __name__ == "__main__":
    unittest.main()
