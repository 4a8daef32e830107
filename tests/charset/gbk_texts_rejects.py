#!/usr/bin/env python3
"""Runs the GBK texts generator on broken tables and checks that each fails, names the line and says
why, and leaves no header behind. Usage: gbk_texts_rejects.py <gen_gbk_texts.py>"""
import os
import subprocess
import sys
import tempfile

CASES = [
    # (table, expected line, expected message part)
    ('TXT_EURO = "价格 €"\n', 1, "'€' (U+20AC) cannot be encoded in GBK"),
    ('# private use\nTXT_PUA = "\ue000"\n', 2, "(U+E000) cannot be encoded in GBK"),
    ('TXT_EMOJI = "好\U0001F600"\n', 1, "(U+1F600) cannot be encoded in GBK"),
    ('TXT_A = "一"\nTXT_A = "二"\n', 2, "TXT_A is defined twice"),
    ("TXT_BARE = 成功\n", 1, 'expected NAME = "text"'),
    ('1TXT = "x"\n', 1, 'expected NAME = "text"'),
    ('TXT_QUOTE = "a"b"\n', 1, "a double quote inside the text"),
    ('TXT_ESCAPE = "a\\x41"\n', 1, "unknown escape \\x"),
]


def main():
    generator = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        table = os.path.join(tmp, "texts.txt")
        header = os.path.join(tmp, "out", "texts.h")
        for text, line, message in CASES:
            with open(table, "w", encoding="utf-8") as f:
                f.write(text)
            run = subprocess.run([sys.executable, generator, table, header], capture_output=True, text=True)
            expected = f"{table}:{line}: "
            if run.returncode == 0 or expected not in run.stderr or message not in run.stderr:
                failures.append(f"{text!r}: exit {run.returncode}, stderr {run.stderr!r}")
            if os.path.exists(header):
                failures.append(f"{text!r}: left a header behind")
        with open(table, "wb") as f:
            f.write(b'TXT_GBK = "\xb3\xc9\xb9\xa6"\n')
        run = subprocess.run([sys.executable, generator, table, header], capture_output=True, text=True)
        if run.returncode == 0 or "not UTF-8" not in run.stderr:
            failures.append(f"a GBK-encoded table: exit {run.returncode}, stderr {run.stderr!r}")
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
