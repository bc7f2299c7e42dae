// Reading BMFont text glyph tables: what is taken, what is skipped, and malformed tables failing with
// an error that names the file.

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "gfx_src/font_table.h"
#include "util_src/exception.h"

namespace {

// Glyphs and kernings are deliberately out of id order, so the sorted results differ from the file
// order. The size stands on the "info" line and the other metrics on the "common" line; glyph 65
// has a negative offset and a fractional advance.
constexpr char kTable[] =
    "info face=\"Test Face\" size=32 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
    "padding=1,1,1,1 spacing=2,2\n"
    "common lineHeight=40 base=31 scaleW=256 scaleH=128 pages=1 packed=0\n"
    "page id=0 file=\"test_rgba.png\"\n"
    "chars count=3\n"
    "char id=66 x=20 y=2 width=14 height=22 xoffset=1 yoffset=9 xadvance=15 page=0 chnl=15\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n"
    "char id=65 x=2 y=2 width=16 height=23 xoffset=-1 yoffset=8 xadvance=14.5 page=0 chnl=15\n"
    "kernings count=2\n"
    "kerning first=86 second=65 amount=-2\n"
    "kerning first=65 second=86 amount=-3\n";

// Puts a carriage return before every line feed, the last one included, so the final value on each
// line is directly followed by it.
std::string with_crlf(std::string const& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// The message of the exception the parse throws, or "" when it does not throw.
std::string parse_error(std::string const& text, std::string const& file_name = "broken_rgba.txt") {
    // Only util::exception is turned into a message; an exception of another type escapes and
    // fails the calling test.
    try {
        gfx::ParseFontTable(text, "broken", file_name);
    } catch (util::exception const& e) {
        return e.what();
    }
    return "";
}

TEST(FontTable, ReadsMetricsGlyphsAndKerningsSorted) {
    gfx::Font const font = gfx::ParseFontTable(kTable, "Test", "test_rgba.txt");

    // The name comes from the argument "Test", lowercased, and not from the face="Test Face" entry
    // in the table.
    EXPECT_EQ(font.name, "test");
    EXPECT_EQ(font.line_height, 40.0f);
    EXPECT_EQ(font.base, 31.0f);
    EXPECT_EQ(font.size, 32.0f);

    ASSERT_EQ(font.glyphs.size(), 3u);
    // The file lists 66, 32, 65. Glyph 32 has no width or height and is still kept, since its
    // advance matters.
    EXPECT_EQ(font.glyphs[0].id, 32u);
    EXPECT_EQ(font.glyphs[1].id, 65u);
    EXPECT_EQ(font.glyphs[2].id, 66u);
    gfx::font_glyph_t const& a = font.glyphs[1];
    EXPECT_EQ(a.x, 2.0f);
    EXPECT_EQ(a.y, 2.0f);
    EXPECT_EQ(a.width, 16.0f);
    EXPECT_EQ(a.height, 23.0f);
    EXPECT_EQ(a.xoffset, -1.0f);
    EXPECT_EQ(a.yoffset, 8.0f);
    EXPECT_EQ(a.xadvance, 14.5f);

    ASSERT_EQ(font.kernings.size(), 2u);
    // Kernings are ordered by their first id, which swaps the two records of the file.
    EXPECT_EQ(font.kernings[0].first, 65u);
    EXPECT_EQ(font.kernings[0].second, 86u);
    EXPECT_EQ(font.kernings[0].amount, -3.0f);
    EXPECT_EQ(font.kernings[1].first, 86u);

    ASSERT_NE(gfx::FindGlyph(font, 66), nullptr);
    EXPECT_EQ(gfx::FindGlyph(font, 66)->xadvance, 15.0f);
    // An unknown id gives a null pointer, so a caller must test the result before using it.
    EXPECT_EQ(gfx::FindGlyph(font, 67), nullptr);
    // A pair is directional: (86, 65) has -2 while (65, 86) has -3, and a pair absent from the
    // table gives null.
    ASSERT_NE(gfx::FindKerning(font, 86, 65), nullptr);
    EXPECT_EQ(gfx::FindKerning(font, 86, 65)->amount, -2.0f);
    EXPECT_EQ(gfx::FindKerning(font, 65, 65), nullptr);
}

TEST(FontTable, CarriageReturnLineEndsParseLikeLineFeeds) {
    gfx::Font const lf = gfx::ParseFontTable(kTable, "test", "lf");
    gfx::Font const crlf = gfx::ParseFontTable(with_crlf(kTable), "test", "crlf");
    // A differing count has to end the test here, because the loop indexes both lists with one
    // counter.
    ASSERT_EQ(crlf.glyphs.size(), lf.glyphs.size());
    for (std::size_t i = 0; i < lf.glyphs.size(); ++i) {
        EXPECT_EQ(crlf.glyphs[i].id, lf.glyphs[i].id);
        EXPECT_EQ(crlf.glyphs[i].xadvance, lf.glyphs[i].xadvance);
        EXPECT_EQ(crlf.glyphs[i].height, lf.glyphs[i].height);
    }
    EXPECT_EQ(crlf.kernings.size(), lf.kernings.size());
    EXPECT_EQ(crlf.line_height, lf.line_height);
}

// How a value on a "char" line reaches the glyph: the id truncates to an unsigned integer, a value
// with a sign or an exponent is not a number of this format and leaves the field at 0.
TEST(FontTable, NumericValuesAreReadAsTheFormatWritesThem) {
    struct case_t {
        char const* pairs;
        std::uint32_t id;
        float x;
    };
    // A leading minus is read for x, so -2 stays -2, but an id of -1 becomes 0. A leading plus, an
    // exponent, quotes or a missing digit leave x at 0, and several blanks between pairs are
    // skipped.
    case_t const cases[] = {
        {"id=65.9 x=1", 65, 1.0f},  {"id=-1 x=1", 0, 1.0f},    {"id=66 x=+3", 66, 0.0f},
        {"id=66 x=1e2", 66, 0.0f},  {"id=66 x=-2", 66, -2.0f}, {"id=66 x=10.5", 66, 10.5f},
        {"id=66 x=\"7\"", 66, 0.0f}, {"id=66 x=", 66, 0.0f},   {"id=66 x=-", 66, 0.0f},
        {"id=66   x=4", 66, 4.0f},
    };
    for (case_t const& c : cases) {
        // The first line supplies all three required metrics; without them the parse would throw
        // before any glyph could be checked.
        std::string const text = std::string("common lineHeight=10 base=8 size=9\nchar ") + c.pairs + "\n";
        gfx::Font const font = gfx::ParseFontTable(text, "t", "t.txt");
        // An unreadable value costs only its own field: the record itself survives with its id.
        ASSERT_EQ(font.glyphs.size(), 1u) << c.pairs;
        EXPECT_EQ(font.glyphs[0].id, c.id) << c.pairs;
        EXPECT_EQ(font.glyphs[0].x, c.x) << c.pairs;
    }
}

TEST(FontTable, RepeatedIdsAndPairsKeepTheFirstRecord) {
    gfx::Font const font = gfx::ParseFontTable(
        "common lineHeight=10 base=8 size=9\n"
        "char id=70 xadvance=1\nchar id=65 xadvance=2\nchar id=70 xadvance=3\n"
        "kerning first=1 second=2 amount=4\nkerning first=1 second=2 amount=5\n",
        "t", "t.txt");
    // Ids 70, 65, 70 leave two glyphs, sorted as 65, 70. The advance of 1 shows that the first
    // record for 70 was kept, so sorting must not let the later one with 3 take its place.
    ASSERT_EQ(font.glyphs.size(), 2u);
    EXPECT_EQ(font.glyphs[1].id, 70u);
    EXPECT_EQ(font.glyphs[1].xadvance, 1.0f);
    ASSERT_EQ(font.kernings.size(), 1u);
    EXPECT_EQ(font.kernings[0].amount, 4.0f);
}

// Only lines whose first word is followed by a blank count: the count lines ("chars", "kernings")
// and other kinds change nothing.
TEST(FontTable, OnlyInfoCommonCharAndKerningLinesCount) {
    // Each rejected line carries a 7 that would surface as a glyph if it were taken. The last
    // three probe the match of the first word: a leading blank, a longer word starting with
    // "char", and a tab where a blank is needed.
    gfx::Font const font = gfx::ParseFontTable(
        "info size=9\ncommon lineHeight=10 base=8\nchars count=7\nkernings count=7\n"
        "page id=7 file=\"x.png\"\n chars id=7\ncharacter id=7\nchar\tid=7\n",
        "t", "t.txt");
    EXPECT_TRUE(font.glyphs.empty());
    EXPECT_TRUE(font.kernings.empty());
    EXPECT_EQ(font.size, 9.0f);
    EXPECT_EQ(font.line_height, 10.0f);
}

// Metrics are accepted from "info" and "common" lines alike, so the line height of 3 is taken
// first and then replaced by 10.
TEST(FontTable, LaterMetricsOverrideEarlierOnes) {
    gfx::Font const font =
        gfx::ParseFontTable("info size=9 lineHeight=3\ncommon lineHeight=10 base=8\n", "t", "t.txt");
    EXPECT_EQ(font.line_height, 10.0f);
}

TEST(FontTable, MalformedTablesFailNamingTheFile) {
    struct case_t {
        char const* what;
        std::string text;
        char const* expected;  // part of the message besides the file name
    };
    std::string const metrics = "common lineHeight=10 base=8 size=9\n";
    // Sixty nines exceed a float, whose limit is about 3.4e38, but still fit a double; four
    // hundred exceed both. The id 4294967296 is 2^32, the first value that 32 bits cannot hold.
    // The binary case passes its length of 16 explicitly, because the string would otherwise end
    // at its first zero byte.
    case_t const cases[] = {
        {"no base", "info size=9\ncommon lineHeight=10\nchar id=65\n", "no base"},
        {"no lineHeight", "common base=8 size=9\n", "no lineHeight"},
        {"no size", "common lineHeight=10 base=8\n", "no size"},
        {"empty file", "", "no lineHeight"},
        {"binary garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "no lineHeight"},
        {"zero line height", "common lineHeight=0 base=8 size=9\n", "lineHeight must be above 0"},
        {"negative line height", "common lineHeight=-4 base=8 size=9\n", "lineHeight must be above 0"},
        {"fifteen numbers", metrics + "char a=1 b=2 c=3 d=4 e=5 f=6 g=7 h=8 i=9 j=10 k=11 l=12 m=13 n=14 o=15\n",
         "line 2: more than 14 numbers"},
        {"number beyond float", metrics + "char id=65 x=" + std::string(60, '9') + "\n", "line 2: number out of range"},
        {"number beyond double", metrics + "char id=65 x=-" + std::string(400, '9') + "\n",
         "line 2: number out of range"},
        {"id beyond 32 bits", metrics + "\nchar id=5000000000\n", "line 3: id out of range"},
        {"kerning id beyond 32 bits", metrics + "kerning first=65 second=4294967296\n", "line 2: id out of range"},
    };
    for (case_t const& c : cases) {
        // If nothing is thrown the message is empty, so both searches below fail and report the
        // case.
        std::string const message = parse_error(c.text);
        EXPECT_NE(message.find("broken_rgba.txt"), std::string::npos) << c.what << ": " << message;
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.what << ": " << message;
    }
}

TEST(FontTable, FourteenNumbersOnALineAreAccepted) {
    // The "char" line has fifteen pairs, but the quoted "15" does not count as a number, which
    // leaves exactly the permitted fourteen.
    EXPECT_EQ(parse_error("common lineHeight=10 base=8 size=9\n"
                          "char id=65 b=2 c=3 d=4 e=5 f=6 g=7 h=8 i=9 j=10 k=11 l=12 m=13 n=14 o=\"15\"\n"),
              "");
}

TEST(FontTable, TableMissingFromTheAssetsIsAnErrorNamingIt) {
    std::mutex lock;
    try {
        // The loader derives the file name by appending "_rgba.txt" to the font name, and the
        // error must carry that derived name.
        gfx::LoadFontTable("nosuchfont", lock);
        FAIL() << "no error";
    } catch (util::exception const& e) {
        EXPECT_NE(std::string(e.what()).find("nosuchfont_rgba.txt"), std::string::npos) << e.what();
    }
}

}  // namespace
