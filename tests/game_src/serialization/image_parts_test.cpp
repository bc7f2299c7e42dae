// The image parts of a scene: the avoid grid's bits, images of any channel count read as one grey
// channel, and the pair of compressed occlusion textures that must both be there.

#include <gtest/gtest.h>
#include <lodepng.h>

#include <map>

#include "game_src/serialization/part_loaders.h"
#include "game_src/serialization/scene_paths.h"
#include "kestel_src/assets.h"
#include "misc_src/file_io.h"
#include "util_src/exception.h"

namespace {

namespace ser = game::ns_serialization;
using game::ESceneBuildQuality;

// Serves the files it holds; a missing one throws, or is null under ReturnNull.
ser::stream_provider_t serve(std::map<std::string, std::vector<unsigned char>> files) {
    // The lambda owns the map, so the provider outlives the call that made it. Each request builds
    // a new holder from the stored bytes, so one file can be asked for repeatedly.
    return
        [files = std::move(files)](std::string const& path,
                                   ser::EOnStreamHolderError mode) -> std::unique_ptr<ser::streamholder_t> {
            auto const it = files.find(path);
            if (it == files.end()) {
                if (mode == ser::EOnStreamHolderError::ReturnNull)
                    return nullptr;
                throw util::exception("Error loading raw: " + path);
            }
            return std::make_unique<ser::streamholder_t>(it->second);
        };
}

// The path function returns the file name unchanged, so the keys given to serve are bare names
// made of the scene's name, the part and the quality, such as gen_.tarn.avoiddata.gq3.png. A key
// spelled differently counts as a missing file.
ser::ScenePaths const kPaths{[](std::string const& file) { return file; }, {}, "tarn"};

std::vector<unsigned char> png(std::vector<unsigned char> const& pixels, unsigned w, unsigned h,
                               LodePNGColorType type) {
    std::vector<unsigned char> out;
    // Zero is lodepng's success code. The type and the depth of 8 describe the pixels passed in,
    // which must therefore hold w * h * channels bytes. A fatal ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_EQ(lodepng::encode(out, pixels, w, h, type, 8), 0u);
    return out;
}

TEST(ImageParts, EveryNonZeroGreyValueIsAnAvoidedCell) {
    // The value 1 matters most here: a reader with a threshold at mid-grey would miss it.
    std::vector<unsigned char> const grey = {0, 255, 1, 0, 128, 0};
    auto const bits = ser::load_avoiddata_func(
        ESceneBuildQuality::GQ3, serve({{"gen_.tarn.avoiddata.gq3.png", png(grey, 3, 2, LCT_GREY)}}), kPaths,
        {});
    ASSERT_TRUE(bits.has_value());
    ASSERT_EQ(bits->voxels(), (math::marray_size_t{3, 2}));
    // Cells run row by row: index 4, grey value 128, is column 1 of row 1.
    bool const want[] = {false, true, true, false, true, false};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bits->get(i % 3, i / 3), want[i]) << i;
}

// A colour image is read as one grey channel of its size, not refused.
TEST(ImageParts, ColourImagesReadAsOneGreyChannel) {
    struct case_t {
        LodePNGColorType type;
        unsigned channels;
    };
    for (case_t const c : {case_t{LCT_GREY, 1}, case_t{LCT_RGB, 3}, case_t{LCT_RGBA, 4}}) {
        SCOPED_TRACE(c.channels);
        std::vector<unsigned char> pixels;
        // The colour channels of a pixel are equal, so its grey value is plain however they are
        // combined. The fourth channel is alpha and stays at 255: RGBA gives 10, 10, 10, 255, 200,
        // 200, 200, 255.
        for (unsigned char v : {10, 200}) {
            for (unsigned k = 0; k < c.channels; ++k)
                pixels.push_back(k == 3 ? 255 : v);
        }
        auto const grid = ser::load_envocc_func(
            ESceneBuildQuality::GQ3, serve({{"gen_.tarn.occlusion_env.gq3.png", png(pixels, 2, 1, c.type)}}),
            kPaths, {});
        ASSERT_TRUE(grid.has_value());
        EXPECT_EQ(grid->data(), (std::vector<unsigned char>{10, 200}));
    }
}

// Either occlusion texture missing fails the pair, naming the scene.
TEST(ImageParts, BothCompressedOcclusionTexturesAreNeeded) {
    // Baked bytes from firnhorn stand for both textures, so this test needs the built assets,
    // while the scene being loaded is still called tarn.
    std::vector<unsigned char> const etc2 = *misc::file_io::file_to_ubytevec(
        kestel::assets::asset_path("Scenes/firnhorn/gen_.firnhorn.occlusion_hard_r.gq3.etc2"));
    std::string const soft = "gen_.tarn.occlusion_soft_r.gq3.etc2";
    std::string const hard = "gen_.tarn.occlusion_hard_r.gq3.etc2";
    EXPECT_TRUE(ser::load_compressed_textures_func(ESceneBuildQuality::GQ3,
                                                   serve({{soft, etc2}, {hard, etc2}}), kPaths, {})
                    .has_value());
    // Each pass serves one texture of the pair, so the missing one is the other than the trace
    // names.
    for (std::string const& present : {soft, hard}) {
        SCOPED_TRACE(present);
        try {
            ser::load_compressed_textures_func(ESceneBuildQuality::GQ3, serve({{present, etc2}}), kPaths, {});
            ADD_FAILURE() << "no error";
        } catch (util::exception const& e) {
            EXPECT_NE(std::string(e.what()).find("tarn"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
