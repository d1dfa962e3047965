#!/usr/bin/python3
"""Builds the small fonts that the engine's tests load (run from this folder; needs python3-fonttools).

Every glyph is a box, so advances and outlines are known exactly; each font shows one thing that no
packaged font shows in a controlled way (names, weights, styles, axes, missing tables, colour bitmaps).
The outputs are committed; run this again only to change them.
"""
import struct
import zlib

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables.TupleVariation import TupleVariation
from fontTools.ttLib.tables.sbixGlyph import Glyph as SbixGlyph
from fontTools.ttLib.tables.sbixStrike import Strike

UPEM = 1000
LATIN = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -.,'?!"


def advance_of(ch):
    if ch == " ":
        return 250
    return 400 + (ord(ch) % 7) * 50


def glyph_name(ch):
    return "u%04X" % ord(ch)


def box_glyph(width, height=700):
    pen = TTGlyphPen(None)
    if width > 0:
        pen.moveTo((50, 0))
        pen.lineTo((50, height))
        pen.lineTo((width - 50, height))
        pen.lineTo((width - 50, 0))
        pen.closePath()
    return pen.glyph()


def png(width, height, pixel, colour_type=6):
    """A PNG of one repeated pixel (colour type 6: RGBA, 4: grey+alpha)."""
    row = b"\x00" + bytes(pixel) * width
    data = zlib.compress(row * height)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def build(path, family, chars=LATIN, weight=400, italic=False, style=None, post=True, os2=True,
          typo=False, liga=False, axes=None, extra=None, cff=False):
    chars = list(dict.fromkeys(chars))
    order = [".notdef"] + [glyph_name(c) for c in chars]
    if liga:
        order.append("f_i")
    fb = FontBuilder(UPEM, isTTF=not cff)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({ord(c): glyph_name(c) for c in chars})
    metrics = {".notdef": (500, 50)}
    for c in chars:
        metrics[glyph_name(c)] = (0 if is_mark(c) else advance_of(c), 50)
    if liga:
        metrics["f_i"] = (777, 50)
    if cff:
        charstrings = {}
        for name in order:
            pen = T2CharStringPen(metrics[name][0], None)
            width = metrics[name][0]
            if name != glyph_name(" ") and width > 0:
                pen.moveTo((50, 0))
                pen.curveTo((50, 300), (100, 700), (width // 2, 700))
                pen.lineTo((width - 50, 0))
                pen.closePath()
            charstrings[name] = pen.getCharString()
        fb.setupCFF(family.replace(" ", ""), {"FullName": family}, charstrings, {})
    else:
        glyphs = {".notdef": box_glyph(500)}
        for c in chars:
            glyphs[glyph_name(c)] = box_glyph(0 if c == " " else (300 if is_mark(c) else advance_of(c)))
        if liga:
            glyphs["f_i"] = box_glyph(777)
        fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=900, descent=-250, lineGap=30)
    fb.setupNameTable({"familyName": family, "styleName": style or ("Italic" if italic else "Regular")})
    if os2:
        selection = (1 if italic else 0) | (0x80 if typo else 0) | (0 if italic else 0x40)
        fb.setupOS2(version=4, usWeightClass=weight, fsSelection=selection, sTypoAscender=800,
                    sTypoDescender=-200, sTypoLineGap=100, usWinAscent=950, usWinDescent=300,
                    yStrikeoutPosition=300, yStrikeoutSize=50, sCapHeight=700, sxHeight=500)
    fb.setupPost(underlinePosition=-100, underlineThickness=50)
    if liga:
        fb.addOpenTypeFeatures("feature liga { sub %s %s by f_i; } liga;" % (glyph_name("f"), glyph_name("i")))
    if axes:
        fb.setupFvar(axes=axes, instances=[])
        # At the top of the weight axis every box is 100 units wider (outline and advance).
        variations = {}
        for name in order:
            if cff:
                break
            glyph = fb.font["glyf"][name]
            count = glyph.numberOfContours and len(glyph.coordinates) or 0
            deltas = [(0, 0)] * count
            if count == 4:
                deltas = [(0, 0), (0, 0), (100, 0), (100, 0)]
            deltas += [(0, 0), (100, 0), (0, 0), (0, 0)]
            variations[name] = [TupleVariation({axes[0][0]: (0, 1.0, 1.0)}, deltas)]
        fb.setupGvar(variations)
    if extra:
        extra(fb)
    if not post:
        del fb.font["post"]
    if italic:
        fb.font["head"].macStyle |= 2
    fb.save(path)


def is_mark(c):
    return 0x300 <= ord(c) <= 0x36F


def add_sbix(strikes):
    def extra(fb):
        order = fb.font.getGlyphOrder()
        sbix = newTable("sbix")
        sbix.version = 1
        sbix.flags = 1
        sbix.strikes = {}
        for ppem in strikes:
            strike = Strike(ppem=ppem, resolution=72)
            grin = glyph_name("\U0001F600")
            strike.glyphs[grin] = SbixGlyph(glyphName=grin, graphicType="png ",
                                            imageData=png(ppem // 16, ppem // 16, (255, 0, 0, 255)))
            check = glyph_name("\u2705")
            # The check mark repeats the grin through a "dupe" record.
            strike.glyphs[check] = SbixGlyph(glyphName=check, graphicType="dupe",
                                             imageData=struct.pack(">H", order.index(grin)))
            if ppem == 160:
                heart = glyph_name("\u2764")
                strike.glyphs[heart] = SbixGlyph(glyphName=heart, graphicType="png ",
                                                 imageData=png(2, 2, (200, 128), colour_type=4))
            sbix.strikes[ppem] = strike
        fb.font["sbix"] = sbix
    return extra


def main():
    build("FixtureSans-Regular.ttf", "Fixture Sans", liga=True)
    build("FixtureSans-Bold.ttf", "Fixture Sans", weight=700, style="Bold")
    build("FixtureSans-Italic.ttf", "Fixture Sans", italic=True)
    build("FixtureSlanted-Italic.ttf", "Fixture Slanted", italic=True)
    build("FixtureMarks.ttf", "Fixture Marks", chars="e\u0301\u0300")
    build("FixturePlain.ttf", "Fixture Plain", post=False, os2=False)
    build("FixtureTypo.ttf", "Fixture Typo", typo=True)
    build("FixtureCubic.otf", "Fixture Cubic", cff=True)
    build("FixtureWeights-Zero.ttf", "Fixture Weights", weight=0)
    build("FixtureWeights-Bold.ttf", "Fixture Weights", weight=700, style="Bold")
    build("FixtureWeights-Heavy.ttf", "Fixture Weights Heavy", weight=1200)
    build("FixtureVar.ttf", "Fixture Var", axes=[("wght", 100, 400, 900, "Weight")])
    build("FixtureVarNarrow.ttf", "Fixture Var Narrow", axes=[("wght", 250, 300, 450, "Weight")])
    build("FixtureVarTight.ttf", "Fixture Var Tight", weight=450, axes=[("wght", 420, 450, 480, "Weight")])
    build("FixtureOptical.ttf", "Fixture Optical", axes=[("opsz", 10, 12, 72, "Optical size")])
    build("FixtureHebrew.ttf", "Noto Sans Hebrew", chars="\u05d0\u05d1\u05d2 ")
    build("FixtureHelvetica.ttf", "Helvetica", chars="abcxyz ")
    build("FixtureSystem.ttf", "System Font", chars="abc ")
    build("FixtureHiddenMono.ttf", ".SF NS Mono", chars="abc ")
    build("FixtureBrand.ttf", "Brand Sans Pro", chars="abc ")
    build("FixtureBrandUpper.ttf", "BRAND SANS", chars="abc ")
    build("FixtureCaseLower.ttf", "inter", chars="abc ")
    build("FixtureCaseUpper.ttf", "Inter", chars="abc ", weight=700)
    build("FixtureEmoji.ttf", "Apple Color Emoji", chars="\U0001F600\u2705\u2764 ",
          extra=add_sbix([64, 96, 160, 320]))
    with open("NotAFont.ttf", "w") as f:
        f.write("This is a plain text file whose name ends in ttf.\n")


if __name__ == "__main__":
    main()
