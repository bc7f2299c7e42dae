/*
 * Tests a pool that keeps two lists in step: names in byte order, and the texture of each name at
 * the same index. The tests make real textures and hand their holders to the pool, which takes the
 * texture out of the holder it is given. Textures that leave the pool are released later, so the
 * replace and erase tests run the pending GL tasks and then read the recorded glDeleteTextures
 * calls to see which texture went.
 */
#include "gfx_src/texture_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_src/gl_call_log.h"
#include "gl_src/gl_test_fixture.h"

namespace {

// Pools of real textures in a headless context, so releases can be watched.
class TexturePool : public test::GLStateTest {};

// A real 2 x 2 texture of one grey level.
gl::GLTextureHolder grey_texture(std::uint8_t level) {
    // Four bytes cover the 2 x 2 texels, since GL_RED with GL_UNSIGNED_BYTE takes one byte per
    // texel.
    std::vector<std::uint8_t> const pixels(4, level);
    gl::GLTextureHolder t;
    t.upload_impl(1, {2, 2}, GL_UNSIGNED_BYTE, pixels.data(), GL_RED, GL_R8, GL_TEXTURE_2D, "grey");
    return t;
}

// Tells textures apart after they move between holders. GL may hand out a deleted name again, so
// the holder's generation is compared along with it.
struct identity_t {
    GLuint texture;
    std::int32_t generation;
    bool operator==(identity_t const&) const = default;
};
// An empty holder maps to texture 0, a name glGenTextures never returns, so it cannot equal a real
// texture.
identity_t identity(gl::GLTextureHolder const& t) { return {t.texture.value_or(0), t.generation}; }

// The first use: textures go in by name in any order and are found by binary search.
TEST_F(TexturePool, PoolKeepsTexturesSortedByName) {
    gfx::TexturePool pool;
    std::vector<std::string> const inserted = {"snowflake0_r", "minimap_snow_r", "flat_ambient_occlusion_bevel_r"};
    std::vector<identity_t> ids;
    for (std::string const& name : inserted) {
        gl::GLTextureHolder t = grey_texture(static_cast<std::uint8_t>(ids.size()));
        // Noted before the insert, which leaves t empty under a new generation.
        ids.push_back(identity(t));
        gfx::TexturePool::InsertOrAssign(pool, name, t);
    }
    EXPECT_EQ(pool.names(), (std::vector<std::string>{"flat_ambient_occlusion_bevel_r", "minimap_snow_r", "snowflake0_r"}));
    ASSERT_EQ(pool.textures().size(), 3u);
    // i follows insertion order while index is the sorted position: snowflake0_r has i = 0 but
    // sits at index 2, and the texture there must still be ids[0].
    for (std::size_t i = 0; i < inserted.size(); ++i) {
        auto const [index, found] = gl::BinarySearchByName(pool.names(), inserted[i]);
        ASSERT_TRUE(found) << inserted[i];
        EXPECT_EQ(identity(pool.textures()[index]), ids[i]) << inserted[i];
        EXPECT_TRUE(gfx::TexturePool::Contains(pool.names(), inserted[i]));
        EXPECT_TRUE(gfx::SortedNames::Contains(pool.names(), inserted[i]));
    }
    // A shorter and a longer relative of a stored name must both miss, so a match needs the whole
    // string.
    EXPECT_FALSE(gfx::TexturePool::Contains(pool.names(), "snowflake0"));
    EXPECT_FALSE(gfx::SortedNames::Contains(pool.names(), "snowflake0_r.png"));
}

TEST_F(TexturePool, PoolSearchFollowsByteOrder) {
    gfx::TexturePool pool;
    for (char const* name : {"b", "ab", "a"}) {
        gl::GLTextureHolder t = grey_texture(1);
        gfx::TexturePool::InsertOrAssign(pool, name, t);
    }
    EXPECT_EQ(pool.names(), (std::vector<std::string>{"a", "ab", "b"}));
    gl::name_search_t const ab = gl::BinarySearchByName(pool.names(), "ab");
    EXPECT_EQ(ab.index, 1u);
    EXPECT_TRUE(ab.found);
    // "aa" would belong between "a" at 0 and "ab" at 1; having a place in the order must not count
    // as found.
    EXPECT_FALSE(gl::BinarySearchByName(pool.names(), "aa").found);
}

TEST_F(TexturePool, InsertingANameAgainReleasesTheEarlierTexture) {
    gfx::TexturePool pool;
    gl::GLTextureHolder first = grey_texture(10);
    GLuint const first_name = *first.texture;
    gfx::TexturePool::InsertOrAssign(pool, "minimap_snow_r", first);

    gl::GLTextureHolder second = grey_texture(20);
    identity_t const second_id = identity(second);
    std::int32_t const caller_generation = second.generation;
    gfx::TexturePool::InsertOrAssign(pool, "minimap_snow_r", second);

    ASSERT_EQ(pool.names(), std::vector<std::string>{"minimap_snow_r"});
    ASSERT_EQ(pool.textures().size(), 1u);
    EXPECT_EQ(identity(pool.textures()[0]), second_id);

    // The caller keeps an empty holder under a new generation.
    EXPECT_FALSE(second.texture);
    EXPECT_EQ(second.width, 0);
    EXPECT_NE(second.generation, caller_generation);
    EXPECT_NE(second.generation, second_id.generation);

    // The first texture went to deferred deletion; the stored one lives.
    test::clear_gl_calls();
    gl::detail::run_gl_tasks();
    auto const deleted = test::gl_calls_named("glDeleteTextures");
    ASSERT_EQ(deleted.size(), 1u);
    // The log keeps the first deleted name as args[0], not the count, and stores it as a double.
    EXPECT_EQ(deleted[0].args[0], double(first_name));
    EXPECT_EQ(glIsTexture(second_id.texture), GL_TRUE);
}

TEST_F(TexturePool, EraseRemovesOneEntryAndReleasesItsTexture) {
    gfx::TexturePool pool;
    std::vector<identity_t> ids;
    for (char const* name : {"a", "b", "c"}) {
        gl::GLTextureHolder t = grey_texture(1);
        ids.push_back(identity(t));
        gfx::TexturePool::InsertOrAssign(pool, name, t);
    }
    test::clear_gl_calls();
    // Neither name is stored, yet each has a place in the order: "absent" falls just before "b",
    // "bb" just before "c". An erase that ignored whether the search found its name would remove
    // those neighbours.
    gfx::TexturePool::Erase(pool, "absent");
    gfx::TexturePool::Erase(pool, "bb");
    gl::detail::run_gl_tasks();
    EXPECT_EQ(pool.names().size(), 3u);
    EXPECT_EQ(test::gl_call_count("glDeleteTextures"), 0u);

    gfx::TexturePool::Erase(pool, "b");
    gl::detail::run_gl_tasks();
    EXPECT_EQ(pool.names(), (std::vector<std::string>{"a", "c"}));
    ASSERT_EQ(pool.textures().size(), 2u);
    EXPECT_EQ(identity(pool.textures()[0]), ids[0]);
    // ids is in insertion order a, b, c, so once "b" is gone ids[2] belongs to index 1.
    EXPECT_EQ(identity(pool.textures()[1]), ids[2]);
    auto const deleted = test::gl_calls_named("glDeleteTextures");
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].args[0], double(ids[1].texture));
}

}  // namespace
