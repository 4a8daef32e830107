#!/usr/bin/env python3
"""The host's side of one guest boot: runs qemu with the guest's serial console on a pipe, keeps the
console in a log, and answers the guest's requests, which arrive as console lines:

  @host screendump NAME      the display as qemu shows it, written to OUTDIR/NAME (PNG); answer "ok"
  @host file NAME            the base64 lines that follow, up to "@end", written to OUTDIR/NAME
  @host compare A B          A and B (PNG files in OUTDIR) pixel by pixel; answer "ok" or "differ ..."
  @host kill MILLISECONDS    qemu is killed that long after the request, as a power cut would
  @host link DEVICE up|down  the network device's cable plugged in or pulled out (QMP set_link)
  @host device_add KEY=VALUE,...
                             a device plugged in (QMP device_add: driver=..., id=... and its properties)
  @host device_del ID        that device pulled out (QMP device_del)
  @host camera DUMP FRAME W H X Y
                             whether DUMP (PNG in OUTDIR) shows the YUYV frame FRAME (in OUTDIR,
                             W x H) converted as the camera test converts it, at X, Y; "ok" or "differ ..."
  @host camera565 DUMP FRAME W H X Y
                             the same on a 16-bit screen: each pixel of the picture through RGB565
  @host rgb565 RAW W H PNG   RAW (in OUTDIR, gzip'd when it ends in .gz: rows of W little-endian RGB565
                             pixels, H of them, as guesttool fbgrab reads a screen) as the picture PNG
  @host camera-question DUMP FRAME W H X Y
                             whether DUMP shows the question's box with that picture, as the GUI keeps it
                             (through RGB565), on the screen around it; "ok" or "differ ..."
  @host thumb DUMP           "ok Y": the first row of the quick test list's scrollbar thumb in DUMP
  @host colours DUMP X0 Y0 X1 Y1
                             "ok green G red R grey D": the pixels of the quick test's text colours
                             (passed, failed, untested) in that rectangle of DUMP

Answers go back as one line on the console's input; "ok" (followed by what was asked for) when the
request worked. The guest's last words are its report line
"N passed, M failed"; this program ends with qemu and exits 0 when qemu ended by itself or was
killed on request, 1 on a time-out or when qemu could not start.

  qemu_host.py --log FILE --outdir DIR --timeout SECONDS -- qemu-system-arm ARGS...
"""
import argparse
import base64
import json
import os
import pathlib
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import camera_frame  # noqa: E402
import pngdiff  # noqa: E402

BASE64_LINE = re.compile(r"[A-Za-z0-9+/=]+")


class Qmp:
    """qemu's machine protocol on a Unix socket: one command at a time."""

    def __init__(self, path, deadline, qemu):
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX)
                self.sock.connect(path)
                break
            except OSError:
                self.sock.close()
                if time.monotonic() > deadline or qemu.poll() is not None:
                    raise
                time.sleep(0.1)
        self.stream = self.sock.makefile("rw")
        json.loads(self.stream.readline())  # greeting
        self.command("qmp_capabilities")

    def command(self, execute, **arguments):
        self.stream.write(json.dumps({"execute": execute, "arguments": arguments}) + "\n")
        self.stream.flush()
        while True:
            reply = json.loads(self.stream.readline())
            if "return" in reply:
                return None
            if "error" in reply:
                return reply["error"].get("desc", "error")


class Boot:
    def __init__(self, args):
        self.args = args
        self.outdir = pathlib.Path(args.outdir)
        self.start = time.monotonic()
        self.log = open(args.log, "w", encoding="utf-8", errors="replace")
        self.killed_on_request = False
        self.timed_out = False
        self.echo_paused = False  # a file's lines go to the log only

    def note(self, text):
        line = f"[{time.monotonic() - self.start:7.1f}s] {text}"
        self.log.write(line + "\n")
        self.log.flush()
        if self.args.echo and not self.echo_paused:
            print(line, flush=True)

    def answer(self, text):
        self.note(f"host> {text}")
        self.qemu.stdin.write((text + "\n").encode())
        self.qemu.stdin.flush()

    def kill_later(self, milliseconds):
        def kill():
            time.sleep(milliseconds / 1000)
            self.killed_on_request = True
            self.note(f"host: killing qemu {milliseconds} ms after the request")
            self.qemu.send_signal(signal.SIGKILL)
        threading.Thread(target=kill, daemon=True).start()

    def request(self, words, lines):
        what = words[0] if words else ""
        if what == "screendump" and len(words) == 2:
            error = self.qmp.command("screendump", filename=str(self.outdir / words[1]), format="png")
            self.answer("ok" if error is None else f"failed {error}")
        elif what == "file" and len(words) == 2:
            chunks = []
            self.echo_paused = True
            for line in lines:
                if line == "@end":
                    break
                if BASE64_LINE.fullmatch(line):  # a kernel message may come in between
                    chunks.append(line)
            self.echo_paused = False
            (self.outdir / words[1]).write_bytes(base64.b64decode("".join(chunks)))
            self.answer("ok")
        elif what == "compare" and len(words) == 3:
            self.answer(pngdiff.describe(self.outdir / words[1], self.outdir / words[2]))
        elif what == "kill" and len(words) == 2:
            self.kill_later(int(words[1]))
        elif what == "link" and len(words) == 3 and words[2] in ("up", "down"):
            error = self.qmp.command("set_link", name=words[1], up=words[2] == "up")
            self.answer("ok" if error is None else f"failed {error}")
        elif what == "device_add" and len(words) == 2:
            error = self.qmp.command("device_add", **dict(pair.split("=", 1) for pair in words[1].split(",")))
            self.answer("ok" if error is None else f"failed {error}")
        elif what == "device_del" and len(words) == 2:
            error = self.qmp.command("device_del", id=words[1])
            self.answer("ok" if error is None else f"failed {error}")
        elif what == "camera" and len(words) == 7:
            width, height, x, y = (int(word) for word in words[3:])
            self.answer(camera_frame.describe(self.outdir / words[1], self.outdir / words[2], width, height, x, y))
        elif what == "camera565" and len(words) == 7:
            width, height, x, y = (int(word) for word in words[3:])
            self.answer(camera_frame.describe(self.outdir / words[1], self.outdir / words[2], width, height, x, y,
                                              rgb565=True))
        elif what == "rgb565" and len(words) == 5:
            self.answer(pngdiff.from_rgb565(self.outdir / words[1], int(words[2]), int(words[3]),
                                            self.outdir / words[4]))
        elif what == "camera-question" and len(words) == 7:
            width, height, x, y = (int(word) for word in words[3:])
            self.answer(camera_frame.describe_around_box(self.outdir / words[1], self.outdir / words[2], width, height,
                                                         x, y))
        elif what == "thumb" and len(words) == 2:
            self.answer(pngdiff.thumb_top(self.outdir / words[1]))
        elif what == "colours" and len(words) == 6:
            self.answer(pngdiff.text_colours(self.outdir / words[1], *(int(word) for word in words[2:])))
        else:
            self.answer(f"unknown request {' '.join(words)}")

    def console_lines(self):
        for raw in self.qemu.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            self.note(line)
            yield line

    def run(self):
        # A socket's path is short (108 bytes): it lives in a folder of its own under /tmp.
        qmp_dir = tempfile.mkdtemp(prefix="kiosker-qmp.")
        qmp_path = os.path.join(qmp_dir, "qmp.sock")
        command = self.args.qemu + ["-qmp", f"unix:{qmp_path},server=on,wait=off"]
        self.note("host: " + " ".join(command))
        self.qemu = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT)
        timer = threading.Timer(self.args.timeout, self.time_out)
        timer.start()
        try:
            self.qmp = Qmp(qmp_path, time.monotonic() + 60, self.qemu)
            lines = self.console_lines()
            for line in lines:
                if not line.startswith("@host "):
                    continue
                try:
                    self.request(line.split()[1:], lines)
                except Exception as error:  # noqa: BLE001 -- the guest waits for an answer all the same
                    self.answer(f"failed {type(error).__name__}: {error}")
        except (OSError, ValueError) as error:
            self.note(f"host: {error}")
            for _ in self.console_lines():  # what qemu says about it
                pass
        finally:
            timer.cancel()
            status = self.qemu.wait()
            shutil.rmtree(qmp_dir, ignore_errors=True)
        self.note(f"host: qemu ended with status {status} after {time.monotonic() - self.start:.1f} s")
        if self.timed_out:
            return 1
        return 0 if status == 0 or self.killed_on_request else 1

    def time_out(self):
        self.timed_out = True
        self.note(f"host: no end after {self.args.timeout} s; killing qemu")
        self.qemu.send_signal(signal.SIGKILL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--outdir", required=True)
    parser.add_argument("--timeout", type=float, required=True)
    parser.add_argument("--echo", action="store_true", help="also print the console")
    parser.add_argument("qemu", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    if args.qemu[:1] == ["--"]:
        args.qemu = args.qemu[1:]
    sys.exit(Boot(args).run())


if __name__ == "__main__":
    main()
