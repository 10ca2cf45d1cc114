#!/usr/bin/env python3
"""Checks rostrix --json against the schema shipped in docs/.

Runs a built rostrix over a table of command lines (listings, checks and
builds of sound and damaged save files, failures, odd names and paths) and
checks that every line it writes, on standard output and standard error, is
one JSON object that the schema accepts, that each command line wrote the
kinds and codes it is there for, and that paths, arguments and names come
back byte for byte (every code of Shift_JIS, as a unit's name). It also
checks that every message code and skip reason the sources write has its
entry in the schema, and that the schema lists no code the sources no longer
write.

Usage: scripts/json-check.py BUILD_DIR   (rostrix and samples/ built there)
Needs Python 3 with the jsonschema module (Debian: python3-jsonschema).
Exit status: 0 when every check passed, 1 otherwise, 2 for a wrong command line.
"""

import json
import os
import re
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

try:
    import jsonschema
except ImportError:
    print("json-check: the Python module jsonschema is not installed (Debian: python3-jsonschema)", file=sys.stderr)
    sys.exit(2)

ROOT = Path(__file__).resolve().parent.parent
SCHEMA_PATH = ROOT / "docs" / "rostrix-json.schema.json"

# Where the save-file layout puts what the damaged files change.
SAVE_SIZE = 253082
PLAYER_OFFSET = 237062
PLAYER_SIZE = 28
TEAM_TABLE = 239350
TEAM_RECORD = 832
TEAM_NAME = 592
TEAM_NAME_SIZE = 25
TEAM_PLAYER = 617
TEAM_PLAYER_SIZE = 39
SLOT_INDEX = 688
SLOT_CELL = 692
SLOT_STRIDE = 48
UNIT_TABLE = 6
UNIT_RECORD = 6672
UNIT_NAME = 4
UNIT_NAME_SIZE = 29
CHECKSUM = 253078


def with_checksum(data):
    """The save with its checksum mended: a file changed only where a case means it."""
    data = bytearray(data)
    data[CHECKSUM:CHECKSUM + 4] = struct.pack("<I", sum(data[:CHECKSUM]) & 0xFFFFFFFF)
    return bytes(data)


def put_field(data, offset, size, value):
    data[offset:offset + size] = value.ljust(size, b"\0")


def team_field(team, offset):
    return TEAM_TABLE + TEAM_RECORD * team + offset


# A player, team and unit names holding a tab, a newline, a backslash, a
# quote, bytes that are no Shift_JIS (0x80, 0xFF, a lead byte alone) and a
# character of the NEC extensions that Shift_JIS writes with other bytes.
ODD_TEAM_NAME = b'A\tB\nC\\D"E\x80\xff\x87\x40'
ODD_TEAM_PLAYER = b"\xed\x40\x81"
ODD_PLAYER = b"Q\\x09\t\x83"
ODD_UNIT_NAME = b"\x83\x5c\x01end"
# A save-file path that is no UTF-8, with a tab, a backslash, a quote and a newline.
ODD_PATH = b'odd\xffname\t\\"q\n.sqd'


def make_files(work, samples):
    """The damaged saves, the odd saves and the scripts, made from the samples."""
    sky = (samples / "sky.sqd").read_bytes()
    (work / "cut.sqd").write_bytes(sky[:1000])
    (work / "long.sqd").write_bytes(sky + b"\0" * 10)
    header = bytearray(sky)
    header[0:6] = b"PK\x03\x04\xff\x80"
    (work / "header.sqd").write_bytes(with_checksum(header))
    unit = bytearray(sky)
    unit[team_field(1, SLOT_INDEX)] = 200
    (work / "unit200.sqd").write_bytes(with_checksum(unit))
    cell = bytearray(sky)
    cell[team_field(1, SLOT_CELL + 2 * SLOT_STRIDE)] = 9
    (work / "cell9.sqd").write_bytes(with_checksum(cell))
    changed = bytearray(sky)
    changed[5000] ^= 1
    (work / "checksum.sqd").write_bytes(changed)
    (work / "folder.sqd").mkdir()

    odd = bytearray(sky)
    put_field(odd, team_field(0, TEAM_NAME), TEAM_NAME_SIZE, ODD_TEAM_NAME)
    put_field(odd, team_field(0, TEAM_PLAYER), TEAM_PLAYER_SIZE, ODD_TEAM_PLAYER)
    put_field(odd, PLAYER_OFFSET, PLAYER_SIZE, ODD_PLAYER)
    put_field(odd, UNIT_TABLE + UNIT_NAME, UNIT_NAME_SIZE, ODD_UNIT_NAME)
    odd = with_checksum(odd)
    (work / "odd.sqd").write_bytes(odd)
    with open(bytes(work) + b"/" + ODD_PATH, "wb") as f:
        f.write(odd)

    scripts = {
        # -m: a team taken, then a missing save, a short one, a line without
        # a team index and one with team 16.
        "skips.team": b"samples/knights.sqd\t0\ngone.sqd\t1\ncut.sqd\t2\n\nsamples/sky.sqd\nsamples/sky.sqd\t16\nsamples/sky.sqd\t1\n",
        # -b: every way a slot or a line is left out, in a script of bytes.
        "skips.vek": (b"P\tT\tsamples/knights.sqd\t2\t0\tgone.sqd\t1\t1\tsamples/sky.sqd\t40\t3\n"
                      b"only\n"
                      b"P\tT\tsamples/sky.sqd\t1\n"
                      b"P\tT\tsamples/sky.sqd\t1\t9\tsamples/sky.sqd\n"
                      b"P\t-\tsamples/sky.sqd\t1\t1\tcut.sqd\t1\t1\n"
                      b"P\tA\xe2\x80\x94\tsamples/sky.sqd\t2\t2\n"
                      b"\x83\x41\x83\tT\tsamples/sky.sqd\t1\t1\n"),
        # -u: names that are no UTF-8 or that Shift_JIS cannot write.
        "names.vek": (b"P\t\xf0\xa0\xae\xb7\tsamples/sky.sqd\t1\t1\n"
                      b"P\t\x83\x41\tsamples/sky.sqd\t1\t1\n"
                      b"\xe3\x82\xa2\tab\xffc\tsamples/sky.sqd\t1\t1\n"
                      b"P\tT\tsamples/sky.sqd\t0\t0\n"),
        # UTF-8 text read as bytes.
        "utf8.vek": "アーサー\t円卓\tsamples/sky.sqd\t1\t1\n".encode(),
        "none.team": b"# nothing but a comment\n\n",
        "teams17.team": b"samples/sky.sqd\t0\n" * 17,
        # The odd save's teams, and a save whose path is no UTF-8.
        "odd.team": b"odd.sqd\t0\ngone\xff.sqd\t0\n",
    }
    units = [("samples/sky.sqd", i) for i in range(32)] + [("samples/knights.sqd", i) for i in range(3)]
    lines = []
    for j in range(0, len(units), 3):
        slots = [f"{path}\t{index}\t{k}" for k, (path, index) in enumerate(units[j:j + 3])]
        lines.append("\t".join(["P", "T", *slots]) + "\n")
    scripts["units33.vek"] = "".join(lines).encode()
    for name, text in scripts.items():
        (work / name).write_bytes(text)


def markers(obj):
    """What an object shows, as the table's expectations name it."""
    kind = obj.get("type")
    if kind == "check":
        found = {"check:" + obj.get("verdict", "?")}
        found.update("reason:" + r.get("code", "?") for r in obj.get("reasons", []) if isinstance(r, dict))
        return found
    if kind == "message":
        found = {obj.get("code", "?")}
        if isinstance(obj.get("reason"), dict):
            found.add("skip:" + obj["reason"].get("code", "?"))
        return found
    return {str(kind)}


# Each case: its name, the arguments after rostrix, what must show among the
# objects written, and standard input.
SAMPLES = ["samples/knights.sqd", "samples/ronin.sqd", "samples/sky.sqd"]
DAMAGED = ["cut.sqd", "long.sqd", "header.sqd", "unit200.sqd", "cell9.sqd", "checksum.sqd"]
CASES = [
    ("list samples", ["--json", "-l", *SAMPLES], {"team"}),
    ("list units of samples", ["--json", "-k", *SAMPLES], {"unit"}),
    ("check samples", ["--json", "-c", *SAMPLES], {"check:ok"}),
    ("check damaged", ["--json", "-c", *DAMAGED, "gone.sqd", "folder.sqd"],
     {"check:damaged", "check:unreadable", "reason:size", "reason:header", "reason:slot-unit",
      "reason:slot-cell", "reason:checksum", "reason:unreadable", "open-failed", "read-failed"}),
    ("list damaged", ["--json", "-l", *DAMAGED, "gone.sqd", "folder.sqd"], {"team", "open-failed", "read-failed"}),
    ("list units of damaged", ["--json", "-k", *DAMAGED, "gone.sqd"], {"unit", "open-failed"}),
    ("list -V", ["--json", "-V", "-l", "samples/sky.sqd", "gone.sqd"],
     {"start", "file", "team-listed", "completed", "file-failed", "team"}),
    ("list units -V -e", ["--json", "-V", "-e", "-k", "samples/sky.sqd"], {"start", "unit", "completed"}),
    ("check -V", ["--json", "-V", "-c", "samples/sky.sqd", "gone.sqd"], {"start", "check:ok", "check:unreadable"}),
    ("check standard input", ["--json", "-c", "-"], {"check:ok"}, "samples/sky.sqd"),
    ("make with skipped lines", ["--json", "-V", "-o", "made.sqd", "-m", "skips.team"],
     {"start", "team-read", "team-added", "saving", "checksum", "completed", "source-failed",
      "skip:source-unreadable", "skip:source-cut-short", "skip:no-team-index", "skip:no-such-team"}),
    ("build with skipped lines", ["--json", "-V", "-a2", "-o", "built.sqd", "-b", "skips.vek"],
     {"start", "team-added", "skip:no-team-name", "skip:no-unit-index", "skip:no-such-unit", "skip:no-cell",
      "skip:no-such-cell", "skip:source-cut-short", "skip:source-unreadable", "skip:name-is-utf8"}),
    ("build -u with unwritable names", ["--json", "-u", "-o", "names.sqd", "-b", "names.vek"],
     {"script-looks-shift-jis", "skip:name-unwritable", "skip:name-not-utf8"}),
    ("build of UTF-8 without -u", ["--json", "-o", "utf8.sqd", "-b", "utf8.vek"], {"script-is-utf8"}),
    ("make no team", ["--json", "-o", "none.sqd", "-m", "none.team"], {"no-team-data"}),
    ("make 17 teams", ["--json", "-o", "17.sqd", "-m", "teams17.team"], {"too-many-teams-or-units", "no-team-data"}),
    ("build 33 units", ["--json", "-o", "33.sqd", "-b", "units33.vek"], {"too-many-units", "no-team-data"}),
    ("illegal argument", ["--json", "-x", "-l", "samples/sky.sqd"], {"illegal-argument", "team"}),
    ("no task", ["--json", "-V", "-e", "-x"], {"start", "illegal-argument", "no-task"}),
    ("odd names listed", ["--json", "-l", "odd.sqd"], {"team"}),
    ("odd names units", ["--json", "-k", "odd.sqd"], {"unit"}),
    ("odd names checked", ["--json", "-c", "odd.sqd"], {"check:ok"}),
    ("odd names made", ["--json", "-V", "-o", "odd-made.sqd", "-m", "odd.team"],
     {"team-read", "team-added", "skip:source-unreadable", "open-failed"}),
    ("odd path", ["--json", "-V", "-c", ODD_PATH, b"gone" + ODD_PATH], {"check:ok", "check:unreadable", "open-failed"}),
    ("odd path listed", ["--json", "-V", "-l", ODD_PATH], {"team", "file"}),
    ("odd argument", ["--json", b"-\xff\t\\\"", "-l", "samples/sky.sqd"], {"illegal-argument"}),
    ("path too long", ["--json", "-c", "0" * 1024], {"check:unreadable", "open-failed"}),
    ("script missing", ["--json", "-o", "x.sqd", "-m", "gone.team"], {"script-open-failed"}),
    ("script a folder", ["--json", "-o", "x.sqd", "-m", "folder.sqd"], {"script-read-failed", "task-aborted"}),
    ("output unopenable", ["--json", "-o", "no/such/folder.txt", "-l", "samples/sky.sqd"], {"output-open-failed"}),
    ("output is input", ["--json", "-o", "samples/sky.sqd", "-l", "samples/sky.sqd"], {"output-is-input"}),
    ("save to a full disk", ["--json", "-o", "/dev/full", "-m", "skips.team"], {"write-failed", "task-aborted"}),
    ("listing to a full disk", ["--json", "-o", "/dev/full", "-l", "samples/sky.sqd"], {"output-lost"}),
]


def source_codes():
    """The message codes and the parts' codes that the sources write."""
    notes, parts = set(), set()
    for path in (ROOT / "src").rglob("*.cpp"):
        text = path.read_text(encoding="utf-8")
        parts.update(re.findall(r'\bNote::part\("([^"]+)"', text))
        notes.update(re.findall(r'\b[A-Za-z_]*Note\("([^"]+)"', text))
    return notes, parts


def schema_codes(schema, union):
    """The codes of the `code` consts under $defs/<union>'s oneOf."""
    codes = set()
    for entry in schema["$defs"][union]["oneOf"]:
        target = schema["$defs"][entry["$ref"].rsplit("/", 1)[1]]
        codes.add(target["properties"]["code"]["const"])
    return codes


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-3], file=sys.stderr)
        return 2
    build = Path(sys.argv[1]).resolve()
    rostrix = build / "rostrix"
    if not rostrix.is_file() or not (build / "samples").is_dir():
        print(f"json-check: no rostrix and samples/ in {build}", file=sys.stderr)
        return 2
    schema = json.loads(SCHEMA_PATH.read_text(encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failures = []

    notes, parts = source_codes()
    messages = schema_codes(schema, "message")
    skips = schema_codes(schema, "skip-reason")
    reasons = schema_codes(schema, "check-reason")
    for code in sorted(notes - messages):
        failures.append(f"the sources write the message {code}, which the schema lacks")
    for code in sorted(parts - skips - reasons):
        failures.append(f"the sources write the reason {code}, which the schema lacks")
    for code in sorted(messages - notes):
        failures.append(f"the schema lists the message {code}, which no source writes")
    for code in sorted(skips - parts):
        failures.append(f"the schema lists the skip reason {code}, which no source writes")

    seen_codes = set()
    with tempfile.TemporaryDirectory() as scratch:
        work = Path(scratch)
        os.chdir(work)
        os.symlink(build / "samples", work / "samples")
        make_files(work, build / "samples")
        env = dict(os.environ, LC_ALL="C.UTF-8")
        for case in CASES:
            name, arguments, expected = case[:3]
            stdin = (work / case[3]).read_bytes() if len(case) > 3 else b""
            run = subprocess.run([str(rostrix), *arguments], input=stdin, capture_output=True, env=env)
            shown = set()
            objects = []
            for stream, output in (("stdout", run.stdout), ("stderr", run.stderr)):
                if output and not output.endswith(b"\n"):
                    failures.append(f"{name}: {stream} does not end with a newline")
                for number, line in enumerate(output.splitlines(), 1):
                    where = f"{name}: {stream} line {number}"
                    try:
                        obj = json.loads(line.decode("utf-8"))
                    except (UnicodeDecodeError, json.JSONDecodeError) as error:
                        failures.append(f"{where}: no JSON object ({error}): {line[:200]!r}")
                        continue
                    error = jsonschema.exceptions.best_match(validator.iter_errors(obj))
                    if error is not None:
                        failures.append(f"{where}: {error.message} at {'/'.join(map(str, error.absolute_path))}:"
                                        f" {line[:300].decode('utf-8', 'replace')}")
                    if isinstance(obj, dict):
                        shown |= markers(obj)
                        objects.append(obj)
            missing = expected - shown
            if missing:
                failures.append(f"{name}: nothing shows {', '.join(sorted(missing))} (shown: {', '.join(sorted(shown))})")
            seen_codes |= shown
            check_lossless(name, arguments, objects, failures)
        check_every_code(rostrix, work, failures)
        os.chdir(ROOT)

    # Codes that no case makes: only a failing system can (memory, a failed
    # replace, a terminal), so these are named, not failed.
    unexercised = sorted(messages - seen_codes - {"out-of-memory"})
    if unexercised:
        print("json-check: not made by any case: " + ", ".join(unexercised))
    for failure in failures:
        print("FAIL: " + failure)
    print(f"json-check: {len(CASES)} command lines, {len(failures)} failure(s)")
    return 1 if failures else 0


# Of the characters that Shift_JIS writes twice, rostrix writes the IBM
# extensions' codes (rows FA to FC), never NEC's copies of them (rows ED and
# EE), which Python's cp932 codec writes.
IBM_CODES = {bytes((lead, trail)).decode("cp932", "ignore"): bytes((lead, trail))
             for lead in (0xFA, 0xFB, 0xFC) for trail in range(0x40, 0xFD)}


def shift_jis(text):
    """The text converted to Shift_JIS as rostrix -u converts a script's names."""
    out = b""
    for character in text:
        code = character.encode("cp932")
        out += IBM_CODES[character] if code[:1] in (b"\xed", b"\xee") else code
    return out


def restored(obj, key, name=False):
    """A field's bytes as a reader gets them back: KEY_bytes where present;
    otherwise the text, in UTF-8, or for a name converted to Shift_JIS."""
    if key + "_bytes" in obj:
        return bytes.fromhex(obj[key + "_bytes"])
    return shift_jis(obj[key]) if name else obj[key].encode("utf-8")


def check_every_code(rostrix, work, failures):
    """Every byte and two-byte code of Shift_JIS, valid or not, as a unit's
    name: name_bytes, or else the text converted back, gives it again."""
    sky = bytearray((work / "samples" / "sky.sqd").read_bytes())
    # Sixteen teams in use that hold the 32 units between them.
    for team in range(16):
        sky[team_field(team, 0):team_field(team, 4)] = struct.pack("<I", 2)
        for slot in range(3):
            sky[team_field(team, SLOT_INDEX + SLOT_STRIDE * slot)] = (3 * team + slot) % 32
            sky[team_field(team, SLOT_CELL + SLOT_STRIDE * slot)] = slot
    leads = [*range(0x81, 0xA0), *range(0xE0, 0xFD)]
    codes = [bytes((b,)) for b in range(1, 0x100) if b not in leads]
    codes += [bytes((lead, trail)) for lead in leads for trail in range(0x40, 0xFD) if trail != 0x7F]
    wrong = []
    for first in range(0, len(codes), 32):
        names = codes[first:first + 32]
        save = bytearray(sky)
        for unit, name in enumerate(names):
            put_field(save, UNIT_TABLE + UNIT_RECORD * unit + UNIT_NAME, UNIT_NAME_SIZE, name)
        (work / "codes.sqd").write_bytes(save)
        run = subprocess.run([str(rostrix), "--json", "-k", "codes.sqd"], capture_output=True)
        listed = {}
        for line in run.stdout.splitlines():
            obj = json.loads(line)
            listed[obj["unit"]] = obj
        for unit, name in enumerate(names):
            if unit not in listed:
                wrong.append(f"{name.hex()} (not listed)")
            elif restored(listed[unit], "name", True) != name:
                wrong.append(f"{name.hex()} ({listed[unit]['name']!r}, {listed[unit].get('name_bytes')})")
    if wrong:
        failures.append(f"names that do not come back from --json: {len(wrong)} of {len(codes)}: {', '.join(wrong[:10])}")


def check_lossless(name, arguments, objects, failures):
    """Paths, arguments and the odd names come back byte for byte."""
    typed = {a if isinstance(a, bytes) else a.encode() for a in arguments}
    odd = {b"odd.sqd", ODD_PATH}

    def expect(obj, key, want, is_name=True):
        got = restored(obj, key, is_name)
        if got != want:
            failures.append(f"{name}: {key} comes back as {got!r}, not {want!r}: {obj}")

    for obj in objects:
        kind = obj.get("type")
        if kind in ("team", "unit", "check"):
            path = restored(obj, "path")
            if path not in typed:
                failures.append(f"{name}: the path comes back as {path!r}, which is no argument: {obj}")
            if path not in odd:
                continue
            if kind == "check":
                expect(obj, "player", ODD_PLAYER)
            elif kind == "team" and obj["team"] == 0:
                expect(obj, "name", ODD_TEAM_NAME)
                expect(obj, "player", ODD_TEAM_PLAYER)
                expect(obj["slots"][0], "name", ODD_UNIT_NAME)
            elif kind == "unit" and obj["team"] == 0 and obj["slot"] == 0:
                expect(obj, "name", ODD_UNIT_NAME)
        elif obj.get("code") == "illegal-argument":
            if restored(obj, "argument") not in typed:
                failures.append(f"{name}: the argument comes back as no argument: {obj}")
        elif obj.get("code") in ("team-read", "team-added") and obj.get("name", "").startswith("A\t"):
            expect(obj, "name", ODD_TEAM_NAME)
            expect(obj, "player", ODD_TEAM_PLAYER)


if __name__ == "__main__":
    sys.exit(main())
