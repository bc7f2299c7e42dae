#pragma once
// Reading a font's glyph table: the BMFont text format, as the baker (tools/font_bake.cpp) writes it
// and as BMFont-compatible tools do.
//
//   info face="lobster" size=64 ... padding=1,1,1,1 spacing=2,2
//   common lineHeight=64 base=51 scaleW=1024 scaleH=512 pages=1 packed=0
//   char id=65 x=10 y=4 width=40 height=44 xoffset=-1 yoffset=12 xadvance=37 page=0 chnl=15
//   kerning first=65 second=86 amount=-3
//
// Only numeric key=value pairs are read (quoted texts and comma lists are skipped); "lineHeight",
// "base" and "size" may stand on the "info" or the "common" line. Glyphs and kerning pairs come out
// sorted and with one record per id or pair (the first one in the file wins).
//
// A malformed table is a util::exception naming the file (and the line where one is at fault):
// more than 14 numeric pairs on a line, a number out of range, a missing or non-positive metric.
// Pure functions apart from the asset read; safe on any thread.

#include <mutex>
#include <string>
#include <string_view>

#include "gfx_src/font.h"

namespace gfx {

// The glyph table of a font: its name followed by "_rgba.txt".
std::string FontTableFileName(std::string_view font_name);

// Parses a whole table. The font gets `font_name` lower-cased; `file_name` names the table in errors.
Font ParseFontTable(std::string_view text, std::string_view font_name, std::string_view file_name);

// The parse task of the font loader, one per font, on a thread of its own: resolves the font's table
// through the asset list, reads it while holding `asset_read_lock` (shared by the six tasks, which
// read one at a time), and parses it outside the lock. A table missing from the assets or unreadable
// is a util::exception naming the file.
Font LoadFontTable(std::string_view font_name, std::mutex& asset_read_lock);

}  // namespace gfx
