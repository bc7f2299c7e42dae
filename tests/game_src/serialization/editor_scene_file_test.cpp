/*
 * Scenes are written to bytes and read back through an in-memory stream to check that items, world
 * rectangle and sun survive. Where the writer cannot produce the bytes a test needs, one_item lays
 * out a file of one item field by field with a PartWriter, both for oddities the reader tolerates
 * and for files it must refuse. Text normalisation and the sun conversion are called directly. The
 * read helper passes one fixed file name, and an expected error message contains it.
 */
#include "game_src/serialization/editor_scene_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "game_src/serialization/binary_io.h"
#include "math_src/bounds.h"
#include "util_src/exception.h"

namespace {

using game::EGameItemSub;
using game::GameItem;
using game::ns_serialization::PartWriter;
using game::ns_serialization::SceneParts;

SceneParts read(std::vector<unsigned char> const& bytes) {
    std::string const text(bytes.begin(), bytes.end());
    std::istringstream in(text);
    return game::ns_serialization::ReadSceneFile(in, "gen_.t.scene.gq3.pbin");
}

// The minimum is not at the origin, so a mix-up of size and maximum would show: the x size is 1000
// while the maximum is 990. The parts read back carry the rectangle in x and y only, so the z
// range of 0 to 600 is not compared.
math::BoundingBox const kWorld = math::box_from_min_max({-10, 20, 0}, {990, 1520, 600});

TEST(SceneFile, ItemsWorldAndSunReadBackAsWritten) {
    GameItem a;
    a.subtype_ = EGameItemSub::House_Barnyard0;
    a.pos_ = {1, 2, 3};
    a.scale_ = {1.5f, 2, 0.5f};
    a.rot_z_ = 0.25f;
    a.rot_x_ = -0.125f;
    a.offset_ = {0, 0, 4};
    a.ints_ = {1, -2, 3, -4, 5, -6};
    a.values_ = {0.5f, 1.5f};
    a.text_ = "Firnhorn Hut";
    a.int_param_ = -9;
    a.float_param_ = 3.75f;
    a.flag_ = true;
    a.properties_ = {{"blend_path", "models/hut.blend"}, {"k", ""}};
    // Apart from its sub-type this item keeps its defaults, so untouched fields have to survive
    // the round trip as well.
    GameItem b;
    b.subtype_ = EGameItemSub::Tree_Gran_Tall0;
    SceneParts const parts =
        read(game::ns_serialization::WriteSceneFile(std::vector<GameItem>{a, b}, kWorld, {3, 4}));
    ASSERT_EQ(parts.items_.size(), 2u);
    EXPECT_EQ(parts.items_[0], a);
    EXPECT_EQ(parts.items_[1], b);
    EXPECT_EQ(parts.world_min_, (math::Vec2<float>{-10, 20}));
    EXPECT_EQ(parts.world_max_, (math::Vec2<float>{990, 1520}));
    // The sun comes back as polar coordinates of the direction written: (3, 4) has length 5 and
    // angle atan2(4, 3).
    EXPECT_FLOAT_EQ(parts.sun_polar_.x, 5.0f);
    EXPECT_FLOAT_EQ(parts.sun_polar_.y, std::atan2(4.0f, 3.0f));
}

TEST(SceneFile, ItemTextsAreNormalised) {
    struct case_t {
        char const* text;
        char const* want;
    };
    // In these literals \\n is a backslash followed by the letter n, which becomes the marker
    // word, while a real line break, like a tab, is simply removed. In " linebreak linebreak end"
    // the two words share one blank; the first match uses it up, so the second word stays as it
    // is.
    case_t const cases[] = {
        {"Steep__wall___ahead", "Steep_wall_ahead"}, {"line\\nbreak", "line _linebreak_ break"},
        {"a linebreak b", "a _linebreak_ b"},        {"  many    blanks  ", "many blanks"},
        {"tabs\tand\r\nbreaks ", "tabsandbreaks"},   {"", ""},
        // Each rule works on what the one before it left: the blanks a written line break brings can
        // complete the word " linebreak ", a removed tab can join two underscores.
        {"\\nlinebreak x", "_linebreak_ _linebreak_ x"},
        {"a linebreak\\n", "a _linebreak_ _linebreak_"},
        {"\\nlinebreak\\n", "_linebreak_ _linebreak_ _linebreak_"},
        {" linebreak linebreak end", "_linebreak_ linebreak end"},
        {"x  linebreak y", "x _linebreak_ y"},
        {"x\tlinebreak y", "xlinebreak y"},
        {"_\t_", "_"},
        {"__\\n__", "_ _linebreak_ _"},
        {"\\\\n", "\\ _linebreak_"},
        {"a\\n\\nb", "a _linebreak_ _linebreak_ b"},
        {" \t linebreak \r\n", "_linebreak_"},
        {"a_ _b", "a_ _b"},
        {"linebreak", "linebreak"},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(game::ns_serialization::NormaliseItemText(c.text), c.want);
    }
}

TEST(SceneFile, SunNearZeroBecomesTheDefaultDirection) {
    math::Vec2<float> const polar = game::ns_serialization::SunPolarFromDirection({0, 0});
    // The default direction has both components at 0.05, hence a length of sqrt(2) * 0.05 and an
    // angle of 45 degrees.
    EXPECT_FLOAT_EQ(polar.x, std::sqrt(2.0f) * 0.05f);
    EXPECT_FLOAT_EQ(polar.y, std::numbers::pi_v<float> / 4.0f);
    math::Vec2<float> const west = game::ns_serialization::SunPolarFromDirection({-2, 0});
    // The length is kept, not normalised to 1: (-2, 0) gives 2 at an angle of pi.
    EXPECT_FLOAT_EQ(west.x, 2.0f);
    EXPECT_FLOAT_EQ(west.y, std::numbers::pi_v<float>);
}

TEST(SceneFile, ZeroItemsKeepTheWorldRectangle) {
    SceneParts const parts = read(game::ns_serialization::WriteSceneFile({}, kWorld, {1, 0}));
    EXPECT_TRUE(parts.items_.empty());
    EXPECT_EQ(parts.world_max_, (math::Vec2<float>{990, 1520}));
}

// A file of one item written field by field, so that its value list and sub-type name can be what
// no writer of ours produces.
std::vector<unsigned char> one_item(std::string const& name, std::vector<float> const& values,
                                    std::vector<std::pair<std::string, std::string>> const& properties,
                                    std::uint64_t item_count = 1) {
    std::ostringstream out;
    {
        // The block ends the writer's life before the stream's bytes are taken. The writer itself
        // puts one byte ahead of the first field, which is the leading 1 in the offset sum of
        // BadFilesFail.
        PartWriter w(out);
        // The count is whatever the caller claims; one item follows regardless, so a larger number
        // makes a file that promises more than it holds.
        w.scalar(item_count);
        w.scalar(std::uint32_t{0});
        w.text(name, "");
        // These eleven floats and the six integers after them are the 17 numbers that BadFilesFail
        // steps over to find the value count, so a change here must be made there too.
        for (float f : {1.f, 2.f, 3.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f, 0.f, 0.f})
            w.scalar(f);
        for (int i = 0; i < 6; ++i)
            w.scalar(std::int32_t{i});
        w.scalar(std::uint64_t{values.size()});
        for (float v : values)
            w.scalar(v);
        w.text(std::string("sign"), "");
        w.scalar(std::int32_t{0});
        w.scalar(0.0f);
        w.scalar(std::uint8_t{2});
        w.scalar(std::uint64_t{properties.size()});
        for (auto const& [k, v] : properties) {
            w.text(k, "");
            w.text(v, "");
        }
        w.scalar(std::uint32_t{0});
        game::ns_serialization::write_box(w, kWorld);
        w.scalar(1.0f);
        w.scalar(0.0f);
    }
    std::string const s = out.str();
    return {s.begin(), s.end()};
}

TEST(SceneFile, ExtraValuesAreSkippedAndRepeatedKeysKeepTheFirst) {
    SceneParts const parts =
        read(one_item("Standing_Sign0", {1, 2, 3, 4, 5, 6}, {{"k", "first"}, {"j", "x"}, {"k", "second"}}));
    ASSERT_EQ(parts.items_.size(), 1u);
    GameItem const& item = parts.items_[0];
    EXPECT_EQ(item.values_.size(), 4u);
    EXPECT_EQ(item.values_[3], 4.0f);
    EXPECT_EQ(item.properties_.at("k"), "first");
    EXPECT_EQ(item.properties_.size(), 2u);
    EXPECT_TRUE(item.flag_);  // any nonzero byte
    EXPECT_EQ(item.ints_[5], 5);
    EXPECT_EQ(parts.world_max_.x, 990.0f);  // the position advanced past all six values
}

TEST(SceneFile, BadFilesFail) {
    struct case_t {
        char const* what;
        std::vector<unsigned char> bytes;
        char const* text;
    };
    std::vector<unsigned char> const good = one_item("Standing_Sign0", {}, {});
    // This goes through the real writer, which lets an overlong text pass; the refusal comes from
    // reading. The cap is inclusive: 16385 bytes fail, while the last line of the test reads 16384
    // back whole.
    auto const with_text = [](std::size_t length) {
        GameItem sign;
        sign.subtype_ = EGameItemSub::Standing_Sign0;
        sign.text_ = std::string(length, 'a');
        return game::ns_serialization::WriteSceneFile(std::vector<GameItem>{sign}, kWorld, {1, 0});
    };
    // The first cut keeps 60 bytes, past the 35 that end with the sub-type name and so among the
    // eleven floats. The second drops the last 20: the two closing sun floats take 8 and the other
    // 12 come out of the box.
    case_t const cases[] = {
        {"an item text past its cap", with_text(16 * 1024 + 1),
         "gen_.t.scene.gq3.pbin: item text of 16385 bytes"},
        {"an unknown sub-type", one_item("Standing_Nothing", {}, {}), "subtype.has_value()"},
        {"a lower-case sub-type", one_item("standing_sign0", {}, {}), "standing_sign0"},
        {"an item count beyond the bytes", one_item("Standing_Sign0", {}, {}, 1ull << 50), "count"},
        {"a value count beyond the bytes", one_item("Standing_Sign0", std::vector<float>(3), {}), ""},
        {"cut inside the items", std::vector<unsigned char>(good.begin(), good.begin() + 60),
         "count 1 of items"},
        {"cut inside the box", std::vector<unsigned char>(good.begin(), good.end() - 20), "Failed to read"},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> bytes = c.bytes;
        // The file to patch is picked by its label, so renaming the case in the table alone would
        // leave its file unpatched, with three honest values.
        if (std::string(c.what) == "a value count beyond the bytes") {
            // Patch the value count (after count, leading value, name and 17 numbers) to a lie.
            std::size_t const at = 1 + 8 + 4 + 8 + 14 + 11 * 4 + 6 * 4;
            // The offset comes to 103, where 14 is the length of Standing_Sign0 and the 8 before
            // it the name's length field. The count there was 3 and becomes 2^40.
            std::uint64_t const lie = 1ull << 40;
            std::memcpy(bytes.data() + at, &lie, 8);
        }
        try {
            read(bytes);
            ADD_FAILURE() << "no error";
        } catch (std::exception const& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
    }
    EXPECT_NO_THROW(read(good));
    EXPECT_EQ(read(with_text(16 * 1024)).items_.at(0).text_.size(), 16u * 1024);
}

}  // namespace
