#!/usr/bin/env python3
"""Checks one kiosker .deb and its -dbgsym .ddeb: the control fields, the maintainer scripts and
conffiles, every file that the device needs where the device looks for it, the programs stripped,
built for the package's architecture and static where they must be, and each program's debug
symbols in the .ddeb under its build id. Prints one line per failed check; exit status 1 if any.

  check_package.py <kiosker.deb> <kiosker-dbgsym.ddeb> <architecture> <version>
"""
import gzip
import os
import struct
import subprocess
import sys
import tempfile

MACHINES = {"amd64": 62, "armhf": 40, "arm64": 183, "i386": 3}
PROGRAMS = ["usr/bin/kiosker", "usr/bin/kiosker-msg", "usr/sbin/bootenv"]
CONFFILES = ["/etc/kiosker/config.ini", "/etc/default/kiosker", "/etc/init.d/kiosker"]
# Each file that the device needs, with its mode.
FILES = {
    "usr/bin/kiosker": 0o755,
    "usr/bin/kiosker-msg": 0o755,
    "usr/sbin/bootenv": 0o755,
    "usr/libexec/kiosker/kiosker-run": 0o755,
    "etc/init.d/kiosker": 0o755,
    "etc/default/kiosker": 0o644,
    "etc/kiosker/config.ini": 0o644,
    "lib/systemd/system/kiosker.service": 0o644,
    "usr/share/kiosker/res/logo.bmp": 0o644,
    "usr/share/kiosker/res/cursor_pointer.bmp": 0o644,
    "usr/share/kiosker/res/cursor_pointer_busy.bmp": 0o644,
    "usr/share/kiosker/res/cursor_busy.bmp": 0o644,
    "usr/share/kiosker/res/rec_start.wav": 0o644,
    "usr/share/kiosker/fonts/wqy-microhei.ttc": 0o644,
    "usr/share/man/man1/kiosker.1.gz": 0o644,
    "usr/share/man/man1/kiosker-msg.1.gz": 0o644,
    "usr/share/man/man8/bootenv.8.gz": 0o644,
    "usr/share/doc/kiosker/copyright": 0o644,
    "usr/share/doc/kiosker/changelog.gz": 0o644,
    "usr/share/lintian/overrides/kiosker": 0o644,
}
LICENCES = ["glibc", "gcc", "freetype", "libpng", "zlib", "brotli", "wqy-microhei"]
for name in LICENCES:
    FILES[f"usr/share/doc/kiosker/licences/{name}.copyright"] = 0o644

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


class Elf:
    """What the checks need of an ELF file: its machine, whether it asks for a dynamic loader, its
    section names and its GNU build id."""

    def __init__(self, path):
        data = open(path, "rb").read()
        self.valid = data[:4] == b"\x7fELF"
        if not self.valid:
            return
        is64 = data[4] == 2
        end = "<" if data[5] == 1 else ">"
        if is64:
            (self.machine,) = struct.unpack_from(end + "H", data, 18)
            phoff, shoff = struct.unpack_from(end + "QQ", data, 32)
            phentsize, phnum, shentsize, shnum, shstrndx = struct.unpack_from(end + "HHHHH", data, 54)
        else:
            (self.machine,) = struct.unpack_from(end + "H", data, 18)
            phoff, shoff = struct.unpack_from(end + "II", data, 28)
            phentsize, phnum, shentsize, shnum, shstrndx = struct.unpack_from(end + "HHHHH", data, 42)
        self.interpreter = any(struct.unpack_from(end + "I", data, phoff + i * phentsize)[0] == 3 for i in range(phnum))

        def section(i):
            base = shoff + i * shentsize
            if is64:
                name, kind = struct.unpack_from(end + "II", data, base)
                offset, size = struct.unpack_from(end + "QQ", data, base + 24)
            else:
                name, kind = struct.unpack_from(end + "II", data, base)
                offset, size = struct.unpack_from(end + "II", data, base + 16)
            return name, kind, offset, size

        _, _, stroff, _ = section(shstrndx)
        self.sections = {}
        for i in range(shnum):
            name, kind, offset, size = section(i)
            label = data[stroff + name:data.index(b"\0", stroff + name)].decode()
            self.sections[label] = (kind, offset, size)
        self.build_id = None
        if ".note.gnu.build-id" in self.sections:
            _, offset, size = self.sections[".note.gnu.build-id"]
            namesz, descsz, kind = struct.unpack_from(end + "III", data, offset)
            desc = offset + 12 + (namesz + 3) // 4 * 4
            if kind == 3:
                self.build_id = data[desc:desc + descsz].hex()

    def stripped(self):
        return ".symtab" not in self.sections and not any(name.startswith(".debug_") for name in self.sections)


def control_fields(deb):
    fields = {}
    key = None
    for line in run("dpkg-deb", "-f", deb).splitlines():
        if line.startswith(" ") and key:
            fields[key] += "\n" + line
        elif ":" in line:
            key, value = line.split(":", 1)
            fields[key] = value.strip()
    return fields


def main():
    deb, ddeb, arch, version = sys.argv[1:5]
    fields = control_fields(deb)
    check(fields.get("Package") == "kiosker", f"Package: {fields.get('Package')}")
    check(fields.get("Version") == version, f"Version {fields.get('Version')}, the project's is {version}")
    check(fields.get("Architecture") == arch, f"Architecture {fields.get('Architecture')}, not {arch}")
    check("<" in fields.get("Maintainer", ""), "no Maintainer with an address")
    check(fields.get("Section") == "misc" and fields.get("Priority") == "optional", "Section or Priority")
    check("\n" in fields.get("Description", ""), "no long description")
    depends = [d.strip().split()[0] for d in fields.get("Depends", "").split(",") if d.strip()]
    if arch == "armhf":
        # Everything static: the device needs no library.
        check(depends == [], f"the armhf package depends on {depends}")
    else:
        for library in ("libc6", "libfreetype6", "libpng16-16", "libstdc++6"):
            check(any(d.startswith(library) for d in depends), f"Depends lacks {library}: {depends}")

    with tempfile.TemporaryDirectory() as work:
        control = os.path.join(work, "control")
        run("dpkg-deb", "-e", deb, control)
        conffiles = open(os.path.join(control, "conffiles")).read().split()
        check(sorted(conffiles) == sorted(CONFFILES), f"conffiles {conffiles}")
        for script in ("postinst", "prerm", "postrm"):
            path = os.path.join(control, script)
            if check(os.path.exists(path), f"no {script}"):
                check(os.stat(path).st_mode & 0o777 == 0o755, f"{script} is not 0755")
                check(subprocess.run(["sh", "-n", path]).returncode == 0, f"{script}: sh -n fails")
                check("@" not in open(path).read(), f"{script}: a placeholder left")

        listing = {}
        for line in run("dpkg-deb", "-c", deb).splitlines():
            mode, owner, _size, _date, _time, path = line.split(None, 5)
            path = path.split(" -> ")[0].lstrip("./")
            listing[path] = (mode, owner)
        for path, mode in FILES.items():
            if check(path in listing, f"no {path}"):
                want = "-" + "".join("rwx"[i % 3] if mode & (1 << (8 - i)) else "-" for i in range(9))
                check(listing[path][0] == want, f"{path} is {listing[path][0]}, not {want}")
        check(all(owner == "root/root" for _, owner in listing.values()), "a file not owned by root")
        check(not any(p.startswith("var/") for p in listing), "the package ships state under /var")
        check(not any(p.endswith(".py") for p in listing), "a generator script in the package")

        root = os.path.join(work, "root")
        run("dpkg-deb", "-x", deb, root)
        debug = os.path.join(work, "debug")
        run("dpkg-deb", "-x", ddeb, debug)
        for program in PROGRAMS:
            elf = Elf(os.path.join(root, program))
            if not check(elf.valid, f"{program} is no ELF file"):
                continue
            check(elf.machine == MACHINES.get(arch), f"{program} is for machine {elf.machine}, not {arch}")
            check(elf.stripped(), f"{program} is not stripped")
            static = arch == "armhf" or program != "usr/bin/kiosker"
            check(not elf.interpreter if static else elf.interpreter,
                  f"{program} is {'dynamic' if elf.interpreter else 'static'}")
            if check(elf.build_id is not None, f"{program} has no build id"):
                symbols = os.path.join(debug, "usr/lib/debug/.build-id", elf.build_id[:2], elf.build_id[2:] + ".debug")
                if check(os.path.exists(symbols), f"the .ddeb has no symbols for {program} ({elf.build_id})"):
                    check(".debug_info" in Elf(symbols).sections, f"{symbols} holds no debug information")
        for script in ("usr/libexec/kiosker/kiosker-run", "etc/init.d/kiosker", "etc/default/kiosker"):
            path = os.path.join(root, script)
            check(subprocess.run(["sh", "-n", path]).returncode == 0, f"{script}: sh -n fails")
            check("@" not in open(path).read(), f"{script}: a placeholder left")
        defaults = open(os.path.join(root, "etc/default/kiosker")).read()
        for line in ("KIOSKER_STARTUP_TYPE=6", "KIOSKER_DISPLAY=fbdev", "KIOSKER_WORKDIR=/var/lib/kiosker",
                     "KIOSKER_FONT=/usr/share/kiosker/fonts/wqy-microhei.ttc"):
            check(line in defaults.splitlines(), f"the defaults lack {line}")
        config = open(os.path.join(root, "etc/kiosker/config.ini")).read().splitlines()
        check("demo_items=0" in config, "config.ini keeps the demonstration items")
        check("path=quicktest-results.jsonl" in config, "config.ini's results record is not in the working directory")
        with gzip.open(os.path.join(root, "usr/share/doc/kiosker/changelog.gz"), "rt") as changelog:
            first = changelog.readline()
        check(first.startswith(f"kiosker ({version})"), f"the changelog's last entry is {first.strip()}")

    for failure in failures:
        print(f"check_package {os.path.basename(deb)}: {failure}")
    if not failures:
        print(f"check_package {os.path.basename(deb)}: {len(FILES)} files, control, scripts and programs as they must be")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
