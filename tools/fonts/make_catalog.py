#!/usr/bin/env python3
"""Builds the font catalog that ships inside the program.

Source: the npm package google-font-metadata (MIT licence, data only), which snapshots the
public web-font API: family names, categories, styles, subsets, modification dates, variation
axes and licence types. The script fetches the package with `npm pack`, turns its data into the
catalog text, and writes

    src/vorlin_fonts/data/catalog.tsv.gz            the gzip form (committed)
    src/vorlin_fonts/detail/builtin_catalog_data.cpp the same bytes as a C++ array (committed)

What the package does not carry is left as the catalog's own "unknown" values, never guessed:
  * popularity: 4294967295 for every family (the package has no ranking);
  * repository: only for families whose licence the package names (OFL, Apache, UFL); the
    folder is the repository's folder naming rule applied to the family name (letters and
    digits, lower case). Families without a licence entry get "-" and download by the CSS road;
  * axes: the "ital" pseudo-axis of the package is dropped (italics are separate styles).

The generation date is the publication date of the package version the data comes from, so
that any catalog refreshed later from live metadata counts as newer.

Usage: tools/fonts/make_catalog.py [--version 6.0.8] [--package-dir DIR] [--date YYYY-MM-DD]
"""

import argparse
import json
import os
import struct
import subprocess
import sys
import tarfile
import tempfile
import zlib
from decimal import Decimal

PACKAGE = "google-font-metadata"
DEFAULT_VERSION = "6.0.8"
# The source address written into the generation comment; the program writes the same setting.
METADATA_ENDPOINT = "https://fonts.google.com/metadata/fonts"
HEADER = "# vorlin-fonts catalog 1"
UNKNOWN_POPULARITY = 4294967295
LICENSE_FOLDERS = {
    "SIL Open Font License, 1.1": "ofl",
    "Apache License, Version 2.0": "apache",
    "Ubuntu Font License, 1.0": "ufl",
}
CATEGORIES = ("sans-serif", "serif", "display", "handwriting", "monospace")

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def fetch_package(version, workdir):
    subprocess.run(["npm", "pack", "--loglevel=error", f"{PACKAGE}@{version}", "--pack-destination", workdir],
                   check=True, stdout=subprocess.DEVNULL)
    tgz = os.path.join(workdir, f"{PACKAGE}-{version}.tgz")
    with tarfile.open(tgz) as tar:
        tar.extractall(workdir, filter="data")
    return os.path.join(workdir, "package")


def publication_date(version):
    out = subprocess.run(["npm", "view", f"{PACKAGE}@{version}", "time", "--json"],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)[version][:10]


def key(name):
    return "".join(c for c in name if c.isalnum()).lower()


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def axis_number(text):
    v = f32(float(text))
    if v == int(v):
        return str(int(v))
    for digits in range(1, 10):
        candidate = format(v, f".{digits}g")
        if f32(float(candidate)) == v:
            return format(Decimal(candidate), "f")
    raise ValueError(text)


def variants_of(names):
    upright, italic = [], []
    for n in names:
        is_italic = n.endswith("italic")
        weight = n[: -len("italic")] if is_italic else n
        weight = 400 if weight in ("", "regular") else int(weight)
        (italic if is_italic else upright).append(weight)
    return sorted(upright), sorted(italic)


def join(items):
    return ",".join(str(i) for i in items) if items else "-"


def catalog_text(pkg, date):
    data = os.path.join(pkg, "data")
    with open(os.path.join(data, "api-response.json"), encoding="utf-8") as f:
        families = json.load(f)
    with open(os.path.join(data, "google-fonts-v1.json"), encoding="utf-8") as f:
        ids = {entry["family"]: entry_id for entry_id, entry in json.load(f).items()}
    with open(os.path.join(data, "variable.json"), encoding="utf-8") as f:
        variable = json.load(f)
    with open(os.path.join(data, "licenses.json"), encoding="utf-8") as f:
        licenses = json.load(f)

    rows = []
    for fam in families:
        name = fam["family"]
        if any(c in name for c in "\t\r\n") or not name.strip():
            raise ValueError(f"unusable family name {name!r}")
        category = fam["category"]
        if category not in CATEGORIES:
            raise ValueError(f"{name}: category {category!r}")
        upright, italic = variants_of(fam["variants"])
        entry_id = ids.get(name)
        axes = []
        for tag, axis in (variable.get(entry_id, {}).get("axes", {}) or {}).items():
            if tag == "ital":
                continue
            axes.append((tag, axis_number(axis["min"]), axis_number(axis["max"]),
                         axis_number(axis["default"])))
        axes.sort(key=lambda a: a[0].encode())
        subsets = [s for s in fam.get("subsets", []) if s != "menu"]
        licence = licenses.get(entry_id, {}).get("license", {}).get("type")
        repository = f"{LICENSE_FOLDERS[licence]}/{key(name)}" if licence in LICENSE_FOLDERS else "-"
        modified = fam.get("lastModified") or "-"
        rows.append((name, [name, category, join(upright), join(italic),
                            ",".join(":".join(a) for a in axes) if axes else "-", join(subsets),
                            repository, str(UNKNOWN_POPULARITY), modified]))

    # Catalog order: names lower-cased, compared as UTF-8 bytes, stable; then one family per key.
    rows.sort(key=lambda r: r[0].lower().encode("utf-8"))
    kept = []
    for name, fields in rows:
        if kept and key(kept[-1][0]) == key(name):
            continue
        kept.append((name, fields))

    lines = [HEADER, f"# generated {date} from {METADATA_ENDPOINT}"]
    lines += ["\t".join(fields) for _, fields in kept]
    return "\n".join(lines) + "\n", kept


def gzip_bytes(text):
    # One member, best compression, no file name, mtime 0, extra flags 2, operating system 255.
    raw = text.encode("utf-8")
    deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
    body = deflate.compress(raw) + deflate.flush()
    header = b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff"
    return header + body + struct.pack("<II", zlib.crc32(raw) & 0xFFFFFFFF, len(raw) & 0xFFFFFFFF)


def cpp_array(data, package_version, date):
    lines = [
        "// The built-in font catalog as gzip bytes. Generated by tools/fonts/make_catalog.py from",
        f"// {PACKAGE} {package_version} (data of {date}); do not edit, run the script again.",
        '#include "vorlin_fonts/detail/builtin_catalog.hpp"',
        "",
        "namespace vorlin_fonts::detail {",
        "",
        "namespace {",
        "",
        "constexpr std::uint8_t catalog_gzip[] = {",
    ]
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join(f"0x{b:02x}" for b in data[i:i + 16]) + ",")
    lines += [
        "};",
        "",
        "}  // namespace",
        "",
        "std::span<const std::uint8_t> builtin_catalog_gzip() { return catalog_gzip; }",
        "",
        "}  // namespace vorlin_fonts::detail",
        "",
    ]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--version", default=DEFAULT_VERSION)
    parser.add_argument("--package-dir", help="an unpacked package instead of npm pack")
    parser.add_argument("--date", help="generation date instead of the package's publication date")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as work:
        pkg = args.package_dir or fetch_package(args.version, work)
        date = args.date or publication_date(args.version)
        text, kept = catalog_text(pkg, date)

    data = gzip_bytes(text)
    out_dir = os.path.join(ROOT, "src", "vorlin_fonts")
    os.makedirs(os.path.join(out_dir, "data"), exist_ok=True)
    with open(os.path.join(out_dir, "data", "catalog.tsv.gz"), "wb") as f:
        f.write(data)
    with open(os.path.join(out_dir, "detail", "builtin_catalog_data.cpp"), "w", encoding="utf-8") as f:
        f.write(cpp_array(data, args.version, date))

    counts = {}
    for _, fields in kept:
        counts[fields[1]] = counts.get(fields[1], 0) + 1
    print(f"{len(kept)} families generated {date}: {len(text.encode())} bytes of text, "
          f"{len(data)} compressed; " + ", ".join(f"{counts[c]} {c}" for c in CATEGORIES), file=sys.stderr)


if __name__ == "__main__":
    main()
