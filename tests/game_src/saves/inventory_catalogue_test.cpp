// The inventory catalogue: names and icons by whole id, the twin-tip items, the next item to give,
// and the shipped dictionary and textures holding what the catalogue names.

#include "game_src/saves/inventory_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game_src/loading/load_textures.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/starting_inventory.h"
#include "loc_src/localizator.h"
#include "multidict_source.h"

namespace {

// German display names for two items; every other key is missing and shows itself.
std::unique_ptr<ns_loc::Localizator> GermanDictionary() {
    auto loc = std::make_unique<ns_loc::Localizator>();
    ns_loc::dictionary_t entries;
    auto add = [&](std::string key, std::u32string en, std::u32string de) {
        ns_loc::entry_texts_t texts;
        texts[0] = std::move(en);
        texts[ns_loc::language_index_for_tag("deu")] = std::move(de);
        entries.emplace(std::move(key), std::move(texts));
    };
    add("Zoom:", U"Zoom:", U"Zoomstufe:");
    add("Carving skis", U"Carving skis", U"Carvingski");
    loc->dict_holder_.install(std::move(entries));
    loc->set_language_id("deu");
    return loc;
}

TEST(InventoryCatalogue, NamesAndIconsGoByTheWholeId) {
    auto const loc = GermanDictionary();
    struct Case {
        char const* id;
        std::u32string name;
        char const* icon;
    };
    std::vector<Case> const cases = {
        {"camera_distance", U"Zoomstufe:", "icon_camera_distance_r"},  // its key keeps the colon
        {"skis_dir", U"Carvingski", "icon_skis_one_tip_r"},
        {"zen", U"Zen", "icon_zen_r"},                // a key the dictionary lacks shows itself
        {"go_to_skins", U"Unknown", "icon_skins_r"},  // an icon but no name of its own
        {"backpack", U"Backpack", "icon_inventory_r"},
        {"Zen", U"Unknown", "icon_help_r"},   // no case folding
        {"skis", U"Unknown", "icon_help_r"},  // no prefix matching either way
        {"skis_dir_", U"Unknown", "icon_help_r"},
        {"", U"Unknown", "icon_help_r"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(game::InventoryItemDisplayName(*loc, c.id), c.name) << c.id;
        EXPECT_EQ(game::InventoryItemRecord(c.id), c.icon) << c.id;
    }
    // The unknown name is one text, never translated.
    EXPECT_EQ(&game::InventoryItemUnknownName(), &game::InventoryItemUnknownName());
    EXPECT_EQ(game::InventoryItemUnknownName(), U"Unknown");
}

TEST(InventoryCatalogue, OnlyTheTwinTipSkisAndBoardAreTwinTips) {
    for (char const* id : {"skis_twintip", "snowboard_twintip"})
        EXPECT_TRUE(game::IsTwinTipItem(id)) << id;
    for (char const* id : {"skis_dir", "snowboard_dir", "Skis_twintip", "skis_twintip ", "twintip", ""})
        EXPECT_FALSE(game::IsTwinTipItem(id)) << id;
}

TEST(InventoryCatalogue, TheNextItemToGiveIsTheFirstOfTheOrderNotOwned) {
    struct Case {
        char const* name;
        std::vector<std::string_view> owned;
        std::optional<std::string_view> next;
    };
    std::vector<std::string_view> all_but_last(game::kInventoryCollectionOrder.begin(),
                                               game::kInventoryCollectionOrder.end() - 1);
    std::vector<Case> const cases = {
        {"a new player", {}, "skis_dir"},
        {"a gap early in the order", {"skis_dir", "backpack"}, "minimap"},
        {"what every player owns from the start",
         {game::kAlwaysGrantedItems.begin(), game::kAlwaysGrantedItems.end()},
         "telescope"},
        {"all but the last", all_but_last, "go_to_skins"},
        {"everything",
         {game::kInventoryCollectionOrder.begin(), game::kInventoryCollectionOrder.end()},
         std::nullopt},
    };
    for (Case const& c : cases) {
        game::SavedGameHolder saved;
        for (std::string_view id : c.owned)
            saved.InsertInventoryItem(std::string(id));
        EXPECT_EQ(game::NextInventoryItemToGive(saved), c.next) << c.name;
    }
}

// Every item the gifts hand out shows a name the shipped dictionary translates and an icon the game
// loads; the ski pass notice is in the dictionary too.
TEST(InventoryCatalogue, TheShippedDictionaryAndTexturesHoldWhatTheCatalogueNames) {
    std::string const path = std::string(ZUV_CONTENT_DIR) + "/loc/dictionary.tsv";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << path;
    std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ns_loc::dictionary_t const shipped = tools::parse_dictionary_table(text, path);

    // With an empty dictionary a display name is its key, widened.
    ns_loc::Localizator keys_only;
    keys_only.dict_holder_.install({});
    auto const textures = game::ns_loaders::GameTextureNames();
    for (std::string_view id : game::kInventoryCollectionOrder) {
        std::u32string const wide = game::InventoryItemDisplayName(keys_only, id);
        if (id != "go_to_skins") {
            EXPECT_NE(wide, game::InventoryItemUnknownName()) << id;
            std::string key;
            for (char32_t const ch : wide)
                key.push_back(static_cast<char>(ch));
            EXPECT_TRUE(shipped.contains(key)) << id << ": " << key;
        }
        std::string_view const icon = game::InventoryItemRecord(id);
        EXPECT_NE(icon, "icon_help_r") << id;
        EXPECT_NE(std::find(textures.begin(), textures.end(), icon), textures.end()) << id << ": " << icon;
    }
    EXPECT_TRUE(shipped.contains("Ski Pass Already Collected"));
}

}  // namespace
