#include "game_src/saves/saved_game_holder.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/test_support.h"

namespace {

// The save files are not written yet: a save request must not claim to have saved. It names what
// stays unsaved and serves the request once.
TEST(SavedGameHolder, ASaveRequestSaysThatNothingWasWritten) {
    struct case_t {
        char const* what;
        bool important;
        bool minor;
        char const* line;  // empty: nothing logged
    };
    case_t const cases[] = {
        {"an important change", true, true,
         "Progress not saved locally or to the cloud: saved games are not written yet; 1 important and 1 "
         "minor"},
        {"a minor change", false, true,
         "Progress not saved locally: saved games are not written yet; 0 important and 1"},
        {"no change", false, false, ""},
    };
    auto const info = std::make_shared<game::SavedGameHolderLoadingInfo>();
    for (case_t const& c : cases) {
        game::SavedGameHolder saved;
        if (c.important)
            saved.NoteChange(true);
        if (c.minor)
            saved.NoteChange(false);
        test::LogCapture log;
        saved.SaveIfDirty(info, nullptr);
        saved.SaveIfDirty(info, nullptr);
        EXPECT_TRUE(log.lines_with("Saving").empty()) << c.what << "\n" << log.text();
        EXPECT_EQ(log.lines_with("not saved").size(), *c.line ? 1u : 0u) << c.what << "\n" << log.text();
        if (*c.line) {
            EXPECT_EQ(log.lines_with(c.line).size(), 1u) << c.what << "\n" << log.text();
        }
        EXPECT_EQ(saved.ImportantChanges() + saved.MinorChanges(), 0u) << c.what;
    }
}

}  // namespace
