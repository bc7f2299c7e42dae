#include "game_src/scene_unlocker.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "game_src/game_data.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene_achievement_stats.h"

namespace {

// A small world of mountains: each listed mountain's ski passes and how many of them are caught;
// mountains in `loading` have no scene info yet, those in `unavailable` never will.
struct world_t {
    std::vector<std::string> list;
    std::map<std::string, std::pair<std::size_t, std::size_t>> passes;  // name: (held, caught)
    std::set<std::string> loading;
    std::set<std::string> unavailable;
};

class Mountains {
public:
    explicit Mountains(world_t w) : world_(std::move(w)) {
        for (auto const& name : world_.list)
            headers_.emplace_back(name);
        for (auto const& [name, counts] : world_.passes) {
            auto info = std::make_shared<game::ns_scene::SceneInfo>();
            for (std::size_t i = 0; i < counts.first; ++i) {
                info->skipasses_.push_back({.name_ = name + "_pass" + std::to_string(i)});
                if (i < counts.second)
                    achievements_[name].names_.insert(name + "_pass" + std::to_string(i));
            }
            infos_[name] = info;
        }
    }

    std::vector<game::SceneHeader> const& headers() const { return headers_; }
    game::unlock_lookup_t lookup() const {
        return {.scene_info = [this](game::SceneHeader const& h) -> std::shared_ptr<game::ns_scene::SceneInfo const> {
                    if (world_.loading.contains(h.firstname_) || world_.unavailable.contains(h.firstname_))
                        return nullptr;
                    auto const it = infos_.find(h.firstname_);
                    return it != infos_.end() ? it->second : std::make_shared<game::ns_scene::SceneInfo>();
                },
                .achievements = [this](game::SceneHeader const& h) -> game::SceneAchievements const& {
                    return achievements_[h.firstname_];
                },
                .unavailable = [this](game::SceneHeader const& h) { return world_.unavailable.contains(h.firstname_); }};
    }
    std::optional<game::unlock_requirements_t> Requirements(std::string const& name) const {
        return game::UnlockRequirements(headers_, game::SceneHeader(name), lookup());
    }

private:
    world_t world_;
    std::vector<game::SceneHeader> headers_;
    std::map<std::string, std::shared_ptr<game::ns_scene::SceneInfo const>> infos_;
    mutable std::map<std::string, game::SceneAchievements> achievements_;
};

std::vector<std::string> const kBuiltIns = {"hirschalm",     "waldtal",   "elnakka",
                                            "dalarna",       "rotkamm",   "saint_luvette",
                                            "passo_grolla",  "ben_ailig", "mount_fairview",
                                            "pinecone_peaks", "agpat_island"};

TEST(SceneUnlocker, TheBuiltInChainHasTenMountainsFromHirschalm) {
    auto const chain = game::BuiltInUnlockChain();
    ASSERT_EQ(chain.size(), 10u);
    EXPECT_EQ(chain.front().mountain, "hirschalm");
    EXPECT_EQ(chain.front().previous, "");
    for (std::size_t i = 1; i < chain.size(); ++i)
        EXPECT_EQ(chain[i].previous, chain[i - 1].mountain) << chain[i].mountain;
}

TEST(SceneUnlocker, SkiPassesLeftFollowWhatWasCaughtOnThePreviousMountain) {
    struct case_t {
        char const* what;
        world_t world;
        std::string mountain;
        std::optional<std::uint64_t> left;  // none: not known yet
        std::string previous;
    };
    std::vector<std::string> const generated = {"firnhorn", "zweitberg", "drittberg"};
    std::vector<std::string> built_ins_then_generated = kBuiltIns;
    built_ins_then_generated.insert(built_ins_then_generated.end(), generated.begin(), generated.end());
    std::vector<std::string> without_elnakka = kBuiltIns;
    std::erase(without_elnakka, "elnakka");
    case_t const cases[] = {
        {"the first mountain", {kBuiltIns, {}, {}}, "hirschalm", 0, ""},
        {"outside the table", {kBuiltIns, {}, {}}, "agpat_island", 0, ""},
        {"not in the list at all", {kBuiltIns, {}, {}}, "nowhere", 0, ""},
        {"11 of 12 caught", {kBuiltIns, {{"hirschalm", {20, 11}}}, {}}, "waldtal", 1, "hirschalm"},
        {"12 of 12 caught", {kBuiltIns, {{"hirschalm", {20, 12}}}, {}}, "waldtal", 0, "hirschalm"},
        {"20 of 12 caught", {kBuiltIns, {{"hirschalm", {20, 20}}}, {}}, "waldtal", 0, "hirschalm"},
        {"none required", {kBuiltIns, {}, {}}, "ben_ailig", 0, "passo_grolla"},
        {"none required", {kBuiltIns, {}, {}}, "mount_fairview", 0, "ben_ailig"},
        {"none required", {kBuiltIns, {}, {}}, "pinecone_peaks", 0, "mount_fairview"},
        {"none required but loading", {kBuiltIns, {}, {"passo_grolla"}}, "ben_ailig", std::nullopt, ""},
        {"previous loading", {kBuiltIns, {}, {"hirschalm"}}, "waldtal", std::nullopt, ""},
        {"previous not installed", {without_elnakka, {}, {"elnakka"}}, "dalarna", 0, ""},
        {"first generated", {built_ins_then_generated, {}, {}}, "firnhorn", 0, ""},
        {"first generated alone", {generated, {}, {}}, "firnhorn", 0, ""},
        {"generated: 2 of 3 caught", {generated, {{"firnhorn", {3, 2}}}, {}}, "zweitberg", 1, "firnhorn"},
        {"generated: all caught", {generated, {{"firnhorn", {3, 3}}}, {}}, "zweitberg", 0, "firnhorn"},
        {"generated chain goes on", {generated, {{"zweitberg", {4, 1}}}, {}}, "drittberg", 3, "zweitberg"},
        {"generated after built-ins", {built_ins_then_generated, {{"firnhorn", {3, 0}}}, {}}, "zweitberg", 3,
         "firnhorn"},
        {"generated, previous loading", {generated, {}, {"firnhorn"}}, "zweitberg", std::nullopt, ""},
    };
    for (case_t const& c : cases) {
        Mountains const m(c.world);
        auto const r = m.Requirements(c.mountain);
        ASSERT_EQ(r.has_value(), c.left.has_value()) << c.what << ": " << c.mountain;
        if (!r)
            continue;
        EXPECT_EQ(r->skipasses_left_, *c.left) << c.what << ": " << c.mountain;
        EXPECT_EQ(r->previous_firstname_, c.previous) << c.what << ": " << c.mountain;
        EXPECT_EQ(r->previous_displayname_, c.previous.empty() ? U"" : game::SceneHeader(c.previous).displayname_u32_)
            << c.what;
    }
}

TEST(SceneUnlocker, UnlockedScenesAreListPositionsAndUnknownWhileAnyAnswerIs) {
    std::vector<std::string> const list = {"firnhorn", "zweitberg", "drittberg"};
    struct case_t {
        world_t world;
        std::optional<std::vector<std::uint64_t>> unlocked;
    };
    case_t const cases[] = {
        {{list, {{"firnhorn", {3, 0}}, {"zweitberg", {2, 0}}}, {}}, std::vector<std::uint64_t>{0}},
        // Each mountain counts the catches on the one before it only.
        {{list, {{"firnhorn", {3, 0}}, {"zweitberg", {2, 2}}}, {}}, std::vector<std::uint64_t>{0, 2}},
        {{list, {{"firnhorn", {3, 3}}, {"zweitberg", {2, 1}}}, {}}, std::vector<std::uint64_t>{0, 1}},
        {{list, {{"firnhorn", {3, 3}}, {"zweitberg", {2, 2}}}, {}}, std::vector<std::uint64_t>{0, 1, 2}},
        {{list, {{"firnhorn", {3, 3}}}, {"zweitberg"}}, std::nullopt},
        // A mountain whose previous one can never be read stays locked; the others are still known.
        {{list, {{"firnhorn", {3, 3}}}, {}, {"zweitberg"}}, std::vector<std::uint64_t>{0, 1}},
        {{list, {{"zweitberg", {2, 2}}}, {}, {"firnhorn"}}, std::vector<std::uint64_t>{0, 2}},
        {{list, {{"zweitberg", {2, 2}}}, {"zweitberg"}, {"firnhorn"}}, std::nullopt},
    };
    for (case_t const& c : cases) {
        Mountains const m(c.world);
        auto const unlocked = game::ComputeUnlockedScenes(m.headers(), m.lookup());
        ASSERT_EQ(unlocked.has_value(), c.unlocked.has_value());
        if (unlocked)
            EXPECT_EQ(std::vector<std::uint64_t>(unlocked->begin(), unlocked->end()), *c.unlocked);
    }
}

TEST(SceneAchievementStats, CaughtCountsCollectedSkiPassesAndCompletedStarGroupsOfThisMountainOnly) {
    game::ns_scene::SceneInfo info;
    info.skipasses_ = {{.name_ = "Summit Pass"}, {.name_ = "Bowl Pass"}, {.name_ = "Lake Pass"}};
    info.stargroups_ = {{.name_ = "Wall Stars"}, {.name_ = "Kicker Stars"}};
    info.challenges_.resize(3);
    info.challenges_[2].is_trial_ = 1;
    game::SceneAchievements achievements;
    achievements.names_ = {"Bowl Pass", "Kicker Stars", "Some Trial", "Pass Of Another Mountain"};

    auto const s = game::ChallengeMedalStats(achievements, info);
    EXPECT_EQ(s.collected_skipasses_, 1u);
    EXPECT_EQ(s.completed_stargroups_, 1u);
    EXPECT_EQ(s.medal_max_, 6u);
    EXPECT_EQ(s.medal_max_b_, 3u);
    EXPECT_EQ(s.caught_, 2u);
    EXPECT_EQ(s.total_, 6u + 3u + 3u + 2u);
}

}  // namespace
