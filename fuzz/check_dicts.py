#!/usr/bin/env python3
"""Checks the fuzzers' dictionaries in fuzz/dict/.

Every rz_add_fuzz target has fuzz/dict/<target>.dict unless it is listed in NO_DICT with the
reason. Each dictionary is well-formed for libFuzzer and AFL: every line that is neither blank
nor a comment is name="..." or "...", the name made of letters, digits and '_', the value of
printable ASCII with only the escapes \\\\, \\" and \\xNN, 1 to 64 bytes long; no name and no
value appears twice.

Entries named tag_* must still be spelled in the reader sources the dictionary's
"# sources:" line names (looked up by file name under engine/ and framework/): as a whole
string literal or a whole array of char literals, comments left out. Entries named ver_* are
4-byte little-endian words whose decimal value must appear as a number there. A tag renamed in
a reader therefore fails here until its dictionary follows.

Usage: check_dicts.py SOURCE_DIR
"""

import os
import re
import sys

# Targets without a dictionary, and why.
NO_DICT = {
    "fuzz_desc": "its input is a script of operation bytes (taken modulo 7) over the same bytes "
    "read as data; the stream compares no tag, magic or size against a constant",
}

MAX_ENTRY = 64  # libFuzzer's longest dictionary entry
ENTRY = re.compile(r'^(?:([A-Za-z_][A-Za-z0-9_]*)=)?"(.*)"$')
TOKEN = re.compile(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|//[^\n]*|/\*.*?\*/', re.S)
C_ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "0": "\0", "\\": "\\", '"': '"', "'": "'"}


def decode_value(body):
    """The bytes of a dictionary value, or an error text."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if not " " <= c <= "~":
            return None, "character %r must be written as \\xNN" % c
        if c == '"':
            return None, "unescaped quote"
        if c != "\\":
            out.append(ord(c))
            i += 1
            continue
        nxt = body[i + 1 : i + 2]
        if nxt in ("\\", '"'):
            out.append(ord(nxt))
            i += 2
        elif nxt == "x" and re.fullmatch(r"[0-9A-Fa-f]{2}", body[i + 2 : i + 4]):
            out.append(int(body[i + 2 : i + 4], 16))
            i += 4
        else:
            return None, "bad escape at %r" % body[i : i + 4]
    if not out:
        return None, "empty value"
    if len(out) > MAX_ENTRY:
        return None, "value longer than %d bytes" % MAX_ENTRY
    return bytes(out), None


def parse_dict(lines):
    """Entries [(line number, name, bytes)], sources and errors of one dictionary's lines."""
    entries, sources, errors = [], [], []
    names, values = {}, {}
    for n, raw in enumerate(lines, 1):
        line = raw.strip()
        if not line:
            continue
        if line.startswith("#"):
            m = re.match(r"#\s*sources:\s*(.*)$", line)
            if m:
                sources += m.group(1).split()
            continue
        m = ENTRY.match(line)
        if not m:
            errors.append('%d: not name="..." or "...": %s' % (n, line))
            continue
        name, body = m.group(1), m.group(2)
        value, err = decode_value(body)
        if err:
            errors.append("%d: %s" % (n, err))
            continue
        if name:
            if name in names:
                errors.append("%d: name %s already on line %d" % (n, name, names[name]))
            names.setdefault(name, n)
        if value in values:
            errors.append("%d: value already on line %d" % (n, values[value]))
        values.setdefault(value, n)
        entries.append((n, name or "", value))
    return entries, sources, errors


def c_literal(text):
    """The bytes of a C string or char literal's inside (the simple escapes only)."""
    out = bytearray()
    i = 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            e = text[i + 1]
            if e == "x":
                m = re.match(r"[0-9A-Fa-f]{1,2}", text[i + 2 :])
                out.append(int(m.group(0), 16))
                i += 2 + len(m.group(0))
                continue
            out += C_ESCAPES.get(e, e).encode("latin-1")
            i += 2
            continue
        out += text[i].encode("utf-8")
        i += 1
    return bytes(out)


def scan_source(text):
    """String literals, char arrays joined, and the code without comments or literals."""
    literals, code = set(), []
    chars, last_end, pos = [], None, 0
    for m in TOKEN.finditer(text):
        code.append(text[pos : m.start()])
        pos = m.end()
        tok = m.group(0)
        if tok.startswith("/"):
            continue
        between = text[last_end : m.start()] if last_end is not None else ""
        if tok.startswith("'"):
            if chars and re.fullmatch(r"[\s,]*", between):
                chars.append(c_literal(tok[1:-1]))
            else:
                if chars:
                    literals.add(b"".join(chars))
                chars = [c_literal(tok[1:-1])]
        else:
            if chars:
                literals.add(b"".join(chars))
                chars = []
            literals.add(c_literal(tok[1:-1]))
        last_end = m.end()
    if chars:
        literals.add(b"".join(chars))
    code.append(text[pos:])
    return literals, " ".join(code)


def find_sources(root, names):
    found, errors = [], []
    for name in names:
        hits = []
        for top in ("engine", "framework"):
            for d, _, files in os.walk(os.path.join(root, top)):
                if name in files:
                    hits.append(os.path.join(d, name))
        if not hits:
            errors.append("source %s not found under engine/ or framework/" % name)
        found += hits
    return found, errors


def check_against_sources(root, entries, sources):
    tagged = [e for e in entries if e[1].startswith(("tag_", "ver_"))]
    if not tagged:
        return []
    if not sources:
        return ["tag_ or ver_ entries but no '# sources:' line"]
    paths, errors = find_sources(root, sources)
    literals, code = set(), ""
    for p in paths:
        with open(p, encoding="utf-8", errors="replace") as f:
            lit, c = scan_source(f.read())
        literals |= lit
        code += c + "\n"
    for n, name, value in tagged:
        if name.startswith("tag_"):
            if value not in literals:
                errors.append("%d: %s %r is spelled in none of %s" % (n, name, value, " ".join(sources)))
        else:
            if len(value) != 4:
                errors.append("%d: %s is not a 4-byte word" % (n, name))
                continue
            number = int.from_bytes(value, "little")
            if not re.search(r"(?<![\w.])%d(?![\w.])" % number, code):
                errors.append("%d: %s (%d) appears in none of %s" % (n, name, number, " ".join(sources)))
    return errors


def self_test():
    """The checker must refuse what libFuzzer or AFL would refuse, or it checks nothing."""
    bad = [
        ['"abc'],
        ["name=abc"],
        ['"a\\nb"'],
        ['"a\\x4"'],
        ['""'],
        ['"a"b"'],
        ['bad-name="a"'],
        ['"\xe9"'],
        ['a="x"', 'b="x"'],
        ['a="x"', 'a="y"'],
        ['"' + "a" * (MAX_ENTRY + 1) + '"'],
    ]
    good = ['# comment', '', 'tag_x="RIFF"', '"\\x00\\\\\\""', "  k=\"\\xFF\\xff\"  "]
    ok = True
    for lines in bad:
        if not parse_dict(lines)[2]:
            print("self-test: accepted %r" % lines)
            ok = False
    entries, _, errors = parse_dict(good)
    if errors or [e[2] for e in entries] != [b"RIFF", b'\x00\\"', b"\xff\xff"]:
        print("self-test: refused or misread good lines: %r" % errors)
        ok = False
    lit, code = scan_source("const char a[4] = {'R', 'Z', '-', '\\x01'}; // \"COMMENT\"\n"
                            "f(\"WAVE\"); /* 1234 */ int v = 5678;")
    if lit != {b"RZ-\x01", b"WAVE"} or "1234" in code or "5678" not in code:
        print("self-test: source scan gave %r" % lit)
        ok = False
    return ok


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    root = sys.argv[1]
    if not self_test():
        return 1
    with open(os.path.join(root, "fuzz", "CMakeLists.txt"), encoding="utf-8") as f:
        targets = re.findall(r"^\s*rz_add_fuzz\(\s*(\w+)", f.read(), re.M)
    dict_dir = os.path.join(root, "fuzz", "dict")
    dicts = sorted(f[:-5] for f in os.listdir(dict_dir) if f.endswith(".dict"))
    errors = []
    if not targets:
        errors.append("no rz_add_fuzz target found")
    for t in targets:
        if t not in dicts and t not in NO_DICT:
            errors.append("%s: no fuzz/dict/%s.dict" % (t, t))
    for d in dicts:
        if d not in targets:
            errors.append("%s.dict: no rz_add_fuzz target of that name" % d)
    for t in NO_DICT:
        if t in dicts:
            errors.append("%s: has a dictionary but is listed as having none" % t)
    total = 0
    for d in dicts:
        with open(os.path.join(dict_dir, d + ".dict"), encoding="utf-8") as f:
            entries, sources, errs = parse_dict(f.read().splitlines())
        if not entries:
            errs.append("no entries")
        errs += check_against_sources(root, entries, sources)
        errors += ["%s.dict:%s" % (d, e) for e in errs]
        total += len(entries)
    for e in errors:
        print(e)
    if errors:
        return 1
    print("%d dictionaries, %d entries" % (len(dicts), total))
    return 0


if __name__ == "__main__":
    sys.exit(main())
