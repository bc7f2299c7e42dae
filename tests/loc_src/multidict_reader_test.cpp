// "multidict.raw": what the baker writes from its source table, the reader gives back; a truncated or
// lying file is a clear error, never a crash or a huge allocation.

#include "loc_src/multidict_reader.h"

#include <gtest/gtest.h>

#include <cereal/archives/portable_binary.hpp>

#include <cstdint>
#include <cstring>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "loc_src/localizator.h"
#include "loc_src/multidict_archive.h"
#include "multidict_source.h"
#include "util_src/exception.h"

namespace {

using bytes_t = std::vector<unsigned char>;

// Three entries: one translated everywhere, one with an empty English field and a few texts left out,
// one without translations.
constexpr char const* source_table =
    "# key\ten\tsv\tpt\tru\tit\tfr\tde\tes\tja\tzh\n"
    "Near\tNear\tNära\tPerto\tБлизко\tVicino\tProche\tNah\tCerca\t近い\t近\n"
    "\n"
    "Score: {}\t\tPoäng: {}\t\tОчки: {}\r\n"
    "Saving...\n";

// The comment row and the blank row of the table add no entry, and the row ending in "\r\n" checks
// that the carriage return does not stick to a text.
ns_loc::dictionary_t source_dictionary() {
    return tools::parse_dictionary_table(source_table, "test.tsv");
}

// Runs the baker's own writer into memory, so reader and writer are tested against each other
// without a file on disk. The result starts with the byte-order flag, which is 1 here because the
// writer stores little-endian numbers.
bytes_t written(ns_loc::dictionary_t const& d) {
    std::ostringstream out;
    tools::write_multidict(out, d);
    std::string const s = out.str();
    return bytes_t(s.begin(), s.end());
}

// The second argument is only a label for error messages; the tests on broken files search for it
// in the text of the error.
ns_loc::dictionary_t read(bytes_t const& bytes) {
    return ns_loc::read_multidict(bytes, "multidict.raw");
}

// Overwrites eight bytes in place and never grows the buffer, so offset + 8 must not pass its end.
// The copy goes through memcpy because the offsets used below (1, 9, 21, 45) are not aligned for a
// 64-bit number.
void put_u64(bytes_t& bytes, std::size_t offset, std::uint64_t value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);  // little-endian, as written
}

TEST(Multidict, TheBakersTableComesBackFromTheFile) {
    ns_loc::dictionary_t const source = source_dictionary();
    ASSERT_EQ(source.size(), 3u);
    ns_loc::dictionary_t const back = read(written(source));
    EXPECT_EQ(back, source);

    // Texts are indexed by table column after the key: en is 0, sv 1, pt 2, ru 3, and so on up to
    // ja 8 and zh 9.
    EXPECT_EQ(back.at("Near")[3], U"Близко");
    EXPECT_EQ(back.at("Near")[8], U"近い");
    // An empty English field is the key; an empty or left-out translation is the English text.
    ns_loc::entry_texts_t const& score = back.at("Score: {}");
    EXPECT_EQ(score[0], U"Score: {}");
    EXPECT_EQ(score[1], U"Poäng: {}");
    EXPECT_EQ(score[2], U"Score: {}");
    EXPECT_EQ(score[3], U"Очки: {}");
    EXPECT_EQ(score[9], U"Score: {}");
    // This row holds nothing but its key, so the English text falls back to the key and the other
    // nine fall back to the English text.
    for (std::u32string const& text : back.at("Saving..."))
        EXPECT_EQ(text, U"Saving...");
}

TEST(Multidict, ABigEndianFileReadsLikeItsLittleEndianTwin) {
    ns_loc::dictionary_t const source = source_dictionary();
    std::ostringstream out;
    {
        // Constructing the archive already writes the byte-order flag, so the flag stands before
        // the entry count that save_dictionary writes next.
        cereal::PortableBinaryOutputArchive ar(out,
                                               cereal::PortableBinaryOutputArchive::Options::BigEndian());
        ns_loc::multidict::save_dictionary(ar, source);
    }
    std::string const s = out.str();
    bytes_t const big(s.begin(), s.end());
    bytes_t const little = written(source);
    // These checks keep the test honest: if the big-endian option had no effect, both files would
    // be equal and the final comparison would prove nothing.
    ASSERT_EQ(big[0], 0);
    ASSERT_EQ(little[0], 1);
    ASSERT_NE(big, little);
    EXPECT_EQ(read(big), source);
}

TEST(Multidict, AFileWithoutEntriesGivesAnEmptyLoadedDictionary) {
    bytes_t const bytes = written({});
    // One byte for the flag and eight for an entry count of zero.
    ASSERT_EQ(bytes.size(), 9u);
    ns_loc::Localizator loc;
    // Being loaded is a separate state from having entries. The lookup then misses, and translate
    // answers with the key itself, widened to UTF-32.
    loc.dict_holder_.install(read(bytes));
    EXPECT_TRUE(loc.dict_holder_.is_loaded());
    EXPECT_EQ(loc.translate(0, "Near"), U"Near");
}

TEST(Multidict, EntriesInAnyOrderAndTheFirstOfARepeatedKeyWins) {
    ns_loc::entry_texts_t first, second, other;
    first.fill(U"first");
    second.fill(U"second");
    other.fill(U"other");
    std::ostringstream out;
    {
        cereal::PortableBinaryOutputArchive ar(out);
        // A dictionary cannot hold one key twice, so this file is put together by hand. The count
        // must match the number of save_entry calls that follow, as the reader takes it as the
        // number of entries to expect.
        ar(cereal::make_size_tag(static_cast<cereal::size_type>(3)));
        ns_loc::multidict::save_entry(ar, "b", first);
        ns_loc::multidict::save_entry(ar, "a", other);
        ns_loc::multidict::save_entry(ar, "b", second);
    }
    // Bytes after the last entry are not read.
    std::string const s = out.str() + "trailing bytes";
    ns_loc::dictionary_t const d = read(bytes_t(s.begin(), s.end()));
    // The file's three entries collapse into two. Which text is looked at does not matter, since
    // fill gave all texts of an entry the same value.
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d.at("a")[4], U"other");
    EXPECT_EQ(d.at("b")[4], U"first");
}

// Turns the outcome of a read into a string to search. "no error" contains none of the fragments
// the tests look for, so an unexpected success fails them. An exception that is not a
// util::exception passes through and fails the test as well.
std::string read_error(bytes_t const& bytes) {
    try {
        read(bytes);
    } catch (util::exception const& e) {
        return e.what();
    }
    return "no error";
}

TEST(Multidict, EveryTruncationIsAnErrorNamingTheFile) {
    bytes_t const whole = written(source_dictionary());
    // Tries each proper prefix, from the empty file, which lacks even the flag, to the file
    // without its last byte. The full length is left out because that file is valid.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        std::string const error = read_error(bytes_t(whole.begin(), whole.begin() + length));
        EXPECT_NE(error.find("multidict.raw"), std::string::npos) << "cut at " << length << ": " << error;
    }
}

TEST(Multidict, CountsThatClaimMoreThanTheFileHoldsAreRefusedBeforeAllocating) {
    ns_loc::dictionary_t d;
    // The eight texts not given here stay empty. The reader has to return them empty too: the
    // fallback to English belongs to the table parser, not to the file format.
    d.emplace("Near", ns_loc::entry_texts_t{U"Near", U"Nära"});
    bytes_t const valid = written(d);
    // Offsets into a file with the single key "Near": flag at 0, entry count at 1, key length at
    // 9, the four key bytes at 17, English length at 21, its four 4-byte units at 29, Swedish
    // length at 45. Another key or English text would move the later ones.
    constexpr std::size_t count_at = 1;
    constexpr std::size_t key_length_at = 9;
    constexpr std::size_t en_length_at = 9 + 8 + 4;
    constexpr std::size_t sv_length_at = en_length_at + 8 + 4 * 4;
    struct case_t {
        std::size_t offset;
        std::uint64_t value;
        char const* names;  // the part of the error that tells what lied
    };
    case_t const cases[] = {
        {count_at, 2, "entry count"},
        {count_at, std::uint64_t{1} << 60, "entry count"},
        {count_at, ~std::uint64_t{0}, "entry count"},
        {key_length_at, 1000, "entry 0, key"},
        {key_length_at, ~std::uint64_t{0}, "entry 0, key"},
        {en_length_at, std::uint64_t{1} << 40, "entry 0, en text"},
        // 2^62 units are 2^64 bytes: the size check must not overflow into a small number.
        {sv_length_at, std::uint64_t{1} << 62, "entry 0, sv text"},
        {sv_length_at, ~std::uint64_t{0}, "entry 0, sv text"},
    };
    // Shows that the unpatched file reads well, so an error below can come only from the one
    // number that was changed.
    ASSERT_EQ(read(valid), d);
    for (case_t const& c : cases) {
        // A fresh copy for each case keeps one lie from hiding behind an earlier one.
        bytes_t lying = valid;
        put_u64(lying, c.offset, c.value);
        std::string const error = read_error(lying);
        EXPECT_NE(error.find("multidict.raw"), std::string::npos) << error;
        EXPECT_NE(error.find(c.names), std::string::npos) << error;
    }
}

TEST(Multidict, AByteOrderFlagOtherThanZeroOrOneIsRefused) {
    bytes_t bytes = written(source_dictionary());
    // The flag is the first byte of the file, and the error has to quote the value found there.
    bytes[0] = 2;
    EXPECT_NE(read_error(bytes).find("byte-order flag 2"), std::string::npos);
}

TEST(DictionaryTable, FaultsNameTheSourceLine) {
    struct case_t {
        char const* table;
        char const* error;
    };
    case_t const cases[] = {
        {"Near\tNear\nNear\tNah\n", "t.tsv:2: key \"Near\" repeated"},
        {"# comment\n\tNah\n", "t.tsv:2: the key must be"},
        {"N\xc3\xa4ra\n", "t.tsv:1: the key must be"},
        {"Near\t\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\n", "t.tsv:1: more than 11 fields"},
        {"Near\t\tN\xe4ra\n", "t.tsv:1: sv text is not valid UTF-8"},
        {"Score: {}\t\t\t\t\t\t\tPunkte\n", "t.tsv:1: de text has another number of \"{}\""},
        {"Score\t\t\t\t\t\t\tPunkte: {}\n", "t.tsv:1: de text has another number of \"{}\""},
    };
    for (case_t const& c : cases) {
        try {
            tools::parse_dictionary_table(c.table, "t.tsv");
            // Reached only if the parser accepted the table; without it a missing error would pass
            // unnoticed.
            ADD_FAILURE() << "no error for " << c.table;
        } catch (std::runtime_error const& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

TEST(DictionaryTable, Utf8DecodingRefusesMalformedText) {
    // One character of each encoded length, from one byte to four.
    EXPECT_EQ(tools::decode_utf8("a\xc3\xa4\xe8\xbf\x91\xf0\x9f\x8e\xbf"), std::u32string(U"aä近🎿"));
    char const* const malformed[] = {
        "\x80",              // continuation without a lead
        "\xc3",              // cut short
        "\xe8\xbf",          // cut short
        "\xc0\xaf",          // overlong "/"
        "\xe0\x80\xaf",      // overlong "/"
        "\xed\xa0\x80",      // a surrogate
        "\xf4\x90\x80\x80",  // past U+10FFFF
        "\xff",
    };
    // Failure comes back as an empty optional instead of an exception, so the caller can add the
    // line and language to its message.
    for (char const* text : malformed)
        EXPECT_EQ(tools::decode_utf8(text), std::nullopt);
}

}  // namespace
