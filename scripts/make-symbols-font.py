#!/usr/bin/python3
"""Builds assets/fonts/VeltronaSymbols-{Regular,Bold}.ttf.

The application's texts use a few arrows and marks that Noto Sans lacks
("→", "✕", "✓", "≥" ...). Without a font of the application's own that has
them, the first such text makes the toolkit search the system's fallback
fonts and load a whole one, which costs several milliseconds at the start.
These two small fonts hold just those characters, taken from DejaVu Sans
(Debian package fonts-dejavu-core), renamed as its licence asks of a
modified version. Run it again, with python3-fonttools installed, when a text
gains a character that neither Noto font has.
"""
import pathlib
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

FAMILY = "Veltrona Symbols"
# The characters outside Noto Sans and Noto Sans Devanagari that the
# application's own texts use (emoji are left to the system's colour font).
CHARACTERS = "→←✕✓≥≤●○⋮⟳✎"
SOURCES = {
    "Regular": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "Bold": "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
}


def build(style: str, source: str, target: pathlib.Path) -> None:
    font = TTFont(source)
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.hinting = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in CHARACTERS])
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
    for style, source in SOURCES.items():
        build(style, source, out / f"VeltronaSymbols-{style}.ttf")
    return 0


if __name__ == "__main__":
    sys.exit(main())
