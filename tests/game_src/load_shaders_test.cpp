// The shader loading steps on a headless GL context, run through a real loading queue, and the blob
// they keep in the preference folder.

#include "game_src/loading/load_shaders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "gl_src/gl_global_state.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/shader_blob.h"
#include "kestel_src/storage.h"
#include "support/test_support.h"
#include "aawait_src/asyncawait.h"

namespace {

namespace fs = std::filesystem;
using bytes_t = std::vector<unsigned char>;

// The last name has no source on purpose: start() expects every entry but the last to become ready
// and the last to stay unknown. A catalogue passed to it must therefore end with such a name.
std::vector<std::string> const kCatalogue = {"Text_Blit:GFX_QUALITY 3", "GlyphTextureRed_Instanced:GFX_QUALITY 3",
                                             "NoSuchProgram:GFX_QUALITY 3"};
// Quality 3 matches the quality start() passes to LoadShaders, so blob() reads the file those
// steps write.
std::string const kBlob = gl::ShaderBlobFileName(3);

// Plays whole program starts over one preference folder. Each start() builds and tears down the GL
// state, so what one start hands to the next is the blob on disk.
class LoadShaders : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder per test: ctest runs the tests of this fixture side by side, and each wipes its folder.
        folder_.emplace("load_shaders_" +
                        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    void TearDown() override { folder_.reset(); }

    // One start: a fresh GL state (an empty program cache), the steps run to the end. Returns the log.
    std::string start(std::vector<std::string> const& catalogue = kCatalogue) {
        test::LogCapture log;
        gl::GLGlobalState::construct();
        gl::GLShaderFetcher::EnsureCache();
        gl::GLShaderFetcher::scrambled_sources = true;
        aawait::asyncawait queue;
        game::ns_loaders::LoadShaders(queue, 3, catalogue);
        // The loop ends once nothing is queued or running, on the first error, or after 120
        // seconds, so a step that never completes cannot hang the test. An empty queue that is
        // still busy keeps being worked.
        auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while ((queue.task_count() != 0 || queue.busy()) && !queue.has_error() &&
               std::chrono::steady_clock::now() < give_up)
            queue.work_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(queue.has_error()) << queue.error_message();
        // Stops before the last entry: with the three names of kCatalogue, indices 0 and 1 are
        // checked. Writing the bound as i + 1 avoids the wrap that size() - 1 would give for an
        // empty list, though back() below still needs one entry.
        for (std::size_t i = 0; i + 1 < catalogue.size(); ++i)
            EXPECT_TRUE(gl::GLShaderFetcher::IsShaderReady(catalogue[i])) << catalogue[i];
        EXPECT_FALSE(gl::GLShaderFetcher::HasShader(catalogue.back()));  // no source: skipped silently
        gl::GLGlobalState::teardown();
        return log.text();
    }

    // A plain substring search, so passing "ShaderBlobWrite" without a number rules out a write
    // line with any result.
    static bool has(std::string const& log, std::string const& line) { return log.find(line) != std::string::npos; }
    static std::optional<bytes_t> blob() { return kestel::storage::read(kBlob); }

    test::HeadlessGL gl_;
    // Empty until SetUp names the folder after the running test; TearDown drops it while the GL
    // context still exists.
    std::optional<test::ScopedPrefFolder> folder_;
};

TEST_F(LoadShaders, FirstStartWritesTheBlobAndTheSecondLinksFromIt) {
    std::string const first = start();
    EXPECT_TRUE(has(first, "ShaderBlobRead 0")) << first;
    EXPECT_TRUE(has(first, "ShaderBlobWrite 1")) << first;
    EXPECT_FALSE(has(first, "Total shaders")) << first;
    std::optional<bytes_t> const written = blob();
    ASSERT_TRUE(written.has_value());

    std::string const second = start();
    EXPECT_TRUE(has(second, "ShaderBlobRead 1")) << second;
    // Two, not three: the catalogue's last name has no source and so adds no program.
    EXPECT_TRUE(has(second, "Total shaders 2")) << second;
    // Mesa hands out program binaries: the second start links them instead of compiling.
    EXPECT_TRUE(has(second, "Binary shaders 2")) << second;
    EXPECT_FALSE(has(second, "Shader missing binary data")) << second;
    EXPECT_FALSE(has(second, "ShaderBlobWrite")) << second;
    // Compares contents, so the second start must leave the file byte for byte as it was.
    EXPECT_EQ(blob(), written);
}

TEST_F(LoadShaders, ACorruptOrStaleBlobIsIgnoredAndRewritten) {
    // Run for its product alone: a valid blob from which the cases below are made.
    start();
    bytes_t const good = *blob();
    struct case_t {
        char const* what;
        bytes_t bytes;
        std::vector<std::string> catalogue;
    };
    bytes_t flipped_tag = good;
    // Byte 0 is the flag and bytes 1 to 8 are the tag, so index 3 lies inside the tag, and the XOR
    // flips a single bit of it.
    flipped_tag[3] ^= 0x10;
    bytes_t const truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    std::vector<std::string> other_sources = kCatalogue;
    // Goes in at the front so that the name without a source stays last, as start() requires. The
    // blob of this case is undamaged; only the catalogue differs from the one it was written for.
    other_sources.insert(other_sources.begin(), "SimpleTexturePlaced_Instanced:GFX_QUALITY 3");
    case_t const cases[] = {
        {"a tag one bit off", flipped_tag, kCatalogue},
        {"cut in half", truncated, kCatalogue},
        {"written for other sources", good, other_sources},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        // Overwrites whatever the previous case left, so the cases do not depend on each other.
        ASSERT_TRUE(kestel::storage::write(kBlob, c.bytes));
        std::string const log = start(c.catalogue);
        EXPECT_TRUE(has(log, "ShaderBlobRead 0")) << log;
        EXPECT_TRUE(has(log, "ShaderBlobWrite 1")) << log;
        // Another start with the same catalogue shows that the rewritten blob can be read, not
        // just that a write was reported.
        std::string const again = start(c.catalogue);
        EXPECT_TRUE(has(again, "ShaderBlobRead 1")) << again;
    }
}

// The reader alone, on blobs made by hand.
gl::GLProgramCache two_programs() {
    gl::GLProgramCache cache;
    for (char const* name : {"A:X 1", "B"}) {
        gl::ShaderCacheEntry entry;
        entry.full_name = name;
        // The first letter names the file: "A:X 1" gives A.glsl and the path shaders/A.glsl, which
        // the round-trip test looks for.
        entry.file_name = std::string(name).substr(0, 1) + ".glsl";
        entry.vpath = "shaders/" + entry.file_name;
        entry.program.emplace("void main(){}", "", "void main(){}", 1, name,
                              gl::ProgramBinary{.format_ = 7u, .bytes_ = {1, 2, 3}});
        cache.insert(std::move(entry));
    }
    // An entry without a program, so the blob must also carry that absence. It brings the cache to
    // three entries, two of them with programs.
    gl::ShaderCacheEntry bare;
    bare.full_name = "C";
    cache.insert(std::move(bare));
    return cache;
}

TEST(ShaderBlob, ReadsBackWhatWasWrittenUnderItsKeyOnly) {
    bytes_t const bytes = gl::WriteShaderBlob(two_programs(), 42);
    std::optional<gl::GLProgramCache> const read = gl::ReadShaderBlob(bytes, 42);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->size(), 3u);
    gl::ShaderCacheEntry const* a = read->find("A:X 1");
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->program.has_value());
    EXPECT_EQ(a->program->binary().bytes_, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(a->program->binary().format_, 7u);
    EXPECT_EQ(a->vpath, "shaders/A.glsl");
    EXPECT_FALSE(read->find("C")->program.has_value());

    EXPECT_FALSE(gl::ReadShaderBlob(bytes, 43).has_value());
    EXPECT_FALSE(gl::ReadShaderBlob({}, 42).has_value());
    // Tries every proper prefix, from no bytes to one short of the whole, so a cut at any field
    // must be refused.
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(gl::ReadShaderBlob(std::span(bytes).first(length), 42).has_value()) << length;
    // A cache without entries still makes a readable blob, unlike the empty byte sequence refused
    // above.
    EXPECT_TRUE(gl::ReadShaderBlob(gl::WriteShaderBlob(gl::GLProgramCache(), 42), 42).has_value());
}

TEST(ShaderBlob, LyingLengthsAndOverlongKeysAreRefused) {
    bytes_t const bytes = gl::WriteShaderBlob(two_programs(), 42);
    // flag (1), tag (8), key (8), count at 17, first record's key length at 25.
    auto patched = [&](std::size_t at, std::uint64_t v) {
        // Works on a copy, so each call starts from the good blob. The value goes in lowest byte
        // first: 128 becomes 0x80 followed by seven zero bytes.
        bytes_t b = bytes;
        for (int i = 0; i < 8; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
        return b;
    };
    EXPECT_FALSE(gl::ReadShaderBlob(patched(17, 1ull << 62), 42).has_value());
    EXPECT_FALSE(gl::ReadShaderBlob(patched(25, 1ull << 40), 42).has_value());
    EXPECT_FALSE(gl::ReadShaderBlob(patched(25, 128), 42).has_value());

    gl::GLProgramCache long_key;
    gl::ShaderCacheEntry entry;
    // A key of 127 characters must still be read back, one less than the length of 128 refused
    // above.
    entry.full_name = std::string(127, 'k');
    long_key.insert(std::move(entry));
    EXPECT_TRUE(gl::ReadShaderBlob(gl::WriteShaderBlob(long_key, 1), 1).has_value());
}

TEST(ShaderBlob, TheKeyChangesWithSourcesDriverAndBuild) {
    std::vector<std::string> const sources = {"A", "vertex", "fragment"};
    std::uint64_t const key = gl::ShaderBlobKey(sources, "llvmpipe", "3.0", "b1");
    // Only the last source differs, so the key has to take in the whole list and not just its
    // head.
    std::vector<std::string> const other = {"A", "vertex", "fragment2"};
    EXPECT_NE(gl::ShaderBlobKey(other, "llvmpipe", "3.0", "b1"), key);
    EXPECT_NE(gl::ShaderBlobKey(sources, "other", "3.0", "b1"), key);
    EXPECT_NE(gl::ShaderBlobKey(sources, "llvmpipe", "3.1", "b1"), key);
    EXPECT_NE(gl::ShaderBlobKey(sources, "llvmpipe", "3.0", "b2"), key);
    // Equal inputs must give an equal key, or a stored blob would never match at the next start.
    EXPECT_EQ(gl::ShaderBlobKey(sources, "llvmpipe", "3.0", "b1"), key);
}

}  // namespace
