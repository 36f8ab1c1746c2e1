#!/usr/bin/python3
"""Checks a Debian copyright file in the machine-readable format (DEP-5).

Usage: check_copyright.py COPYRIGHT_FILE FONT_LICENSE_FILE

Every paragraph after the header is a Files paragraph (Files, Copyright and
License) or a stand-alone License paragraph; every licence a Files paragraph
names is defined, either by its own text or by a stand-alone paragraph that
holds a text or refers to a file in /usr/share/common-licenses that exists;
no stand-alone paragraph is unused. The licences of the compiled-in works
(the font's OFL-1.1, the dark theme's Expat and CC-BY-4.0) must be named, and
the OFL-1.1 text must be the one the font comes with.
"""

import os
import re
import sys

FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
COMMON_LICENSES = "/usr/share/common-licenses"
REQUIRED_LICENSES = ("OFL-1.1", "Expat", "CC-BY-4.0")
HEADER_FIELDS = {"Format", "Upstream-Name", "Upstream-Contact", "Source", "Disclaimer",
                 "Comment", "License", "Copyright", "Files-Excluded"}
FILES_FIELDS = {"Files", "Copyright", "License", "Comment"}
LICENSE_FIELDS = {"License", "Comment"}


def paragraphs(text):
    """The paragraphs as lists of (field, first line, continuation lines), with line numbers."""
    result, current = [], []
    for number, line in enumerate(text.split("\n"), 1):
        if not line.strip():
            if current:
                result.append(current)
                current = []
        elif line[0] in " \t":
            if not current:
                raise ValueError(f"line {number}: a continuation line without a field")
            current[-1][2].append(line[1:])
        else:
            match = re.match(r"([!-9;-~][!-9;-~]*):(.*)$", line)
            if not match:
                raise ValueError(f"line {number}: not a field: {line!r}")
            if any(field == match.group(1) for field, _, _, _ in current):
                raise ValueError(f"line {number}: field {match.group(1)} twice in one paragraph")
            current.append((match.group(1), match.group(2).strip(), [], number))
    if current:
        result.append(current)
    return [{field: (first, rest, number) for field, first, rest, number in paragraph}
            for paragraph in result]


def licence_names(expression):
    """The short names in a licence expression ("GPL-2+ or Expat, and MIT")."""
    expression = re.sub(r"\bwith\s+\S+\s+exception\b", "", expression, flags=re.IGNORECASE)
    return [name for name in re.split(r"\s*,\s*|\s+(?:and|or)\s+", expression.strip()) if name]


def text_of(lines):
    """A field's continuation lines as plain text: " ." is an empty line."""
    return "\n".join("" if line.strip() == "." else line for line in lines)


def words(text):
    return text.split()


def check(copyright_path, font_licence_path):
    with open(copyright_path, encoding="utf-8") as file:
        parsed = paragraphs(file.read())
    if not parsed:
        raise ValueError("the file is empty")
    header, rest = parsed[0], parsed[1:]
    if header.get("Format", ("",))[0] != FORMAT:
        raise ValueError(f"the first paragraph's Format is not {FORMAT}")
    unknown = set(header) - HEADER_FIELDS
    if unknown:
        raise ValueError(f"unknown header fields: {sorted(unknown)}")

    defined, used = {}, set()
    files_paragraphs = []
    for paragraph in rest:
        line = min(number for _, _, number in paragraph.values())
        if "Files" in paragraph:
            unknown = set(paragraph) - FILES_FIELDS
            if unknown:
                raise ValueError(f"line {line}: unknown fields in a Files paragraph: {sorted(unknown)}")
            for field in ("Copyright", "License"):
                first, continuation, _ = paragraph.get(field, ("", [], 0))
                if not first and not any(part.strip() for part in continuation):
                    raise ValueError(f"line {line}: a Files paragraph without {field}")
            if not paragraph["Files"][0] and not paragraph["Files"][1]:
                raise ValueError(f"line {line}: a Files paragraph that names no files")
            files_paragraphs.append(paragraph)
        elif set(paragraph) <= LICENSE_FIELDS and "License" in paragraph:
            name, continuation, _ = paragraph["License"]
            text = text_of(continuation)
            if not text.strip():
                raise ValueError(f"line {line}: the stand-alone licence {name} has no text")
            for reference in re.findall(re.escape(COMMON_LICENSES) + r"/([A-Za-z0-9+_-]+(?:\.[A-Za-z0-9+_-]+)*)", text):
                if not os.path.isfile(os.path.join(COMMON_LICENSES, reference)):
                    raise ValueError(f"line {line}: {name} refers to {COMMON_LICENSES}/{reference}, which is not there")
            if name in defined:
                raise ValueError(f"line {line}: the licence {name} is defined twice")
            defined[name] = text
        else:
            raise ValueError(f"line {line}: neither a Files nor a stand-alone License paragraph: {sorted(paragraph)}")

    for paragraph in files_paragraphs:
        expression, continuation, line = paragraph["License"]
        names = licence_names(expression)
        if not names:
            raise ValueError(f"line {line}: a License field without a short name")
        for name in names:
            used.add(name)
            # A Files paragraph may carry the text of a single licence itself.
            if name not in defined and not (len(names) == 1 and text_of(continuation).strip()):
                raise ValueError(f"line {line}: the licence {name} is used but nowhere defined")
    unused = set(defined) - used
    if unused:
        raise ValueError(f"stand-alone licences that no Files paragraph uses: {sorted(unused)}")
    missing = [name for name in REQUIRED_LICENSES if name not in used]
    if missing:
        raise ValueError(f"no files under {', '.join(missing)}, which the compiled-in works come under")

    with open(font_licence_path, encoding="utf-8") as file:
        font_licence = file.read().replace("\r", "")
    start = font_licence.find("SIL OPEN FONT LICENSE Version 1.1")
    if start < 0:
        raise ValueError(f"{font_licence_path} holds no OFL 1.1 text")
    if words(defined.get("OFL-1.1", "")) != words(font_licence[start:]):
        raise ValueError(f"the OFL-1.1 text differs from the one in {font_licence_path}")
    return len(files_paragraphs), sorted(used)


def main():
    try:
        files, licences = check(sys.argv[1], sys.argv[2])
    except (ValueError, OSError) as error:
        print(f"{sys.argv[1]}: {error}", file=sys.stderr)
        return 1
    print(f"{files} Files paragraphs; licences {', '.join(licences)}, each defined")
    return 0


if __name__ == "__main__":
    sys.exit(main())
