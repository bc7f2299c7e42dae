/*
 * Draws the newest popup notice of the event history. DrawHudNotices rebuilds the notice each
 * frame from the open, close and step events and picks a drawing function by its kind. Those
 * functions run on the time since the opening, which taps push ahead in some of them, and take the
 * rest of their content from other events and from the scene. The row about the next mountain
 * comes from NextMountainRow, which needs the minimap loader, so the caller passes its result in.
 */
#include "game_src/general_handlers/hud/hud_notices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/gamemenu/minimap_database.h"
#include "game_src/gamemenu/segment_transform.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/hud/hud_draw.h"
#include "game_src/general_handlers/tricks/trick_names.h"
#include "game_src/saves/inventory_catalogue.h"
#include "game_src/saves/scene_achievement_stats.h"
#include "game_src/saves/scene_unlocker.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/session_info.h"
#include "game_src/texts/text_dictionary.h"
#include "gfx_src/fonts.h"
#include "gfx_src/text_layout.h"
#include "loc_src/languages.h"
#include "math_src/fade_times.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"
#include "util_src/string_util.h"

namespace game {
namespace {

using enum EEvent;
using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;
using ns_game_texts::Translate;

constexpr V3 kWhite{1.0f, 1.0f, 1.0f};
constexpr V3 kCream{1.0f, 1.0f, 0.95f};
constexpr V3 kItemColour{1.0f, 0.9f, 0.7f};
constexpr float kSkiPassTapStep = 4.0f;  // s a tap moves the ski-pass notice ahead
constexpr float kTextTapStep = 3.0f;     // s a tap moves a text notice ahead
constexpr float kGlyphStep = 0.15f;      // s between the title's letters
constexpr float kRowFade = 0.7f;         // s each further row of the ski-pass notice takes to show

std::u32string ReplaceAll(std::u32string text, std::u32string_view from, std::u32string_view to) {
    // The search resumes behind the inserted text, so a replacement that contains the pattern is
    // not replaced again. The pattern must not be empty: it would match at each position and the
    // loop would not end.
    for (std::size_t at = text.find(from); at != std::u32string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::u32string CurrentMountainName(SessionInfo const& info) {
    auto const& headers = info.GetAllSceneHeaders();
    std::uint64_t const i = info.CurrentSceneIndex();
    // An index past the list gives an empty name.
    return i < headers.size() ? headers[i].displayname_u32_ : std::u32string();
}

// "Blue ridge" -> "Blue Ridge": each word's first letter upper case, the rest lower case (ASCII).
std::u32string CapitaliseWords(std::string_view name) {
    std::u32string out;
    bool word_start = true;
    for (char ch : name) {
        // std::toupper and std::tolower need a value in the range of unsigned char; a plain char
        // may be negative.
        auto c = static_cast<unsigned char>(ch);
        if (c == ' ') {
            word_start = true;
        } else {
            c = static_cast<unsigned char>(word_start ? std::toupper(c) : std::tolower(c));
            word_start = false;
        }
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

// The laid-out width of `text` as a fraction of the screen width.
float TextWidth(SessionInfo const& info, FrameInfoMutator const& frame, std::u32string_view text,
                std::string_view font, float size) {
    if (gfx::Fonts::loaded_count() == 0 || text.empty())
        return 0.0f;
    V2 const screen = HudScreen(info, frame);
    gfx::TextDrawItem item;
    // Laid out at the origin into a local item that is measured and dropped, so nothing reaches a
    // layer.
    gfx::LayoutText(item, text.data(), text.size(), font, {0.0f, 0.0f}, static_cast<std::int32_t>(screen.x),
                    static_cast<std::int32_t>(screen.y), kWhite, size * screen.y, 1.0f, 0);
    return (item.bounds.z - item.bounds.x) / screen.x;
}

// The factor that brings a text `width` screens wide (at its largest) within 0.95 of the screen.
float FitAcross(float width) {
    // A width of 1.9 gives 0.5; a text that already fits keeps its size.
    return width > 0.95f ? 0.95f / width : 1.0f;
}

// While the notice is open its end is empty, so the fade out begins with the close event.
float Fade(popup_notice_t const& n, float now, float fade_in, float fade_out) {
    return math::fade_envelope(math::FadeTimes{.start = n.opened, .end = n.closed, .now = now}, fade_in,
                               fade_out);
}

// ---- ski passes

struct collected_passes_t {
    std::string name;
    // Stays 1 for a found pass and for a star group; a trial can win several levels at once.
    std::uint64_t count = 1;
};

// The newest of the ski pass found, the trial's passes won and the star group completed.
std::optional<collected_passes_t> CollectedPasses(SessionInfo const& info) {
    EventHistory const& h = info.event_history_;
    // One event decides: the latest of the three kinds picks which branch below answers.
    GameEvent const* e = h.LatestOf({SkiPassCollected, SkiPassesAwarded, StarGroupCompleted});
    if (!e)
        return std::nullopt;
    if (auto const* pass = e->PayloadIf<SkiPassCollected>())
        return collected_passes_t{.name = pass->text};
    if (auto const* group = e->PayloadIf<StarGroupCompleted>())
        return collected_passes_t{.name = group->text};
    // The passes a trial won: its finished run names the challenge and the levels gained.
    auto const* result = h.NewestPayload<ChallengeResult>();
    // Without a result or a scene the name is empty and the count is 1, so the notice still
    // appears with the title for a single pass.
    if (!result || !info.scene_info_)
        return collected_passes_t{};
    ChallengeFinishedData const data = FromResultPayload(*result);
    auto const& challenges = info.scene_info_->challenges_;
    if (data.challenge_index >= challenges.size())
        return collected_passes_t{};
    // Going from level 1 to level 3 counts 2 passes. The comparison keeps the count at 1 or more
    // when the level did not rise.
    return collected_passes_t{.name = challenges[data.challenge_index].name_,
                              .count = data.new_level > data.old_level ? data.new_level - data.old_level : 1};
}

void DrawSkiPassNotice(SessionInfo const& info, FrameInfoMutator& frame, popup_notice_t const& n,
                       std::optional<next_mountain_row_t> const& next_mountain) {
    std::optional<collected_passes_t> const passes = CollectedPasses(info);
    if (!passes || !info.scene_info_ || gfx::Fonts::loaded_count() == 0)
        return;
    float const now = info.time_;
    // The notice's own clock: two taps one second after the opening give 1 + 2 * 4 = 9 s. The
    // letters and rows below are timed on it, so a tap brings them forward.
    float const t = now - n.opened + kSkiPassTapStep * static_cast<float>(n.taps);
    // Swings between 0.98 and 1.02. The width for the fit is measured at 1.02, so the fit factor
    // stays steady while the size pulses.
    float const pulse = std::min(0.98f + 0.02f * (1.0f + std::sin(0.5f * now)), 1.02f);
    std::u32string const title = Translate(SkiPassTitleKey(passes->count));
    // Sizes are fractions of the height: on a narrow screen the whole notice shrinks until its title
    // fits across.
    float const title_size =
        0.125f * pulse * FitAcross(TextWidth(info, frame, title, "lobster", 0.125f * 1.02f));

    // The title, letter by letter, each rising into place.
    V2 const screen = HudScreen(info, frame);
    gfx::TextDrawItem laid;
    // The whole title is laid out once to get each letter's place. This item is not drawn itself:
    // opacity belongs to a whole item, so each letter gets an item of its own below.
    gfx::LayoutText(laid, title.data(), title.size(), "lobster", {0.0f, 0.125f * screen.y},
                    static_cast<std::int32_t>(screen.x), static_cast<std::int32_t>(screen.y), kWhite,
                    title_size * screen.y, 1.0f,
                    gfx::TextPlacement(gfx::ETextOffsetSource::TopCenter, gfx::ETextCenterMode::None));
    std::size_t const glyphs = laid.screen_rects.size();
    for (std::size_t i = 0; i < glyphs; ++i) {
        float const fi = static_cast<float>(i);
        // Letter 4 fades in from 0.6 s to 0.75 s, and the next one begins as it ends.
        float const a = math::remap_clamped(t, kGlyphStep * fi, kGlyphStep * (fi + 1.0f), 0.0f, 1.0f);
        if (a <= 0.0f)
            continue;
        gfx::TextDrawItem glyph;
        glyph.canvas_size = laid.canvas_size;
        glyph.font = laid.font;
        glyph.colour = laid.colour;
        glyph.alpha = a;
        math::Vec4<float> rect = laid.screen_rects[i];
        // y grows downwards, so a letter starts 0.06 of the height too low and slows down as it
        // arrives: at half opacity it is still 0.015 away.
        rect.y += 0.06f * (1.0f - a) * (1.0f - a) * screen.y;
        glyph.screen_rects.push_back(rect);
        glyph.texture_rects.push_back(laid.texture_rects[i]);
        // The rectangle's z and w are its width and height, while the bounds want the opposite
        // corner.
        glyph.bounds = {rect.x, rect.y, rect.x + rect.z, rect.y + rect.w};
        AddTextItemCopyToLayer(frame.frame, glyph, 1);
    }
    // The moment the last letter is complete, 3 s for 20 glyphs. The pass's name then fades in
    // over 0.9 s and the other rows follow it.
    float const T = kGlyphStep * static_cast<float>(glyphs);

    float const row_size = 0.75f * title_size;
    AddHudText(info, frame, U"\"" + CapitaliseWords(passes->name) + U"\"", "staatliches", 1, 1, kTopLeft,
               {0.0f, 0.25f}, row_size, kCream, math::remap_clamped(t, T, T + 0.9f, 0.0f, 1.0f));

    // What the passes unlocked: things that need exactly the passes held now.
    SceneAchievements const& a = info.CurrentSceneAchievementsEntry();
    // Signed, so that it can be compared with the signed needs and lowered by one.
    auto const held = static_cast<std::int64_t>(ChallengeMedalStats(a, *info.scene_info_).earned_total_);
    // For whole numbers this is need == held: with 5 passes held, a lift that needs 5 is listed
    // and one that needs 4 is not.
    auto const unlocked_now = [&](std::int32_t need) { return need > held - 1 && need <= held; };
    // Pointers to names inside the scene info, used within this call.
    std::vector<std::u32string const*> challenges;
    for (ChallengeInfo const& c : info.scene_info_->challenges_)
        if (unlocked_now(c.required_skipasses_))
            challenges.push_back(&c.name_u32_);
    std::vector<std::u32string const*> lifts;
    std::vector<std::int32_t> lift_needs;
    for (auto const& l : info.scene_info_->lifts_) {
        if (unlocked_now(l.required_skipasses_))
            lifts.push_back(&l.name_u32_);
        // Collects the need of each lift, unlocked or not, because the hint further down looks for
        // the next one.
        lift_needs.push_back(l.required_skipasses_);
    }

    // Starts at the line of the pass's name, so the first row with a step of 0.125 lands at 0.375.
    float y = 0.25f;
    float fade_from = T + 0.9f;
    // Each call moves y down and fade_from on, so the order of the calls is the order on the
    // screen and in time. The first row fades in from T + 0.9 to T + 1.6, the second from T + 1.6
    // to T + 2.3.
    auto const row = [&](std::u32string const& text, char const* font, float size, float step,
                         math::Vec2<std::int32_t> shadow) {
        y += step;
        AddHudText(info, frame, text, font, 1, 1, kTopLeft, {0.0f, y}, size, kWhite,
                   math::remap_clamped(t, fade_from, fade_from + kRowFade, 0.0f, 1.0f), shadow);
        fade_from += kRowFade;
    };
    auto const count_row = [&](std::vector<std::u32string const*> const& names, char const* many,
                               char const* one) {
        // An empty list takes neither a line nor any time, so the rows after it move up.
        if (names.empty())
            return;
        // A single unlock is named; two or more are given as a number.
        std::u32string const text = names.size() == 1
                                        ? Translate(one) + U": " + *names[0]
                                        : FormatText(Translate(many), {util::to_u32string_u64(names.size())});
        row(text, "contrailone", row_size, 0.125f, {});
    };
    count_row(challenges, "+{} challenges unlocked", "New challenge unlocked");
    count_row(lifts, "+{} lifts unlocked", "New lift unlocked");
    row(FormatText(Translate("Total ski passes: {}"), {util::to_u32string_i64(held)}), "contrailone",
        row_size, 0.125f, {0, 2});

    // The hint appears when these passes unlocked nothing and some lift still needs more than are
    // held. Once no lift is left, the hint about challenges is withheld too.
    bool const lift_left =
        std::any_of(lift_needs.begin(), lift_needs.end(), [&](std::int32_t n) { return n > held; });
    if (challenges.empty() && lifts.empty() && lift_left) {
        std::vector<std::int32_t> challenge_needs;
        for (ChallengeInfo const& c : info.scene_info_->challenges_)
            challenge_needs.push_back(c.required_skipasses_);
        std::u32string hint;
        // Lifts come first, and challenges are asked when no lift gives a number. If neither does,
        // the hint stays empty and no row is added.
        if (auto const k = PassesToNextUnlock(lift_needs, held))
            hint = FormatText(Translate("Collect +{} more skipasses to unlock a new lift"),
                              {util::to_u32string_i64(*k)});
        else if (auto const kc = PassesToNextUnlock(challenge_needs, held))
            hint = FormatText(Translate("Collect +{} more skipasses to unlock a new challenge"),
                              {util::to_u32string_i64(*kc)});
        if (!hint.empty())
            row(hint, "staatliches", 0.5f * title_size, 0.25f, {});
    }
    // Comes last, after the hint if there is one, since the row helper puts it below whatever was
    // drawn before.
    if (next_mountain)
        row(FormatText(Translate("Only {} skipasses left to unlock {}"),
                       {util::to_u32string_u64(next_mountain->missing), next_mountain->name}),
            "staatliches", 0.5f * title_size, 0.25f, {});
}

// ---- the found item

void DrawFoundItemNotice(SessionInfo const& info, FrameInfoMutator& frame, popup_notice_t const& n) {
    auto const* found = info.event_history_.NewestPayload<InventoryItemCollected>();
    if (!found)
        return;
    float const now = info.time_;
    float const f = Fade(n, now, 1.0f, 1.0f);
    if (f <= 0.0f)
        return;
    V2 const screen = HudScreen(info, frame);
    // Swings between 0.9 and 1.1, so the icon's height runs from 0.135 to 0.165 of the screen.
    float const scale = 0.9f + 0.1f * (1.0f + std::sin(2.0f * now));
    float const half_h = 0.5f * 0.15f * scale;
    // Height over width makes the icon square in pixels.
    float const half_w = half_h * screen.y / screen.x;
    AddTextureSpriteToLayer(frame.frame, InventoryItemRecord(found->text),
                            {0.5f - half_w, 0.5f - half_h, 0.5f + half_w, 0.5f + half_h},
                            {kItemColour.x, kItemColour.y, kItemColour.z, f}, 3, 0.0f,
                            {0.0f, 0.0f, 1.0f, 1.0f});
    std::string_view const key = InventoryItemDisplayKey(found->text);
    // An item without a display key gets the name for unknown items, which is not looked up in the
    // dictionary here.
    std::u32string const name = key.empty() ? InventoryItemUnknownName() : Translate(key);
    std::u32string const title = FormatText(Translate("You found the {}"), {name});
    // The width is measured in the font that HudFont picks, because AddHudText draws in that one;
    // measuring in another font could give a wrong fit.
    AddHudText(info, frame, title, "lobster", 3, 4, kTopLeft, {0.0f, -0.2f},
               0.09f * FitAcross(TextWidth(info, frame, title, HudFont(info, "lobster"), 0.09f)), kItemColour,
               f);

    char const* description = FoundItemDescriptionKey(found->text);
    // The fallback word is used as it stands; the real descriptions are dictionary keys.
    std::u32string text = std::string_view(description) == "Unknown" ? U"Unknown" : Translate(description);
    std::string_view const body_font = HudFont(info, "contrailone");
    // The wrap width depends on the font. Leaving the text unwrapped without one does no harm, as
    // the call below then draws nothing.
    if (gfx::Fonts::loaded_count() > 0) {
        std::uint32_t const language = BoundDisplayLanguage().value_or(0);
        bool const japanese = ns_loc::is_language_japanese(language);
        auto const letters = LettersPerLine(
            body_font, {static_cast<std::int32_t>(screen.x), static_cast<std::int32_t>(screen.y)}, japanese,
            0.06f);
        // Lines are kept to 80 percent of the letters that fit across: 50 letters give lines of
        // 40.
        text = util::word_wrap_join_u32(text, static_cast<int>(std::lround(0.8f * letters[0])), japanese);
    }
    // body_font is already the language's choice, so the variant that takes the font as named is
    // used.
    AddHudTextInFont(info, frame, text, body_font, 3, 4, kTopLeft, {0.0f, 0.2f}, 0.06f, kItemColour, f);
}

// ---- information texts and milestones

void DrawTextNotice(SessionInfo const& info, FrameInfoMutator& frame, popup_notice_t const& n) {
    float const now = info.time_;
    float const f = Fade(n, now, 1.0f, 2.0f);
    if (f <= 0.0f)
        return;
    // Without taps this is the plain fade. From the first tap on it is 1 for as long as the notice
    // is drawn, which completes the fade in at once.
    float const g = std::min(1.0f, f + static_cast<float>(n.taps));
    // Runs 3 s ahead per tap. Lines appear at three a second, so one tap reveals nine more of
    // them.
    float const t = now - n.opened + kTextTapStep * static_cast<float>(n.taps);

    bool const information = n.kind == ns_popup::kInformation;
    float const title_size = information ? 0.06f : 0.084f;
    float const body_size = information ? 0.05f : 0.07f;
    // Read when the first text notice is drawn and kept for the process, like the two background
    // settings below.
    static V3 const info_colour = misc::live_file::get_vec3("ingame.infotext_text_color", {0.0f, 0.0f, 0.0f});
    V3 const colour = information ? info_colour : kCream;
    std::uint32_t const layer = information ? 3 : 1;
    std::string_view const title_font = HudFont(info, "lobster");
    std::string_view const body_font = HudFont(info, "contrailone");

    std::vector<std::u32string> lines;
    // Without a font there are no lines, so neither texts nor a box come out of the loops below.
    if (gfx::Fonts::loaded_count() > 0) {
        V2 const screen = HudScreen(info, frame);
        std::uint32_t const language = BoundDisplayLanguage().value_or(0);
        bool const japanese = ns_loc::is_language_japanese(language);
        auto const letters = LettersPerLine(
            body_font, {static_cast<std::int32_t>(screen.x), static_cast<std::int32_t>(screen.y)}, japanese,
            body_size);
        std::u32string const text = TextNoticeText(info, n.kind, n.text);
        // Wrapped for the body font. The first line is drawn as the title and the others as body.
        lines = util::word_wrap_u32(text, static_cast<int>(std::lround(0.8f * letters[0])), 1, japanese);
    }

    float width = 0.0f;
    // The widest line sets the block's width, each line measured in the font and size it is drawn
    // with.
    for (std::size_t i = 0; i < lines.size(); ++i)
        width = std::max(width, i == 0 ? TextWidth(info, frame, lines[i], title_font, title_size)
                                       : TextWidth(info, frame, lines[i], body_font, body_size));
    // The block is centred by its width while its lines share the left edge x. A short text starts
    // at 0.25, and one as wide as the screen starts at 0.
    width = std::clamp(width, 0.5f, 1.0f);
    float const x = 0.5f * (1.0f - width);

    float y = information ? 0.13f : 0.15f;
    static V2 const bkg_scale = misc::live_file::get_vec2("ingame.infotext_bkg_scale", {0.0f, 0.0f});
    static math::Vec4<float> const bkg_colour =
        misc::live_file::get_vec4("ingame.infotext_bkg_color", {0.0f, 0.0f, 0.0f, 0.0f});
    // The union of the lines' boxes, filled for information texts; it stays empty for the other
    // kinds, which get no background.
    std::optional<math::Rect<float>> box;
    V2 const screen = HudScreen(info, frame);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        bool const title = i == 0;
        // An information text closes up over its blank lines, since y does not advance here. The
        // other kinds keep the gap, because a blank line draws nothing but still moves y.
        if (information && !title && lines[i].empty())
            continue;
        float const fi = static_cast<float>(i);
        float const alpha = math::remap_clamped(3.0f * t, fi, fi + 1.0f, 0.0f, 1.0f) * g;
        std::size_t const before = frame.frame.layers_[layer].texts.size();
        AddHudTextInFont(info, frame, lines[i], title ? title_font : body_font, layer, 0, kTopLeft, {x, y},
                         title ? title_size : body_size, colour, alpha,
                         title ? math::Vec2<std::int32_t>{0, 3} : math::Vec2<std::int32_t>{});
        // The count shows whether a text was really added; otherwise back() would belong to an
        // earlier line or another text.
        if (information && frame.frame.layers_[layer].texts.size() > before) {
            math::Vec4<float> const b = frame.frame.layers_[layer].texts.back().bounds;
            // Pixel corners become a centre and half extents in fractions, so the scale widens the
            // box evenly around the line.
            float const cx = 0.5f * (b.x + b.z) / screen.x, cy = 0.5f * (b.y + b.w) / screen.y;
            float const hw = 0.5f * bkg_scale.x * (b.z - b.x) / screen.x;
            float const hh = 0.5f * bkg_scale.y * (b.w - b.y) / screen.y;
            math::Rect<float> const r{cx - hw, cy - hh, cx + hw, cy + hh};
            // The first line starts the box and each later one stretches it.
            box = box ? math::Rect<float>{std::min(box->x0, r.x0), std::min(box->y0, r.y0),
                                          std::max(box->x1, r.x1), std::max(box->y1, r.y1)}
                      : r;
        }
        // The title is followed by two body heights and a body line by 1.2, which sets the title
        // apart.
        y += (title ? body_size * 2.0f : body_size * 1.2f);
    }
    // Can be added only now, as its size depends on all the lines. It goes into layer 1, the
    // information texts into layer 3.
    if (box)
        AddTextureSpriteToLayer(frame.frame, "glyph_gradient_square_r", *box,
                                {bkg_colour.x, bkg_colour.y, bkg_colour.z, bkg_colour.w * g}, 1, 0.0f,
                                {0.0f, 0.0f, 1.0f, 1.0f});
    // The prompt is timed as one more line after the last: with six lines it fades in from 2 s to
    // 2.33 s.
    float const nl = static_cast<float>(lines.size());
    ns_game_texts::DrawTapToContinue(info, frame,
                                     math::remap_clamped(3.0f * t, nl, nl + 1.0f, 0.0f, 1.0f) * g);
}

}  // namespace

std::optional<popup_notice_t> NewestPopupNotice(EventHistory const& history) {
    GameEvent const* opened = history.Newest(PopupOpened);
    // A missing event and an event without the popup payload both end in no notice.
    auto const* popup = opened ? opened->PayloadIf<PopupOpened>() : nullptr;
    if (!popup)
        return std::nullopt;
    popup_notice_t n{.kind = popup->kind, .opened = opened->time, .text = popup->text};
    GameEvent const* closed = history.Newest(PopupClosed);
    // A close counts if it is later than this opening; an older one belongs to an earlier popup,
    // and this notice stays open.
    if (closed && closed->time > opened->time)
        n.closed = closed->time;
    // Counting starts at the opening time, so taps on earlier popups do not push this one ahead.
    n.taps = history.LowerBoundByTime(PopupStep, opened->time).size();
    return n;
}

char const* SkiPassTitleKey(std::uint64_t count) {
    switch (count) {
        case 1:
            return "New ski pass collected";
        case 2:
            return "Two ski passes collected";
        case 3:
            return "Three ski passes collected";
        // Takes 0 as well as 4 and more.
        default:
            return "New ski passes collected";
    }
}

char const* FoundItemDescriptionKey(std::string_view item) {
    struct entry_t {
        std::string_view id;
        char const* text;
    };
    static constexpr std::array<entry_t, 12> kDescriptions = {{
        {"backpack", "Use the backpack to change equipment and utilize items."},
        {"skis_dir", "Regular skis can only go forward"},
        {"telescope", "Use the telescope from the backpack to get a view from your location"},
        {"snowglobe", "The snowglobe magically erases all your ski marks"},
        {"zen", "Just ski without challenges or anything"},
        {"minimap", "The minimap is nessesary to find your way around the mountain"},
        {"flowometer", "The flowometer measures your flow while free-skiing"},
        {"replay_cam", "The replay camera gives you the ability to playback your challenges"},
        {"multiplayer", "Multiplayer"},
        {"skis_twintip", "Twintip skis has the ability land backwards"},
        {"snowboard_dir", "The carving board is the perfect powder companion"},
        {"snowboard_twintip", "The twin-tip snowboard is the ultimate trick board"},
    }};
    // An item missing from the table gives "Unknown", which DrawFoundItemNotice compares with to
    // skip the translation.
    for (entry_t const& e : kDescriptions)
        if (e.id == item)
            return e.text;
    return "Unknown";
}

std::u32string TextNoticeText(SessionInfo const& info, std::uint8_t kind, std::string_view payload) {
    std::u32string const mountain = CurrentMountainName(info);
    switch (kind) {
        case ns_popup::kInformation: {
            if (!info.scene_info_)
                return {};
            // The payload and the scene's texts write a line break as a marker word. The key is
            // turned into real breaks, and the loop accepts a match with either form of it.
            std::u32string key = ReplaceAll(util::to_u32string(payload), U"_linebreak_", U"\n");
            for (auto const& text : info.scene_info_->infotexts_) {
                if (util::to_u32string(text.id_) == key || text.id_ == payload)
                    return ReplaceAll(Translate(text.text_), U"_linebreak_", U"\n");
            }
            // An id the scene does not have gives an empty text.
            return {};
        }
        case ns_popup::kAllTopLevels:
            // The blank line after the heading matters: DrawTextNotice draws the first line as the
            // title, so the heading must stand on a line of its own. The cases below follow the
            // same pattern.
            return Translate("Congratulations!") + U"\n\n" +
                   FormatText(Translate("All Double Diamonds have been collected on {}!"), {mountain});
        case ns_popup::kOneSkiPassLeft:
            return Translate("Almost there...") + U"\n\n" +
                   FormatText(Translate("You have only one ski pass left to collect on {}. Now go get that "
                                        "last skipass..."),
                              {mountain});
        case ns_popup::kAllMedals:
            return Translate("Congratulations!") + U"\n\n" +
                   FormatText(
                       Translate(
                           "All gold challenges finished on {}. Amazing! The extreme Double Diamond times "
                           "have been unlocked!"),
                       {mountain});
        case ns_popup::kMountainUnlocked: {
            auto const& headers = info.GetAllSceneHeaders();
            std::uint64_t index = 0;
            // The payload is a scene index in decimal digits. At most six digits keep std::stoull
            // from throwing, since it is given neither an empty, a non-numeric nor an overflowing
            // string.
            if (payload.empty() || payload.size() > 6 ||
                !std::all_of(payload.begin(), payload.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return {};
            index = std::stoull(std::string(payload));
            // A well-formed number can still lie past the scene list, so it is checked before use.
            if (index >= headers.size())
                return {};
            SceneHeader const& h = headers[index];
            static constexpr std::array<std::pair<std::string_view, char const*>, 4> kDescriptions = {{
                {"waldtal",
                 "You can now visit Waldtal, somewhere deep in the Tyroler alps. Known for its foggy forests "
                 "and windy peaks."},
                {"elnakka",
                 "You can now visit Elnakka, an old farming village that quickly has developed into a modern "
                 "ski resort attracting wealthy tourists."},
                {"dalarna",
                 "You can now visit Dalarna. This characteristic region is situated somewhere in the heart "
                 "of Sweden."},
                {"rotkamm",
                 "You can now visit Rotkamm, an icy ski resort which demands expert skiing skills for full "
                 "enjoyment."},
            }};
            std::u32string text = FormatText(Translate("{} Unlocked!"), {h.displayname_u32_}) + U"\n\n";
            // A mountain outside the table gets the heading without a description.
            for (auto const& [id, description] : kDescriptions)
                if (h.firstname_ == id)
                    text += Translate(description);
            text += U"\n";
            // The piste map tip is added for the second scene in the list alone.
            if (index == 1)
                text += Translate("(Use the piste map in order to get there)");
            return text;
        }
        default:
            return {};
    }
}

std::optional<next_mountain_row_t> NextMountainRow(SessionInfo const& info, MinimapDatabase& loader) {
    auto const& headers = info.GetAllSceneHeaders();
    std::uint64_t const current = info.CurrentSceneIndex();
    // The last mountain has no next one.
    if (current + 1 >= headers.size())
        return std::nullopt;
    SceneHeader const& next = headers[current + 1];
    // Both asked for before either answer is looked at, so that the first call queues both loads.
    bool const next_known = loader.get_sceneinfo(next, ESceneBuildQuality::GQ3, EReadPolicy::NoWait) != nullptr;
    std::optional<unlock_requirements_t> const needs = get_unlock_requirements_original(info, next, loader, false);
    // The row needs the next mountain's scene info, a requirement that counts passes on the
    // current mountain, and 1 to 3 passes still to go. With 0 left there is nothing to announce,
    // and with 4 the row stays away. While the info is not available the result is empty, so a
    // later call can still succeed.
    if (!next_known || !needs || needs->previous_firstname_ != headers[current].firstname_ || needs->skipasses_left_ < 1 ||
        needs->skipasses_left_ > 3)
        return std::nullopt;
    return next_mountain_row_t{.missing = needs->skipasses_left_, .name = next.displayname_u32_};
}

void DrawHudNotices(SessionInfo const& info, FrameInfoMutator& frame,
                    std::optional<next_mountain_row_t> const& next_mountain) {
    std::optional<popup_notice_t> const n = NewestPopupNotice(info.event_history_);
    if (!n)
        return;
    switch (n->kind) {
        case ns_popup::kSkiPasses:
            // This notice has no fade out and goes as soon as the close event is there. The item
            // and text notices are still called after closing, because they fade out over 1 s and
            // 2 s.
            if (!n->closed)
                DrawSkiPassNotice(info, frame, *n, next_mountain);
            break;
        case ns_popup::kItemFound:
            DrawFoundItemNotice(info, frame, *n);
            break;
        case ns_popup::kInformation:
        case ns_popup::kMountainUnlocked:
        case ns_popup::kAllMedals:
        case ns_popup::kAllTopLevels:
        case ns_popup::kOneSkiPassLeft:
            DrawTextNotice(info, frame, *n);
            break;
        // Other popup kinds draw nothing here.
        default:
            break;
    }
}

}  // namespace game
