#!/usr/bin/env python3
"""Runs scripts/results-summary on records of several runs in two files and checks its counts, and
that a line a power cut left unfinished is named, not summed. Usage: results_summary_test.py <script>"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else "scripts/results-summary"


def run_line(run, device, keys):
    return {"event": "run", "run": run, "version": "0.1.0", "device": device, "time": "2024-05-17T08:30:05.123Z",
            "items": [{"key": key, "name": name} for key, name in keys]}


def result(run, key, name, passed, attempt=1, operator=False):
    return {"event": "result", "run": run, "key": key, "name": name, "result": "passed" if passed else "failed",
            "attempt": attempt, "operator": operator, "started": "2024-05-17T08:30:05.200Z",
            "ended": "2024-05-17T08:30:06.000Z", "log": ["a line"]}


def verdict(run, passed):
    return {"event": "verdict", "run": run, "verdict": "passed" if passed else "failed",
            "time": "2024-05-17T08:30:07.000Z"}


KEYS = [("test_nandflash", "内部储存"), ("test_wifi", "无线")]

# Device 1: a run that passed after a re-test of the WiFi test and was switched off, and a run cut by
# a power cut in the middle of a line. Device 2: a run that failed on the operator's "no".
FIRST_FILE = [
    run_line("r1", "02:00:00:00:00:01", KEYS),
    result("r1", "test_nandflash", "内部储存", True),
    result("r1", "test_wifi", "无线", False),
    verdict("r1", False),
    result("r1", "test_wifi", "无线", True, attempt=2),
    verdict("r1", True),
    {"event": "poweroff", "run": "r1", "time": "2024-05-17T08:31:00.000Z"},
    run_line("r2", "02:00:00:00:00:01", KEYS),
    result("r2", "test_nandflash", "内部储存", True),
]
SECOND_FILE = [
    run_line("r3", "02:00:00:00:00:02", KEYS),
    result("r3", "test_nandflash", "内部储存", False, operator=True),
    verdict("r3", False),
]


def write(path, records, tail=""):
    with open(path, "w", encoding="utf-8") as f:
        for record in records:
            f.write(json.dumps(record, ensure_ascii=False, separators=(",", ":")) + "\n")
        f.write(tail)


class ResultsSummary(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def summarise(self, *files):
        return subprocess.run([sys.executable, SCRIPT, *files], capture_output=True, text=True, encoding="utf-8")

    def test_counts_runs_passes_failures_and_retests_over_several_files(self):
        write(self.path("a.jsonl"), FIRST_FILE, tail='{"event":"result","run":"r2","key":"test_wi')
        write(self.path("b.jsonl"), SECOND_FILE)
        run = self.summarise(self.path("a.jsonl"), self.path("b.jsonl"))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout,
                         "3 runs on 2 devices: 1 all passed, 1 failed, 1 without a verdict\n"
                         "item            name      runs  passes  failures  re-tests\n"
                         "test_nandflash  内部储存     3       2         1         0\n"
                         "test_wifi       无线         2       1         1         1\n"
                         f"1 line not read (cut short by a power cut, or no record): {self.path('a.jsonl')}:10\n")

    def test_lines_that_are_no_records_are_named_and_nothing_of_them_is_counted(self):
        lines = [
            "not json",
            "[1, 2]",
            '{"event":"result","run":"r","key":"k","name":"n","result":"passed","attempt":"2"}',
            '{"event":"result","run":"r","key":"k","name":"n","result":"maybe","attempt":1}',
            '{"event":"verdict","run":"r"}',
            '{"event":"run","run":"r"}',
            "\xff",
            "",
        ]
        with open(self.path("bad.jsonl"), "w", encoding="latin-1") as f:
            f.write("\n".join(lines) + "\n")
        run = self.summarise(self.path("bad.jsonl"))
        self.assertEqual(run.returncode, 0, run.stderr)
        named = ", ".join(f"{self.path('bad.jsonl')}:{n}" for n in range(1, 8))
        self.assertEqual(run.stdout, "0 runs on 0 devices: 0 all passed, 0 failed, 0 without a verdict\n"
                                     f"7 lines not read (cut short by a power cut, or no record): {named}\n")

    def test_a_file_that_cannot_be_read_is_an_error(self):
        run = self.summarise(self.path("missing.jsonl"))
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr, f"results-summary: {self.path('missing.jsonl')}: No such file or directory\n")


if __name__ == "__main__":
    unittest.main()
