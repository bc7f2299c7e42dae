#include "game_src/saves/saved_game_holder.h"

#include <gtest/gtest.h>

#include <memory>

#include "game_src/cloud_service/csp_proxy.h"
#include "support/test_support.h"

namespace {

// The shut-down rule: local and cloud after an important change, local only after minor ones,
// nothing otherwise; the request is served once, and the counters clear once the writer stored it.
TEST(SavedGameHolder, ASaveRequestGoesWhereItsChangesBelongAndIsServedOnce) {
    struct case_t {
        char const* what;
        bool important;
        bool minor;
        char const* line;  // empty: nothing requested
    };
    case_t const cases[] = {
        {"an important change", true, true, "Saving game local and cloud..."},
        {"a minor change", false, true, "Saving game local only..."},
        {"no change", false, false, ""},
    };
    test::ScopedPrefFolder prefs("saved_game_holder_requests");
    auto const info = std::make_shared<game::SavedGameHolderLoadingInfo>();
    auto const csp = std::make_shared<game::CSPProxy>();
    for (case_t const& c : cases) {
        game::SavedGameHolder saved;
        if (c.important)
            saved.NoteChange(true);
        if (c.minor)
            saved.NoteChange(false);
        test::LogCapture log;
        saved.SaveIfDirty(info, csp);
        saved.SaveIfDirty(info, csp);  // the first is still outstanding or settles now
        info->que_local.wait();
        saved.SaveIfDirty(info, csp);  // settles the stored request
        info->que_local.wait();
        EXPECT_EQ(log.lines_with("Saving game").size(), *c.line ? 1u : 0u) << c.what << "\n" << log.text();
        if (*c.line) {
            EXPECT_EQ(log.lines_with(c.line).size(), 1u) << c.what << "\n" << log.text();
        }
        EXPECT_EQ(saved.ImportantChanges() + saved.MinorChanges(), 0u) << c.what;
    }
}

}  // namespace
