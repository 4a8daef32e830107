#!/usr/bin/env python3
"""Turns a UTF-8 table of user-visible texts into a header of GBK byte-string constants.

Usage: gen_gbk_texts.py <texts file> <output header>. The format is described with
kiosker_gbk_texts() in charset/CMakeLists.txt. The GBK codes are those of the program's own GBK map,
so every text converts back to UTF-8 exactly.
"""
import os
import re
import sys

sys.dont_write_bytecode = True  # keep the source tree clean of caches
from gen_cvtmaps import gbk_pairs  # noqa: E402

LINE = re.compile(r'^([A-Za-z_][A-Za-z0-9_]*)\s*=\s*"(.*)"$')
ESCAPES = {'"': '"', "\\": "\\", "n": "\n", "t": "\t"}
C_ESCAPES = {'"': '\\"', "\\": "\\\\", "\n": "\\n", "\t": "\\t"}


class TextError(Exception):
    pass


def unescape(quoted):
    text = []
    chars = iter(quoted)
    for c in chars:
        if c == '"':
            raise TextError('a double quote inside the text must be written \\"')
        if c == "\\":
            escaped = next(chars, None)
            if escaped not in ESCAPES:
                raise TextError("unknown escape \\" + (escaped or ""))
            c = ESCAPES[escaped]
        text.append(c)
    return "".join(text)


def to_gbk(text, gbk_codes):
    encoded = bytearray()
    for c in text:
        value = ord(c)
        if 0 < value < 0x80:
            encoded.append(value)
        elif value in gbk_codes:
            encoded += gbk_codes[value].to_bytes(2, "big")
        else:
            raise TextError(f"'{c}' (U+{value:04X}) cannot be encoded in GBK")
    return bytes(encoded)


def c_literal(data):
    """A C string literal of `data`: a hex escape never runs into a following hex digit, and "??"
    never forms a trigraph, whatever the compiler's mode."""
    parts = []
    previous = ""
    for byte in data:
        c = chr(byte)
        if byte >= 0x80 or (byte < 0x20 and c not in C_ESCAPES):
            part = f"\\x{byte:02x}"
        elif c == "?" and previous == "?":
            part = "\\?"
        else:
            part = C_ESCAPES.get(c, c)
            if parts and parts[-1].startswith("\\x") and c in "0123456789abcdefABCDEF":
                part = '" "' + part
        parts.append(part)
        previous = c
    return '"' + "".join(parts) + '"'


def parse(path, gbk_codes):
    constants = []
    names = set()
    try:
        with open(path, encoding="utf-8") as texts:
            lines = texts.read().splitlines()
    except UnicodeDecodeError as error:
        raise SystemExit(f"{path}: not UTF-8 ({error})")
    for number, raw in enumerate(lines, 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        match = LINE.match(line)
        try:
            if not match:
                raise TextError('expected NAME = "text"')
            name, quoted = match.groups()
            if name in names:
                raise TextError(f"{name} is defined twice")
            names.add(name)
            constants.append((name, quoted, to_gbk(unescape(quoted), gbk_codes)))
        except TextError as error:
            raise SystemExit(f"{path}:{number}: {error}")
    return constants


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: gen_gbk_texts.py <texts file> <output header>")
    source, header = sys.argv[1:]
    gbk_codes = {value: code for code, value in gbk_pairs()}
    constants = parse(source, gbk_codes)

    lines = [f"// Generated from {os.path.basename(source)} by charset/gen_gbk_texts.py. Do not edit.",
             "#pragma once", ""]
    lines += [f'constexpr char {name}[] = {c_literal(data)};  // "{quoted}"' for name, quoted, data in constants]
    os.makedirs(os.path.dirname(os.path.abspath(header)), exist_ok=True)
    partial = header + ".tmp"
    with open(partial, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    os.replace(partial, header)


if __name__ == "__main__":
    main()
