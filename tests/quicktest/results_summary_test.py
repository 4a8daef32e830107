#!/usr/bin/env python3
"""Runs scripts/results-summary on records of known runs and checks every figure: each run's first
pass, the yields per device and per day, the items in Pareto order with their durations, each
device's last run; a run met in two records counted once, folders read, cut lines named; the CSV
tables, the picture, and a reader that stops early. Usage: results_summary_test.py <script>"""
import datetime
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else "scripts/results-summary"
BASE = datetime.datetime(2026, 12, 15, 8, 0, 0, tzinfo=datetime.timezone.utc)
NAMES = {"test_nandflash": "内部储存", "test_wifi": "无线"}


def at(seconds):
    """The record's time `seconds` after 08:00 on 15 December 2026."""
    return (BASE + datetime.timedelta(seconds=seconds)).strftime("%Y-%m-%dT%H:%M:%S.%f")[:-3] + "Z"


class RunWriter:
    """The lines of one run as kiosker writes them, its clock advanced by each call."""

    def __init__(self, run, device, start):
        self.run, self.clock, self.attempts = run, start, {}
        self.lines = [{"event": "run", "run": run, "version": "0.1.0", "device": device, "time": at(start),
                       "items": [{"key": key, "name": name} for key, name in NAMES.items()]}]

    def result(self, key, passed, seconds, operator=False):
        self.attempts[key] = self.attempts.get(key, 0) + 1
        started, self.clock = self.clock, self.clock + seconds
        self.lines.append({"event": "result", "run": self.run, "key": key, "name": NAMES[key],
                           "result": "passed" if passed else "failed", "attempt": self.attempts[key],
                           "operator": operator, "started": at(started), "ended": at(self.clock), "log": []})
        return self

    def verdict(self, passed):
        self.lines.append({"event": "verdict", "run": self.run, "verdict": "passed" if passed else "failed",
                           "time": at(self.clock)})
        return self

    def poweroff(self, after):
        self.clock += after
        self.lines.append({"event": "poweroff", "run": self.run, "time": at(self.clock)})
        return self


DAY = 86400
HOUR = 3600


def line_of_runs():
    """Six runs on two days. D1 passes first time (a row run again after the verdict changes
    nothing), and fails on the second day; D2 fails the flash and passes it re-tested; two runs of
    the device "unknown", one failed by the operator's "否", one passed; D3's run never ends."""
    return [
        RunWriter("r1", "D1", 0).result("test_nandflash", True, 2).result("test_wifi", True, 4).verdict(True)
        .result("test_nandflash", True, 1).poweroff(13),
        RunWriter("r2", "D2", HOUR).result("test_nandflash", False, 1).verdict(False)
        .result("test_nandflash", True, 3).result("test_wifi", True, 5).verdict(True),
        RunWriter("r3", "unknown", 2 * HOUR).result("test_nandflash", True, 1)
        .result("test_wifi", False, 2, operator=True).verdict(False),
        RunWriter("r4", "unknown", 3 * HOUR).result("test_nandflash", True, 1).result("test_wifi", True, 2)
        .verdict(True),
        RunWriter("r5", "D1", DAY).result("test_wifi", False, 1).verdict(False),
        RunWriter("r6", "D3", DAY + HOUR),
    ]


def write(path, runs, tail=""):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        for run in runs:
            for line in run.lines:
                f.write(json.dumps(line, ensure_ascii=False, separators=(",", ":")) + "\n")
        f.write(tail)


class ResultsSummary(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def summarise(self, *args):
        return subprocess.run([SCRIPT, *args], capture_output=True, text=True, encoding="utf-8")

    def test_each_figure_of_runs_yields_items_and_devices(self):
        write(self.path("line.jsonl"), line_of_runs())
        run = self.summarise("--json", self.path("line.jsonl"))
        self.assertEqual(run.returncode, 0, run.stderr)
        summary = json.loads(run.stdout)
        self.assertEqual([(r["run"], r["verdict"], r["first_pass"], r["powered_off"], r["duration_s"])
                          for r in summary["runs"]],
                         [("r1", "passed", True, True, 20.0), ("r2", "passed", False, False, 9.0),
                          ("r3", "failed", False, False, 3.0), ("r4", "passed", True, False, 3.0),
                          ("r5", "failed", False, False, 1.0), ("r6", None, False, False, 0.0)])
        # Five devices, each run of "unknown" one of its own; by the day of their first run.
        self.assertEqual(summary["yield"], [
            {"day": "all", "devices": 5, "first_pass": 2, "first_pass_yield": 40.0, "final": 2, "final_yield": 40.0},
            {"day": "2026-12-15", "devices": 4, "first_pass": 2, "first_pass_yield": 50.0, "final": 2,
             "final_yield": 50.0},
            {"day": "2026-12-16", "devices": 1, "first_pass": 0, "first_pass_yield": 0.0, "final": 0,
             "final_yield": 0.0},
        ])
        # The flash's times: 1, 1, 1, 1, 2, 3 s; the WiFi's 1, 2, 2, 4, 5 s (the 90th percentile by
        # nearest rank).
        self.assertEqual(summary["items"], [
            {"key": "test_wifi", "name": "无线", "runs": 5, "first_failures": 2, "first_attempts": 5,
             "failure_rate": 40.0, "retests": 0, "median_s": 2.0, "p90_s": 5.0},
            {"key": "test_nandflash", "name": "内部储存", "runs": 6, "first_failures": 1, "first_attempts": 4,
             "failure_rate": 25.0, "retests": 2, "median_s": 1.0, "p90_s": 3.0},
        ])
        self.assertEqual([(d["device"], d["runs"], d["last_run"], d["verdict"], d["failed"])
                          for d in summary["devices"]],
                         [("D2", 1, "r2", "passed", ["内部储存"]), ("unknown (run r3)", 1, "r3", "failed", ["无线"]),
                          ("unknown (run r4)", 1, "r4", "passed", []), ("D1", 2, "r5", "failed", ["无线"]),
                          ("D3", 1, "r6", None, [])])
        self.assertEqual((summary["repeated_lines"], summary["unreadable"]), (0, []))

    def test_a_run_met_twice_counts_once_folders_are_read_and_cut_lines_named(self):
        runs = line_of_runs()
        # The device's record, cut in its last line; its copies on a disk, one folder a day; a
        # file of the disk that is no record is not read.
        write(self.path("device.jsonl"), runs[:2], tail='{"event":"result","run":"r2","key":"test_wi')
        write(self.path("disk/15/D1.jsonl"), runs[:1])
        write(self.path("disk/15/D2.jsonl"), runs[1:2])
        with open(self.path("disk/notes.txt"), "w") as f:
            f.write("no record\n")
        run = self.summarise(self.path("device.jsonl"), self.path("disk"), self.path("device.jsonl"))
        self.assertEqual(run.returncode, 0, run.stderr)
        cut = self.path("device.jsonl") + ":13"
        self.assertEqual(run.stdout,
                         "2 runs on 2 devices, 2026-12-15 to 2026-12-15: 2 ended passed, 0 failed, 0 without a verdict\n"
                         "first-pass yield 50.0 % (1 of 2 devices), final yield 100.0 % (2 of 2)\n"
                         "\n"
                         "per day (the devices by the day of their first run)\n"
                         "day         devices  first pass  first-pass yield  final pass  final yield\n"
                         "2026-12-15        2           1            50.0 %           2      100.0 %\n"
                         "\n"
                         "runs\n"
                         "run  device  start                duration  verdict  first pass\n"
                         "r1   D1      2026-12-15 08:00:00    20.0 s  passed   yes\n"
                         "r2   D2      2026-12-15 09:00:00     9.0 s  passed   no\n"
                         "\n"
                         "items, most first-attempt failures first\n"
                         "item            name      runs  first-attempt failures    rate  re-tests  median   90 %\n"
                         "test_nandflash  内部储存     4                       1  50.0 %         2   1.5 s  3.0 s\n"
                         "test_wifi       无线         2                       0   0.0 %         0   4.5 s  5.0 s\n"
                         "\n"
                         "devices\n"
                         "device  runs  last run             verdict  failed in it\n"
                         "D1         1  2026-12-15 08:00:00  passed\n"
                         "D2         1  2026-12-15 09:00:00  passed   内部储存\n"
                         "\n"
                         "24 lines met in more than one record, counted once\n"
                         "\n"
                         f"2 lines not read (cut short by a power cut, or no record): {cut}, {cut}\n")

    def test_lines_that_are_no_records_are_named_and_nothing_of_them_is_counted(self):
        lines = [
            "not json",
            "[1, 2]",
            '{"event":"result","run":"r","key":"k","name":"n","result":"passed","attempt":"2",'
            '"started":"2026-12-15T08:00:00.000Z","ended":"2026-12-15T08:00:01.000Z"}',
            '{"event":"result","run":"r","key":"k","name":"n","result":"maybe","attempt":1,'
            '"started":"2026-12-15T08:00:00.000Z","ended":"2026-12-15T08:00:01.000Z"}',
            '{"event":"verdict","run":"r","verdict":"passed","time":"yesterday"}',
            '{"event":"run","run":"r","device":"D"}',
            '{"event":"reboot","run":"r"}',
            "\xff",
            "",
        ]
        with open(self.path("bad.jsonl"), "w", encoding="latin-1") as f:
            f.write("\n".join(lines) + "\n")
        run = self.summarise(self.path("bad.jsonl"))
        self.assertEqual(run.returncode, 0, run.stderr)
        named = ", ".join(f"{self.path('bad.jsonl')}:{n}" for n in range(1, 9))
        self.assertTrue(run.stdout.startswith("0 runs on 0 devices: 0 ended passed, 0 failed, 0 without a verdict\n"
                                              "first-pass yield - (0 of 0 devices), final yield - (0 of 0)\n"),
                        run.stdout)
        self.assertTrue(run.stdout.endswith(f"8 lines not read (cut short by a power cut, or no record): {named}\n"),
                        run.stdout)

    def test_a_path_that_cannot_be_read_is_an_error(self):
        run = self.summarise(self.path("missing.jsonl"))
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr, f"results-summary: {self.path('missing.jsonl')}: No such file or directory\n")

    def test_csv_writes_one_table_a_kind_for_a_spreadsheet(self):
        write(self.path("line.jsonl"), line_of_runs())
        run = self.summarise("--csv", self.path("csv"), self.path("line.jsonl"))
        self.assertEqual(run.returncode, 0, run.stderr)
        tables = {name: self.path(f"csv/{name}.csv") for name in ("runs", "yield", "items", "devices")}
        self.assertEqual(run.stdout, "".join(path + "\n" for path in tables.values()))
        read = {}
        for name, path in tables.items():
            with open(path, encoding="utf-8") as f:
                read[name] = f.read()
        for name, text in read.items():
            self.assertTrue(text.startswith("\ufeff"), f"{name}: no byte order mark, spreadsheets would misread it")
        self.assertEqual(read["items"].splitlines()[:2], [
            "\ufeffkey,name,runs,first_failures,first_attempts,failure_rate,retests,median_s,p90_s",
            "test_wifi,无线,5,2,5,40.0,0,2.0,5.0"])
        self.assertEqual(read["yield"].splitlines()[1], "all,5,2,40.0,2,40.0")
        self.assertEqual(read["runs"].splitlines()[1],
                         "r1,D1,2026-12-15T08:00:00+00:00,2026-12-15T08:00:20+00:00,20.0,passed,yes,yes")
        self.assertEqual(read["devices"].splitlines()[-1], "D3,1,r6,2026-12-16T09:00:00+00:00,,")

    def test_the_picture_is_a_png_for_the_wall(self):
        write(self.path("line.jsonl"), line_of_runs())
        run = self.summarise("--png", self.path("line.png"), self.path("line.jsonl"))
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(self.path("line.png"), "rb") as f:
            head = f.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", head[16:24]), (1600, 800))

    def test_a_reader_that_stops_early_ends_it_quietly(self):
        write(self.path("many.jsonl"), [RunWriter(f"r{i}", f"D{i}", i).result("test_wifi", True, 1).verdict(True)
                                        for i in range(2000)])
        summary = subprocess.Popen([SCRIPT, self.path("many.jsonl")], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        first = summary.stdout.readline()
        summary.stdout.close()
        errors = summary.stderr.read()
        summary.stderr.close()
        summary.wait()
        self.assertEqual(errors, b"")
        self.assertTrue(first.startswith(b"2000 runs on 2000 devices"), first)
        self.assertIn(summary.returncode, (0, -13))  # ended by SIGPIPE, as the tools of a pipe are


if __name__ == "__main__":
    unittest.main()
