// The dictionary the game's texts are translated with, and the display language their fonts follow.

#include "game_src/texts/text_dictionary.h"

#include <gtest/gtest.h>

#include <memory>

#include "game_src/general_handlers/game_texts.h"
#include "game_src/session/session_state.h"
#include "loc_src/localizator.h"
#include "session_fixture.h"

namespace {

// A dictionary of two keys in English, German and Japanese, the language still English.
std::unique_ptr<ns_loc::Localizator> SmallDictionary() {
    auto loc = std::make_unique<ns_loc::Localizator>();
    ns_loc::dictionary_t entries;
    auto add = [&](std::string key, std::u32string en, std::u32string de, std::u32string ja) {
        // Slot 0 is English; the other slots are looked up by tag. The English texts equal their
        // keys, so it is the German and Japanese ones that tell a found entry from a key showing
        // itself.
        ns_loc::entry_texts_t texts;
        texts[0] = std::move(en);
        texts[ns_loc::language_index_for_tag("deu")] = std::move(de);
        texts[ns_loc::language_index_for_tag("ja")] = std::move(ja);
        entries.emplace(std::move(key), std::move(texts));
    };
    add("Zoom:", U"Zoom:", U"Zoomstufe:", U"ズーム:");
    add("Near", U"Near", U"Nah", U"近い");
    loc->dict_holder_.install(std::move(entries));
    return loc;
}

TEST(TextDictionary, TextsComeFromTheBoundDictionaryInItsDisplayLanguage) {
    auto const loc = SmallDictionary();
    struct Case {
        char const* language;
        char const* key;
        std::u32string want;
    };
    std::vector<Case> const cases = {
        {"eng", "Zoom:", U"Zoom:"}, {"deu", "Zoom:", U"Zoomstufe:"}, {"deu", "Near", U"Nah"},
        {"ja", "Near", U"近い"},    {"deu", "Far", U"Far"},  // a key the dictionary lacks shows itself
    };
    // Bound once, before any language is chosen: each later set_language_id on the dictionary must
    // show through the same binding. The dictionary is declared first and so outlives it.
    game::TextDictionaryBinding const binding(*loc);
    for (Case const& c : cases) {
        loc->set_language_id(c.language);
        EXPECT_EQ(game::ns_game_texts::Translate(c.key), c.want) << c.language << " " << c.key;
        EXPECT_EQ(game::BoundDisplayLanguage(), ns_loc::language_index_for_tag(c.language)) << c.language;
    }
}

// Bindings need not end in the order they were made. The newest one counts, and ending an older
// one leaves it in place.
TEST(TextDictionary, WithoutABindingAKeyShowsItselfAndAnOldBindingDoesNotUnbindANewOne) {
    EXPECT_EQ(game::TranslateKey("Zoom:"), U"Zoom:");
    EXPECT_FALSE(game::BoundDisplayLanguage());
    auto const first = SmallDictionary();
    auto const second = SmallDictionary();
    first->set_language_id("deu");
    second->set_language_id("ja");
    {
        // Held by pointer so that it can end before the newer binding does.
        auto old = std::make_unique<game::TextDictionaryBinding>(*first);
        game::TextDictionaryBinding const current(*second);
        old.reset();
        // The two dictionaries differ in language, so the answer names its source: Japanese comes
        // from the second, while the first would give "Nah" and no binding at all "Near".
        EXPECT_EQ(game::TranslateKey("Near"), U"近い");
    }
    // Once the newer binding ends, nothing is bound; the first dictionary does not come back,
    // though it still exists.
    EXPECT_EQ(game::TranslateKey("Near"), U"Near");
    EXPECT_FALSE(game::BoundDisplayLanguage());
}

TEST(TextDictionary, TheTextsFontsFollowTheDisplayLanguageNotTheSystemsPreferredOne) {
    test::SessionFixture s;
    // Set against the display language on purpose: a font chosen by this preference would be the
    // Latin one asked for, contrailone, and the check for mplus would fail.
    s.globals().game_data_.preferred_language_ = "en";
    auto const loc = SmallDictionary();
    loc->set_language_id("ja");
    game::TextDictionaryBinding const binding(*loc);
    auto frame = s.Frame(1.0f);
    game::ns_game_texts::AddCenteredText(frame->info, frame->mutator, game::ns_game_texts::Translate("Zoom:"),
                                         1000, "contrailone", {}, 0.45f, 0.6f, 0.04f, {1, 1, 1});
    // Each AddCenteredText call appends a renderer, so the text just added is the last one.
    game::SimpleAnimatedTextData const& text = *s.state().simple_renderers_.back().text_;
    EXPECT_EQ(text.text, U"ズーム:");
    EXPECT_EQ(text.font, "mplus");  // Japanese has no Latin script
    // With a Latin-script language the requested font is kept. The switch comes before the second
    // text is added, and the check reads that new text, not the Japanese one.
    loc->set_language_id("deu");
    game::ns_game_texts::AddCenteredText(frame->info, frame->mutator, game::ns_game_texts::Translate("Zoom:"),
                                         1000, "contrailone", {}, 0.45f, 0.6f, 0.04f, {1, 1, 1});
    EXPECT_EQ(s.state().simple_renderers_.back().text_->font, "contrailone");
}

}  // namespace
