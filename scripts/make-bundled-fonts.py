#!/usr/bin/python3
"""Builds assets/fonts/VeltronaSymbols-{Regular,Bold}.ttf and
assets/fonts/VeltronaMono-{Regular,Bold}.ttf.

The application's texts use a few arrows and marks that Noto Sans lacks
("→", "✕", "✓", "≥" ...), and a few fields (server addresses, keyboard keys)
show their text in a monospace font. Without fonts of the application's own
for these, the first such text makes the toolkit search the system's fallback
fonts and load a whole one, which costs several milliseconds at the start.
The symbols fonts hold just those characters, taken from DejaVu Sans; the
monospace fonts hold Latin text and common punctuation, taken from DejaVu Sans
Mono (Debian package fonts-dejavu-core for both), each renamed as their
licence asks of a modified version. Run it again, with python3-fonttools
installed, when a text gains a character that no bundled font has.
"""
import pathlib
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

DEJAVU = "/usr/share/fonts/truetype/dejavu/"
FONTS = [
    {
        "family": "Veltrona Symbols",
        "file": "VeltronaSymbols",
        # The characters outside Noto Sans and Noto Sans Devanagari that the
        # application's own texts use (emoji are left to the system's colour
        # font).
        "unicodes": [ord(c) for c in "→←✕✓≥≤●○⋮⟳✎"],
        "sources": {"Regular": DEJAVU + "DejaVuSans.ttf", "Bold": DEJAVU + "DejaVuSans-Bold.ttf"},
    },
    {
        "family": "Veltrona Mono",
        "file": "VeltronaMono",
        # Latin-1 and the common punctuation; other characters fall back to
        # the other bundled fonts.
        "unicodes": list(range(0x20, 0x7F)) + list(range(0xA0, 0x100)) +
        list(range(0x2010, 0x2028)) + [0x20AC, 0x20B9, 0x2122],
        "sources": {
            "Regular": DEJAVU + "DejaVuSansMono.ttf",
            "Bold": DEJAVU + "DejaVuSansMono-Bold.ttf",
        },
    },
]


def build(family: str, unicodes: list, style: str, source: str, target: pathlib.Path) -> None:
    FAMILY = family
    font = TTFont(source)
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.hinting = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)
    full = FAMILY if style == "Regular" else f"{FAMILY} {style}"
    postscript = FAMILY.replace(" ", "") + "-" + style
    names = font["name"]
    for record in list(names.names):
        if record.nameID in (1, 16):
            names.setName(FAMILY, record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID in (2, 17):
            names.setName(style, record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID in (3, 4):
            names.setName(full, record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 6:
            names.setName(postscript, record.nameID, record.platformID, record.platEncID, record.langID)
    font.save(target)


def main() -> int:
    out = pathlib.Path(__file__).resolve().parent.parent / "assets" / "fonts"
    for font in FONTS:
        for style, source in font["sources"].items():
            build(font["family"], font["unicodes"], style, source,
                  out / f"{font['file']}-{style}.ttf")
    return 0


if __name__ == "__main__":
    sys.exit(main())
