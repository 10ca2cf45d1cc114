#!/usr/bin/env python3
"""Checks release/README-ja.txt, the Japanese first steps of the Windows zip,
against the sources and against release/README.txt:

- it is UTF-8 text without a byte order mark and with LF line ends (the
  release adds the mark and CRLF for Notepad);
- its message list (the section "メッセージ一覧") holds every message format
  that src/**/*.cpp passes to say, sayProgress or sayTo, and nothing else: a
  message added without an entry fails, and so does an entry for a message
  that is gone. An entry is a block of lines indented by two spaces, the
  message as rostrix prints it, a 〈…〉 standing for each value the format
  fills in (%s, %d, %lu, %08lx); a block of several lines is one message of
  as many lines, or else one message a line;
- its commands (indented lines beginning rostrix, findstr or if) are
  README.txt's, in the same order, and every output README.txt shows after a
  paragraph that ends "shows ...:" stands in it too, so that the commands
  scripts/readme-txt-check.sh runs from README.txt are the ones both show;
- both name the same files in their list of what the folder holds.

Usage: scripts/readme-ja-check.py [ROOT]   (ROOT: the source tree; default
the one this script is in). Exit status 0 when all holds, 1 otherwise.
"""

import pathlib
import re
import sys

CALLS = {"say": 1, "sayProgress": 1, "sayTo": 2}  # the format's argument index
CONVERSION = re.compile(r"%[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|z|j|t)?[sdiuxXc]")
PLACEHOLDER = re.compile(r"〈[^〈〉]+〉")
VALUE = "\0"  # where a format's conversion, or an entry's placeholder, stands
ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "'": "'", "0": "\0"}


def without_comments(text):
    """The C++ text with its comments blanked, its literals kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            out.append(" ")
            i = n if j < 0 else j + 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def arguments(text, start):
    """The top-level arguments of the call whose "(" is at text[start]."""
    args, depth, i, begin = [], 0, start, start + 1
    while i < len(text):
        c = text[i]
        if c in "\"'":
            j = i + 1
            while text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append(text[begin:i].strip())
                return args
        elif c == "," and depth == 1:
            args.append(text[begin:i].strip())
            begin = i + 1
        i += 1
    raise ValueError("unbalanced call")


def literal(argument):
    """The text of an argument made of string literals only, else None."""
    pieces = re.findall(r'"((?:[^"\\]|\\.)*)"', argument)
    if not pieces or re.sub(r'"(?:[^"\\]|\\.)*"', "", argument).strip():
        return None
    return re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(0)), "".join(pieces))


def source_formats(root, failures):
    """Every message format of the sources, as entries are compared: one
    trailing line feed dropped, each conversion a VALUE."""
    formats = {}
    for path in sorted((root / "src").rglob("*.cpp")):
        text = without_comments(path.read_text(encoding="utf-8"))
        for call in re.finditer(r"(?<![\w.>:])(say|sayProgress|sayTo)\s*\(", text):
            if re.search(r"\bvoid\s+$", text[:call.start()]):
                continue  # the definition
            where = f"{path.relative_to(root)}:{text.count(chr(10), 0, call.start()) + 1}"
            args = arguments(text, call.end() - 1)
            index = CALLS[call.group(1)]
            fmt = literal(args[index]) if len(args) > index else None
            if fmt is None or "Note(" not in args[index - 1]:
                failures.append(f"{where}: {call.group(1)} without a Note and a literal format; "
                                "this check cannot read its message")
                continue
            fmt = CONVERSION.sub(VALUE, fmt.replace("%%", "\1")).replace("\1", "%")
            if fmt.endswith("\n"):
                fmt = fmt[:-1]
            formats.setdefault(fmt, where)
    return formats


def shown(text):
    return text.replace(VALUE, "〈…〉").replace("\n", "\\n")


def sections(lines):
    """Maps each heading (a line underlined with - or =) to its lines."""
    found, name = {}, None
    for i, line in enumerate(lines):
        if i + 1 < len(lines) and re.fullmatch(r"[-=]{3,}", lines[i + 1]) and line.strip():
            name = line
            found[name] = []
        elif name is not None and not re.fullmatch(r"[-=]{3,}", line):
            found[name].append(line)
    return found


def indented_blocks(lines):
    """The blocks of consecutive lines indented by two spaces, without the
    indent, each with the last text line before it."""
    blocks, block, said = [], None, ""
    for line in lines:
        if re.match(r"  \S", line):
            if block is None:
                block = []
                blocks.append((said, block))
            block.append(line[2:])
            continue
        block = None
        if line.strip():
            said = line
    return blocks


def check_text(path, data, failures):
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        failures.append(f"{path}: not UTF-8 ({error})")
        return None
    if text.startswith("\ufeff"):
        failures.append(f"{path}: begins with a byte order mark; the release adds it")
    if "\r" in text:
        failures.append(f"{path}: has CR line ends; the release makes them CRLF")
    # Read on as the release would pack it, so that only this is reported.
    return text.removeprefix("\ufeff").replace("\r\n", "\n").split("\n")


def check_messages(ja_sections, formats, failures):
    section = ja_sections.get("メッセージ一覧")
    if section is None:
        failures.append("README-ja.txt: no section メッセージ一覧")
        return
    covered = set()
    for _, block in indented_blocks(section):
        entries = [PLACEHOLDER.sub(VALUE, line) for line in block]
        whole = "\n".join(entries)
        for entry in [whole] if whole in formats else entries:
            if entry in formats:
                covered.add(entry)
            else:
                failures.append(f"README-ja.txt: the entry \"{shown(entry)}\" is no message rostrix prints")
    for fmt, where in formats.items():
        if fmt not in covered:
            failures.append(f"README-ja.txt: no entry for \"{shown(fmt)}\" ({where})")


def check_commands(en_lines, ja_lines, failures):
    def commands(lines):
        return [line for line in lines if re.match(r"  (rostrix|findstr|if) ", line)]

    en, ja = commands(en_lines), commands(ja_lines)
    if not en:
        failures.append("README.txt: no command found")
    if en != ja:
        failures.append("README-ja.txt's commands are not README.txt's:\n  README.txt:\n"
                        + "\n".join(en) + "\n  README-ja.txt:\n" + "\n".join(ja))
    ja_blocks = [block for _, block in indented_blocks(ja_lines)]
    for said, block in indented_blocks(en_lines):
        if re.search(r"shows .*:$", said) and block not in ja_blocks:
            failures.append("README-ja.txt lacks the output README.txt shows:\n" + "\n".join(block))


def check_folder_lists(en_sections, ja_sections, failures):
    def files(section):
        blocks = indented_blocks(section or [])
        return sorted(line.split()[0] for line in blocks[0][1]) if blocks else []

    en = files(en_sections.get("What is in this folder"))
    ja = files(ja_sections.get("このフォルダーの中身"))
    if not en or en != ja:
        failures.append(f"the folder's files: README.txt lists {en}, README-ja.txt {ja}")
    if "README-ja.txt" not in en:
        failures.append("README.txt does not list README-ja.txt in the folder")


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    failures = []
    formats = source_formats(root, failures)
    if len(formats) < 10:
        failures.append(f"only {len(formats)} message formats found in src/: the extraction is broken")
    ja_lines = check_text("release/README-ja.txt", (root / "release/README-ja.txt").read_bytes(), failures)
    en_lines = check_text("release/README.txt", (root / "release/README.txt").read_bytes(), failures)
    if ja_lines is not None and en_lines is not None:
        ja_sections, en_sections = sections(ja_lines), sections(en_lines)
        check_messages(ja_sections, formats, failures)
        check_commands(en_lines, ja_lines, failures)
        check_folder_lists(en_sections, ja_sections, failures)
    for failure in failures:
        print(f"readme-ja-check: FAIL: {failure}")
    if failures:
        return 1
    print(f"readme-ja-check: {len(formats)} messages listed, commands as in README.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main())
