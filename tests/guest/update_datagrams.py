#!/usr/bin/env python3
"""Writes the stand-in updater's reports (sim/bin/updater) as datagram files for the guest's sender,
one datagram a line, GBK as the updater sends them, split where the demo looks at the screen:
update-midway.dgrams (up to 45 %), update-near-end.dgrams (up to 100 %), update-end.dgrams (the rest).

  update_datagrams.py OUTDIR"""
import importlib.machinery
import importlib.util
import pathlib
import sys

repo = pathlib.Path(__file__).resolve().parents[2]
loader = importlib.machinery.SourceFileLoader("updater", str(repo / "sim/bin/updater"))
updater = importlib.util.module_from_spec(importlib.util.spec_from_loader("updater", loader))
loader.exec_module(updater)

outdir = pathlib.Path(sys.argv[1])
steps = updater.STEPS
cuts = [updater.percent_index(45) + 1, updater.percent_index(100) + 1, len(steps)]
first = 0
for name, last in zip(["midway", "near-end", "end"], cuts):
    lines = [f"{kind}@".encode() + text.encode("gbk") + b"\n" for kind, text in steps[first:last]]
    (outdir / f"update-{name}.dgrams").write_bytes(b"".join(lines))
    first = last
