/*
 * Checks how many ski passes are still missing before a mountain opens, which mountains of a list
 * are open, and how medals, passes and star groups are counted. The unlocking tests describe a
 * world as plain data, build headers, scene infos and achievements from it, and pass these to the
 * tested functions through lookup callbacks. An empty answer means not known yet and is kept apart
 * from zero passes left. The medal tests compare counts against thresholds, then show that medals
 * won lower what the next mountain asks for.
 */
#include "game_src/saves/scene_unlocker.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "game_src/session/game_data.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/saves/scene_achievement_stats.h"

namespace {

// A small world of mountains: each listed mountain's ski passes and how many of them are caught;
// mountains in `loading` have no scene info yet, those in `unavailable` never will.
struct world_t {
    std::vector<std::string> list;
    std::map<std::string, std::pair<std::size_t, std::size_t>> passes;  // name: (held, caught)
    std::set<std::string> loading;
    std::set<std::string> unavailable;
};

// Turns a world_t into the arguments the unlock functions take. The lookup's callbacks capture
// this, so a Mountains object has to stay alive and unmoved while a lookup from it is in use.
class Mountains {
public:
    explicit Mountains(world_t w) : world_(std::move(w)) {
        for (auto const& name : world_.list)
            headers_.emplace_back(name);
        for (auto const& [name, counts] : world_.passes) {
            auto info = std::make_shared<game::ns_scene::SceneInfo>();
            // The first counts.second passes are recorded as caught: with {20, 11}, passes 0 to 10
            // go into stars_catched_ and 11 to 19 are merely held. A caught count above the held
            // one adds nothing, since the loop ends at counts.first.
            for (std::size_t i = 0; i < counts.first; ++i) {
                info->skipasses_.push_back({.name_ = name + "_pass" + std::to_string(i)});
                if (i < counts.second)
                    achievements_[name].stars_catched_.insert(name + "_pass" + std::to_string(i));
            }
            infos_[name] = info;
        }
    }

    std::vector<game::SceneHeader> const& headers() const { return headers_; }
    game::unlock_lookup_t lookup() const {
        return {.scene_info = [this](game::SceneHeader const& h) -> std::shared_ptr<game::ns_scene::SceneInfo const> {
                    // Loading and unavailable mountains both give a null scene info; the
                    // unavailable callback below is what tells the two apart.
                    if (world_.loading.contains(h.firstname_) || world_.unavailable.contains(h.firstname_))
                        return nullptr;
                    // A mountain without an entry in passes counts as loaded with no ski passes,
                    // so the tables need to list just the mountains whose counts matter.
                    auto const it = infos_.find(h.firstname_);
                    return it != infos_.end() ? it->second : std::make_shared<game::ns_scene::SceneInfo>();
                },
                .achievements = [this](game::SceneHeader const& h) -> game::SceneAchievements const& {
                    // operator[] adds empty achievements for a mountain nothing was caught on, so
                    // the returned reference has an object behind it. This is why the map is
                    // mutable. Inserting other entries later leaves earlier references valid.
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

// Eleven names, one more than the chain has: agpat_island is the entry the cases below use as a
// mountain outside the table.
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

// A built-in mountain asks for a set number of passes: waldtal wants 12 of hirschalm's 20, so 11
// caught leave 1 and 20 caught leave 0. In the generated cases all passes held by the previous
// mountain are asked for, so {3, 2} on firnhorn leaves 1 for zweitberg.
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
    // elnakka leaves the list but is still marked as loading in its case, which shows that a
    // previous mountain missing from the list doesn't hold back dalarna: the answer is 0 with no
    // previous name.
    std::erase(without_elnakka, "elnakka");
    // The fourth member of world_t is left out here and so is empty. A loading previous mountain
    // makes the answer unknown even where no pass is required, as ben_ailig shows while
    // passo_grolla loads.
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
        // After this check r and c.left are both set or both empty, so skipping an empty r also
        // keeps *c.left from being read without a value.
        ASSERT_EQ(r.has_value(), c.left.has_value()) << c.what << ": " << c.mountain;
        if (!r)
            continue;
        EXPECT_EQ(r->skipasses_left_, *c.left) << c.what << ": " << c.mountain;
        EXPECT_EQ(r->previous_firstname_, c.previous) << c.what << ": " << c.mountain;
        EXPECT_EQ(r->previous_displayname_, c.previous.empty() ? U"" : game::SceneHeader(c.previous).displayname_u32_)
            << c.what;
    }
}

// Positions count from 0. With firnhorn {3, 0} and zweitberg {2, 2}, firnhorn is open as the
// first, zweitberg lacks 3 passes, and drittberg opens because both passes on zweitberg are
// caught, giving {0, 2}. A previous mountain still loading makes the whole result empty, even
// beside an unavailable one.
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
        if (unlocked) {
            EXPECT_EQ(std::vector<std::uint64_t>(unlocked->begin(), unlocked->end()), *c.unlocked);
        }
    }
}

}  // namespace

namespace game {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of SceneProgressStats and outside the unnamed one. It lets a failed comparison of the whole
// struct show named counts.
void PrintTo(SceneProgressStats const& s, std::ostream* os) {
    *os << "medals " << s.medals_ << "/" << s.medals_possible_ << ", trial medals " << s.trial_medals_ << "/"
        << s.trial_medals_possible_ << ", ski passes " << s.skipasses_caught_ << "/" << s.skipasses_total_
        << ", star groups " << s.stargroups_caught_ << "/" << s.stargroups_total_ << ", levels 1-4 "
        << s.level1_reached_ << "/" << s.level1_available_ << " " << s.level2_reached_ << "/"
        << s.level2_available_ << " " << s.level3_reached_ << "/" << s.level3_available_ << " "
        << s.level4_reached_ << "/" << s.level4_available_ << ", total " << s.earned_total_ << "/"
        << s.possible_total_;
}
}  // namespace game

namespace {

// A challenge of `kind` with its medal thresholds (the easiest first) and kept results.
struct counted_challenge_t {
    game::ChallengeInfo info;
    std::vector<float> results;
};
counted_challenge_t Challenge(std::string name, std::uint8_t kind, std::uint8_t trial,
                              std::vector<float> thresholds, std::vector<float> results) {
    game::ChallengeInfo c;
    c.name_ = std::move(name);
    c.kind_ = kind;
    c.is_trial_ = trial;
    c.thresholds_.assign(thresholds.begin(), thresholds.end());
    return {.info = c, .results = std::move(results)};
}

TEST(SceneAchievementStats, MedalsAreTheBestKeptResultsAgainstEachChallengesThresholds) {
    counted_challenge_t const challenges[] = {
        // Gates: lower is better; the best of 55, 45, 58 is 45, below 60 and 50 but not 42: level 2.
        Challenge("Slalom", 1, 0, {60, 50, 42}, {55, 45, 58}),
        // Beyond the top: level 4 of 4 counts 3 medals of 3 possible, and once beyond the top.
        Challenge("Long Jump", 4, 0, {100, 200, 300, 400}, {250, 410}),
        // Timed tricks stay out of every count, results or not.
        Challenge("Air Trial", 2, 1, {3, 5, 8}, {9}),
        Challenge("Trick Run", 2, 0, {1000, 2000, 3000}, {}),
        // A trial at level 4 of 4: 3 trial medals of 3.
        Challenge("Push Trial", 5, 1, {5, 10, 15, 20}, {7, 25, 12}),
        // No result yet: nothing reached, everything its thresholds offer possible.
        Challenge("Drop", 6, 0, {10, 20, 30}, {}),
    };
    game::ns_scene::SceneInfo info;
    game::SceneAchievements achievements;
    for (counted_challenge_t const& c : challenges) {
        info.challenges_.push_back(c.info);
        // A challenge without results gets no map entry at all, so Trick Run and Drop exercise the
        // missing key instead of an empty list.
        if (!c.results.empty())
            achievements.cname_to_results_[c.info.name_] = c.results;
    }
    info.skipasses_ = {{.name_ = "Summit Pass"}, {.name_ = "Bowl Pass"}, {.name_ = "Lake Pass"}};
    info.stargroups_ = {{.name_ = "Wall Stars"}, {.name_ = "Kicker Stars"}};
    // Each set counts only its own kind: a star group among the passes counts for neither.
    achievements.stars_catched_ = {"Bowl Pass", "Wall Stars", "Pass Of Another Mountain"};
    // Of the names in stars_catched_ just Bowl Pass is a pass of this mountain, hence 1 of 3;
    // Kicker Stars is likewise the one matching star group, hence 1 of 2.
    achievements.stargroups_catched_ = {"Kicker Stars", "Summit Pass"};

    // Slalom, Long Jump and Drop offer 3 medals each, even where a fourth threshold exists; level
    // 4 is available for the two challenges with four thresholds. The totals add medals, trial
    // medals, ski passes and star groups: 5 + 3 + 1 + 1 = 10 earned of 9 + 3 + 3 + 2 = 17.
    game::SceneProgressStats const expected{
        .medals_ = 2 + 3 + 0,
        .medals_possible_ = 3 + 3 + 3,
        .trial_medals_ = 3,
        .trial_medals_possible_ = 3,
        .skipasses_caught_ = 1,
        .skipasses_total_ = 3,
        .stargroups_caught_ = 1,
        .stargroups_total_ = 2,
        .level3_reached_ = 2,    // long jump, push trial
        .level3_available_ = 4,  // slalom, long jump, push trial, drop
        .level2_reached_ = 3,    // and the slalom
        .level2_available_ = 4,
        .level1_reached_ = 3,
        .level1_available_ = 4,
        .level4_reached_ = 2,
        .level4_available_ = 2,
        .earned_total_ = 5 + 1 + 3 + 1,
        .possible_total_ = 9 + 2 + 3 + 3,
    };
    EXPECT_EQ(game::ChallengeMedalStats(achievements, info), expected);
}

// The next mountain counts the medals won on the previous one like ski passes caught there.
TEST(SceneUnlocker, MedalsOnThePreviousMountainCountLikeSkiPasses) {
    std::vector<std::string> const list = {"firnhorn", "zweitberg"};
    struct case_t {
        char const* what;
        std::vector<float> slalom_results;
        std::uint64_t left;
    };
    // zweitberg asks for the 3 passes firnhorn holds and none is caught, so medals alone lower the
    // number. A 55 beats 60 but not 50 and leaves 3 - 1 = 2; the best of 65 and 41 is 41, below
    // 42, which is worth 3 medals and leaves 0.
    case_t const cases[] = {
        {"no result", {}, 3},
        {"too slow for a medal", {70}, 3},
        {"bronze", {55}, 2},
        {"gold", {65, 41}, 0},
    };
    for (case_t const& c : cases) {
        auto info = std::make_shared<game::ns_scene::SceneInfo>();
        info->skipasses_ = {{.name_ = "a"}, {.name_ = "b"}, {.name_ = "c"}};
        info->challenges_.push_back(Challenge("Slalom", 1, 0, {60, 50, 42}, {}).info);
        game::SceneAchievements achievements;
        if (!c.slalom_results.empty())
            achievements.cname_to_results_["Slalom"] = c.slalom_results;
        std::vector<game::SceneHeader> const headers = {game::SceneHeader(list[0]),
                                                        game::SceneHeader(list[1])};
        // Both callbacks ignore the header and answer the same for either mountain; asking about
        // headers[1] makes firnhorn the previous one. They capture this iteration's locals by
        // reference, so the lookup must not be kept beyond it.
        game::unlock_lookup_t const lookup{
            .scene_info = [&](game::SceneHeader const&) -> std::shared_ptr<game::ns_scene::SceneInfo const> {
                return info;
            },
            .achievements = [&](game::SceneHeader const&) -> game::SceneAchievements const& {
                return achievements;
            },
            .unavailable = {}};
        auto const r = game::UnlockRequirements(headers, headers[1], lookup);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->skipasses_left_, c.left) << c.what;
    }
}

}  // namespace
