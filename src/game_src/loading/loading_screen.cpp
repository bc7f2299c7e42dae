/*
 * Draws the loading screen, the view of a later scene load and the failure screen straight to the
 * default framebuffer. DrawLoading runs once per frame: it requests the GL state, clears, then
 * draws the sprites, the player's name, the mountain names and the status line. Each part checks
 * for the fonts, programs and textures it needs, so the picture fills in as loading brings them.
 * DrawSprites has to come before DrawNames, which places its row by the logo edge and height left
 * in the members. The name layouts, the reveal count and the quad are kept between frames, while
 * the rest is laid out anew.
 */
#include "game_src/loading/loading_screen.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <sstream>

#include "game_src/events/event_history.h"
#include "game_src/loading/game_texture_loader.h"
#include "game_src/loading/load_textures.h"
#include "game_src/scene/scene_header.h"
#include "gfx_src/font.h"
#include "gfx_src/font_atlas.h"
#include "gfx_src/font_table.h"
#include "gfx_src/fonts.h"
#include "gfx_src/render_context.h"
#include "gfx_src/sprite_batch.h"
#include "gfx_src/text_draw.h"
#include "gfx_src/text_layout.h"
#include "gfx_src/texture_pool.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_screen.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/gl_shader_use.h"
#include "gl_src/gl_texture_holder.h"
#include "kestel_src/assets.h"
#include "kestel_src/input_state.h"
#include "misc_src/live_file.h"
#include "misc_src/png_io.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace game {
namespace {

using clock_t_ = std::chrono::steady_clock;

constexpr std::string_view kStatusFont = "oxygenmono";
constexpr std::string_view kNameFont = "staatliches";
constexpr std::string_view kTextProgram = "Text_Blit:GFX_QUALITY 3";
constexpr std::array<std::string_view, 3> kSpritePrograms = {"GlyphTextureAlpha_Instanced:GFX_QUALITY 3",
                                                             "GlyphTextureRed_Instanced:GFX_QUALITY 3",
                                                             "SimpleTexturePlaced_Instanced:GFX_QUALITY 3"};
// Mountain names take these in turn by their position in the scene list, so positions 0 and 4
// share a font. DrawNames waits until the four are loaded.
constexpr std::array<std::string_view, 4> kNameListFonts = {"lobster", "contrailone", "staatliches", "mplus"};
constexpr std::string_view kLogoTexture = "zuv_logotype_rgba";
constexpr std::string_view kLineTexture = "loadingline_rgba";
constexpr std::string_view kMakerLogoTexture = "brenholt_logo_small_rgb";
constexpr std::string_view kHiddenMountain = "agpat_island";
constexpr auto kRevealStep = std::chrono::milliseconds(250);

// Shared by the status line (entry 1), the stacked copies of the player's name and, modulo 5, the
// mountain names. The arithmetic on indexes below relies on there being five entries.
constexpr std::array<math::Vec3<float>, 5> kColours = {{
    {3.0f / 255.0f, 109.0f / 255.0f, 138.0f / 255.0f},
    {187.0f / 255.0f, 91.0f / 255.0f, 5.0f / 255.0f},
    {169.0f / 255.0f, 39.0f / 255.0f, 28.0f / 255.0f},
    {113.0f / 255.0f, 7.0f / 255.0f, 23.0f / 255.0f},
    {16.0f / 255.0f, 43.0f / 255.0f, 69.0f / 255.0f},
}};

// The status font and the text program, for a failure that came before the loading sequence made
// them. GL thread. Whatever does not load is logged and left out.
void LoadFailureTextGL() {
    // One try covers both loads, so a font that fails also skips the program. DrawFailure
    // therefore checks for both again before it draws.
    try {
        if (!gfx::Fonts::Has(kStatusFont)) {
            std::mutex asset_read_lock;
            gfx::Font font = gfx::LoadFontTable(kStatusFont, asset_read_lock);
            gfx::FontAtlas const atlas = gfx::DecodeFontAtlas(kStatusFont, asset_read_lock);
            // The table, the atlas and its upload have succeeded by the time Register is entered,
            // so a failure in one of them leaves no half-made font that Has would report as
            // present.
            gfx::Fonts::Register(std::move(font), gfx::UploadFontAtlasGL(atlas));
        }
        gl::GLShaderFetcher::EnsureCache();
        if (!gl::GLShaderFetcher::HasShader(kTextProgram))
            gl::GLShaderFetcher::load_GL(kTextProgram);
    } catch (std::exception const& e) {
        LOG_E << "The failure screen has no text:" << e.what();
    }
}

bool HasAll(auto const& programs) {
    return std::all_of(programs.begin(), programs.end(),
                       [](std::string_view p) { return gl::GLShaderFetcher::HasShader(p); });
}

// Draws one line and moves `position` down for the next, so successive calls stack: with height 13
// the lines start 15 pixels apart, with 25 they start 27 apart. Empty text moves it as well, which
// is how the blank entries of the failure message make gaps.
void DrawLine(std::string_view text, math::Vec2<float>& position, kestel::int2 size, math::Vec3<float> colour,
              float height) {
    gfx::TextDrawItem item;
    gfx::LayoutTextNarrow(item, text, kStatusFont, position, size.x, size.y, colour, height, 1.0f);
    gfx::DrawText(item, false, gfx::EShaderQuality::Low);
    position.y += height + 2.0f;
}

// 8-bit RGBA texels of a PNG. Files of 8 bits a sample take the 8-bit decoder (the logotype on the
// first loading frame took ~0.1 s through the float decoder); other depths are scaled from floats.
misc::rgba8_image_t DecodeRgba8(std::vector<unsigned char> bytes) {
    // The depth is read before the bytes are moved into either decoder; afterwards they are gone.
    if (ns_texture_pixels::PngBitDepth(bytes) == 8)
        return misc::load_png_rgba8_or_throw(std::move(bytes));
    math::marray<math::Vec4<float>> const pixels = misc::load_png_rgba_f(std::move(bytes));
    misc::rgba8_image_t image{.width = pixels.size().width, .height = pixels.size().height, .texels = {}};
    image.texels.reserve(pixels.data().size() * 4);
    // Clamping keeps out-of-range samples from wrapping in the cast, and adding 0.5 before
    // truncation rounds to the nearest step: 0.5 becomes 128 and 1.0 becomes 255.
    for (math::Vec4<float> const& p : pixels.data())
        for (float c : {p.x, p.y, p.z, p.w})
            image.texels.push_back(static_cast<unsigned char>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f));
    return image;
}

// The texture of `name` in the pool, loaded from "<name>.png" of the assets when missing; false when
// neither has it. A file that does not decode is logged and counts as missing.
bool EnsureTexture(gfx::TexturePool& pool, std::string_view name) {
    // The usual way out once a texture is in, which makes it cheap to call this every frame.
    if (gfx::TexturePool::Contains(pool.names(), name))
        return true;
    // Decoded ahead as a game texture, it is uploaded as its own step would upload it.
    try {
        if (std::optional<texture_pixels_t> const pixels = ns_loaders::TakeTextureDecodedAhead(name)) {
            gl::GLTextureHolder texture = UploadTexturePixelsGL(*pixels, name);
            gfx::TexturePool::InsertOrAssign(pool, name, texture);
            return true;
        }
    } catch (std::exception const& e) {
        // No return here: a decode that failed ahead still gets a second chance from the asset
        // file below.
        LOG_W << "Texture" << name << "decoded ahead not usable:" << e.what();
    }
    // A file that is absent is an ordinary answer and is not logged; the caller does without the
    // texture, and for the logo draws text instead.
    auto bytes = kestel::assets::load_raw_found(std::string(name) + ".png");
    if (!bytes)
        return false;
    try {
        misc::rgba8_image_t const image = DecodeRgba8(std::move(*bytes));
        gl::GLTextureHolder texture;
        texture.upload_impl(1, {image.width, image.height},
                            GL_UNSIGNED_BYTE, image.texels.data(), GL_RGBA, GL_RGBA8, GL_TEXTURE_2D, name);
        // Inserted after decoding and upload, so a throw from either leaves the pool without the
        // name and the answer is false.
        gfx::TexturePool::InsertOrAssign(pool, name, texture);
        return true;
    } catch (std::exception const& e) {
        LOG_E << "Texture" << name << "not loaded:" << e.what();
        return false;
    }
}

// Both screens draw over the whole drawable with straight-alpha blending. GL thread.
void RequestScreenState(gl::GLGlobalState& gls, kestel::int2 size) {
    gls.requested().viewport_x = 0;
    gls.requested().viewport_y = 0;
    gls.requested().viewport_width = size.x;
    gls.requested().viewport_height = size.y;
    // Every channel: an empty mask would write none, and the sprites put back what they found.
    gls.requested().mask = "rgba";
    gls.requested().blend_src = GL_SRC_ALPHA;
    gls.requested().blend_dst = GL_ONE_MINUS_SRC_ALPHA;
    // Marked after the fields are written. A caller that changes further fields marks again, as
    // DrawPostProcessedView does.
    gls.mark_out_of_sync();
}

}  // namespace

// The floor applies before anything uses the value: an expectation of 500 ms is stored as 2000,
// which fills the line after 1000 ms. Elapsed time counts from construction, not from the first
// frame drawn.
LoadingScreen::LoadingScreen(float expected_ms)
    : expected_ms_(std::max(expected_ms, 2000.0f)), start_(std::chrono::steady_clock::now()) {}

// Defaulted here because the header only forward-declares gfx::TextDrawItem, and destroying the
// vector of them needs the complete type.
LoadingScreen::~LoadingScreen() = default;

float LoadingScreen::Progress(std::int64_t elapsed_ms, float expected_ms) {
    // With 8000 ms expected the line is full after 4000 ms, so 1000 ms give 0.25. With 1500 ms the
    // half would be 750, and the one-second floor applies instead. A negative elapsed time is
    // clamped to 0.
    float const full_after = std::max(1000.0f, expected_ms * 0.5f);
    return std::clamp(static_cast<float>(elapsed_ms) / full_after, 0.0f, 1.0f);
}

bool LoadingScreen::UsesFullScreen(EventHistory const& history) {
    // A raised ShowLoadingScreen counts both when it is already in the history and while it is
    // still incoming, so the frame that raises it need not wait for the event to be filed.
    return history.Newest(EEvent::ShowLoadingScreen) != nullptr ||
           history.IncomingHas(EEvent::ShowLoadingScreen) ||
           history.Newest(EEvent::LoadSceneFinished) == nullptr;
}

std::string_view LoadingScreen::Spinner(std::int64_t whole_seconds) {
    // Built once and kept, which is what lets the function return a view instead of a string.
    static std::array<std::string, 16> const spinners = [] {
        std::array<std::string, 16> s;
        for (std::size_t i = 0; i < s.size(); ++i) {
            std::string line(16, ' ');
            // Entry 1 starts the run of three dots at position 0; each entry moves it one place.
            for (std::size_t d = 0; d < 3; ++d)
                line[(i + 15 + d) % 16] = '.';
            // Adding 15 modulo 16 starts the run one place before i, and the run wraps at the
            // ends: entry 0 has its dots at 15, 0 and 1.
            s[i] = line;
        }
        return s;
    }();
    // The remainder of a negative number is negative in C++, so 16 is added before the second
    // modulo: -1 picks entry 15.
    return spinners[static_cast<std::size_t>(((whole_seconds % 16) + 16) % 16)];
}

std::vector<std::string> LoadingScreen::FailureErrorLines(std::vector<std::string> const& errors) {
    std::vector<std::string> lines;
    for (std::string const& message : errors) {
        std::istringstream split(message);
        // Blank lines inside a message are kept, an empty message adds nothing, and a closing
        // newline adds no extra line. The moved-from string can be reused because getline clears
        // it first.
        for (std::string line; std::getline(split, line);)
            lines.push_back(std::move(line));
    }
    // Stable, so both groups keep their order: "a", "errtask:x", "b", "errtask:y" becomes
    // "errtask:x", "errtask:y", "a", "b". The prefix counts only at the very start of a line.
    std::stable_partition(lines.begin(), lines.end(),
                          [](std::string const& line) { return line.starts_with("errtask:"); });
    return lines;
}

int LoadingScreen::FailureTextHeight(std::exception_ptr const& stored) {
    // Has to come first, since rethrowing a null exception_ptr is undefined.
    if (!stored)
        return 13;
    try {
        // An exception_ptr does not reveal its type, so it is thrown again and sorted by the
        // handlers. Types derived from obb_exception also land in the first one. DrawFailure reads
        // the result as the kind of failure too, not just as a size.
        std::rethrow_exception(stored);
    } catch (util::obb_exception const&) {
        return 25;
    } catch (...) {
        return 13;
    }
}

float LoadingScreen::LogoWidthFraction(kestel::int2 size) {
    // The lower bound of 1 avoids a division by zero for a drawable without height. 1920 by 1080
    // gives 1.78 and so 0.7, while 4 by 3 gives 1.33 and so 0.94.
    float const aspect = static_cast<float>(size.x) / static_cast<float>(std::max(size.y, 1));
    return aspect < 1.55f ? 0.94f : 0.7f;
}

math::Vec4<float> LoadingScreen::NameColour(std::size_t index, bool revealed) {
    math::Vec3<float> const c = kColours[index % kColours.size()];
    math::Vec3<float> const mixed{c.x * 0.25f + 0.75f, c.y * 0.25f + 0.75f, c.z * 0.25f + 0.75f};
    if (revealed)
        return {mixed.x, mixed.y, mixed.z, 0.6f};
    // The unrevealed grey is the mean of the mixed colour, darkened by a fifth. Index 1 mixes to
    // about (0.93, 0.84, 0.75), whose mean of 0.84 becomes 0.67.
    float const grey = (mixed.x + mixed.y + mixed.z) / 3.0f * 0.8f;
    return {grey, grey, grey, 0.3f};
}

std::vector<std::string> LoadingScreen::DebugLines(std::map<std::string, std::string> const& info,
                                                   std::array<kestel::einput_phase, 256> const* keys) {
    std::vector<std::string> lines;
    for (auto const& [key, value] : info)
        lines.push_back(key + "-" + value);
    lines.push_back("IS LAPTOP: false");
    // Without key states each code reads as none, so the arrow line says false and no key lines
    // follow.
    auto const phase = [&](std::size_t code) { return keys ? (*keys)[code] : kestel::einput_phase::none; };
    constexpr std::array<std::size_t, 4> kArrowKeys = {7, 8, 9, 10};
    // Only the held phase counts: in the frame where an arrow key has just begun, this line still
    // says false while the key's own line below says "down".
    bool const arrow = std::any_of(kArrowKeys.begin(), kArrowKeys.end(),
                                   [&](std::size_t code) { return phase(code) == kestel::einput_phase::held; });
    lines.push_back(std::string("ARROWKEY PRESSED: ") + (arrow ? "true" : "false"));
    for (std::size_t code = 0; code < 256; ++code) {
        auto const p = phase(code);
        if (p == kestel::einput_phase::none)
            continue;
        // Stays for a phase outside the four cases, so an added enum value still gets its line.
        std::string_view name = "UnknownEnum";
        switch (p) {
        case kestel::einput_phase::began: name = "down"; break;
        case kestel::einput_phase::held: name = "pressed"; break;
        case kestel::einput_phase::ended: name = "up"; break;
        case kestel::einput_phase::began_ended: name = "down_up"; break;
        default: break;
        }
        lines.push_back("KEY PRESSED " + std::to_string(code) + " - " + std::string(name));
    }
    return lines;
}

// The first call only starts the clock and reveals nothing. A call adds at most one name, and the
// clock restarts at `now`, so a long frame is not made up for: calls at 0, 250, 260 and 900 ms
// return 0, 0, 1 and 2. The count may run past the number of names, since DrawNames just compares
// against it.
std::uint64_t LoadingScreen::AdvanceReveal(clock_t_::time_point now) {
    if (!reveal_clock_)
        reveal_clock_ = now;
    else if (now - *reveal_clock_ > kRevealStep) {
        ++revealed_;
        reveal_clock_ = now;
    }
    return revealed_;
}

// Sprite rectangles are fractions of the screen, while the text calls take pixels; the factors of
// w and h convert between the two.
void LoadingScreen::DrawSprites(kestel::int2 size, loading_view_t const& view, float progress) {
    float const w = static_cast<float>(size.x);
    float const h = static_cast<float>(std::max(size.y, 1));
    float const logo_width = LogoWidthFraction(size);
    // Read at the first call and then kept for the run, as the variable is static.
    static math::Vec2<float> const centre =
        misc::live_file::get_vec2("gamemenu.splash.logo.center_xy", {0.5f, 0.3f});
    std::vector<gfx::SpriteItem> sprites;
    bool const logo_texture = view.textures && EnsureTexture(*view.textures, kLogoTexture);
    if (logo_texture) {
        auto const& pool = *view.textures;
        // `found` can go unread, since EnsureTexture has just confirmed the name. The index is
        // valid for both names() and textures(), which run in parallel.
        auto const [index, found] = gl::BinarySearchByName(pool.names(), kLogoTexture);
        auto const& t = pool.textures()[index];
        float const ratio = t.width > 0 ? static_cast<float>(t.height) / static_cast<float>(t.width) : 0.25f;
        // The factor w / h turns a fraction of the width into one of the height. On 1920 by 1080,
        // a width of 0.7 and a ratio of 0.25 give a height of 0.311.
        logo_height_ = logo_width * ratio * w / h;
        sprites.push_back({.texture = kLogoTexture,
                           .source = {0, 0, 1, 1},
                           .destination = {centre.x - logo_width / 2, centre.y - logo_height_ / 2,
                                           centre.x + logo_width / 2, centre.y + logo_height_ / 2}});
    } else {
        // The game's name in its display font, as wide as the logo would be.
        gfx::TextDrawItem probe;
        // Measures the name at height 100 and scales from there: a probe 400 pixels wide on a 1920
        // pixel screen with fraction 0.7 gives a text height of 336. The lower bound of 1 keeps an
        // empty probe from dividing by zero.
        gfx::LayoutTextNarrow(probe, "ZUVELLA", kNameFont, {0, 0}, size.x, size.y, {1, 1, 1}, 100.0f, 1.0f);
        float const probe_width = std::max(probe.bounds.z - probe.bounds.x, 1.0f);
        float const text_height = 100.0f * logo_width * w / probe_width;
        gfx::TextDrawItem logo;
        std::u32string const name = U"ZUVELLA";
        gfx::LayoutText(logo, name.data(), name.size(), kNameFont, {centre.x * w, centre.y * h}, size.x, size.y,
                        {1.0f, 1.0f, 1.0f}, text_height, 1.0f,
                        gfx::TextPlacement(gfx::ETextOffsetSource::TopLeft, gfx::ETextCenterMode::Both));
        gfx::DrawText(logo, false, gfx::EShaderQuality::Low);
        logo_height_ = (logo.bounds.w - logo.bounds.y) / h;
    }
    // DrawNames hangs its row from these two members. It requires the same sprite programs as the
    // call to this method, so they are set by the time it makes its layout.
    logo_bottom_ = centre.y + logo_height_ / 2;
    if (view.textures && EnsureTexture(*view.textures, kLineTexture))
        sprites.push_back({.texture = kLineTexture, .source = {0, 0, 1, 1}, .destination = {0, 0.7f, progress, 0.76f}});
    // Looked up but not loaded here, unlike the other two textures: this logo appears once
    // something else has put it into the pool.
    if (view.textures && gfx::TexturePool::Contains(view.textures->names(), kMakerLogoTexture)) {
        auto const [index, found] = gl::BinarySearchByName(view.textures->names(), kMakerLogoTexture);
        auto const& t = view.textures->textures()[index];
        float const width = 0.0855f;
        // The width equals the distance between the fixed left and right edges below. A square
        // texture on 1920 by 1080 gets height 0.152 and its bottom at 0.957, a quarter of its
        // height plus five pixels above the screen's edge.
        float const height = t.width > 0 ? width * static_cast<float>(t.height) / static_cast<float>(t.width) * w / h : 0.0f;
        float const bottom = 1.0f - 0.25f * height - 5.0f / h;
        sprites.push_back({.texture = kMakerLogoTexture,
                           .source = {0, 0, 1, 1},
                           .destination = {0.45725f, bottom - height, 0.54275f, bottom},
                           .color = {1, 1, 1, 0.5f}});
    }
    // The text form of the logo has already been drawn at this point, so leaving here drops no
    // part of the picture.
    if (sprites.empty() || !view.textures)
        return;
    // Made in the first frame that has sprites, then reused.
    if (quad_.vertex_count() == 0) {
        std::vector<math::Vec2<float>> const corners = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        quad_ = gl::GLVBOHolder(gl::VertexData{.vertex_count = 4, .streams = {{corners.data(), 8, 2, GL_FLOAT, 4}}});
        quad_.flush_raw_dataGL_();
    }
    gfx::SpriteBatch batch;
    gfx::SpriteBatch spare;
    gfx::SpriteBatch::Build(batch, sprites, spare);
    gfx::SpriteBatch::Draw({w, h}, quad_, *view.textures, gfx::ESpriteKind::Rgba, batch, gfx::EShaderQuality::Low);
}

void LoadingScreen::DrawNames(kestel::int2 size, loading_view_t const& view, clock_t_::time_point now) {
    // The names are laid out a single time, so this waits until every font they use is there.
    // Returning before AdvanceReveal also keeps the reveal clock from starting while nothing can
    // be shown.
    if (!view.scene_headers || view.scene_headers->empty() || !HasAll(kSpritePrograms) ||
        !std::all_of(kNameListFonts.begin(), kNameListFonts.end(), [](std::string_view f) { return gfx::Fonts::Has(f); }))
        return;
    std::uint64_t const revealed = AdvanceReveal(now);
    float const w = static_cast<float>(size.x);
    float const h = static_cast<float>(std::max(size.y, 1));
    if (names_.empty()) {
        float const top = logo_bottom_ - 0.29f * logo_height_;
        // Places the row 70 % of the way from `top` to the progress line at 0.7, less half the
        // text height of 0.031. A logo bottom of 0.456 and height of 0.311 give a top of 0.365 and
        // a row at 0.584.
        float const line_y = (top + 0.7f * (0.7f - top) - 0.0155f) * h;
        float const gap = 0.005f * w;
        auto const& headers = *view.scene_headers;
        float x = 0.0f;
        for (std::size_t i = 0; i < headers.size(); ++i) {
            // The skipped scene still uses up its position, so the fonts and colours of the names
            // after it stay tied to the scene list. That is why name_index_ is kept beside names_.
            if (headers[i].firstname_ == kHiddenMountain)
                continue;
            gfx::TextDrawItem item;
            std::u32string const& name = headers[i].displayname_u32_;
            gfx::LayoutText(item, name.data(), name.size(), kNameListFonts[i % kNameListFonts.size()], {x, line_y},
                            size.x, size.y, {1, 1, 1}, 0.031f * h, 1.0f,
                            gfx::TextPlacement(gfx::ETextOffsetSource::TopLeft, gfx::ETextCenterMode::Vertical));
            x = item.bounds.z + gap;
            names_.push_back(std::move(item));
            name_index_.push_back(i);
        }
        // The row was laid out from x = 0 and is now centred; the gap after the last name is not
        // part of its width. A row of 1200 pixels on a 1920 pixel screen moves by 360, and one
        // wider than the screen gets a negative shift and overhangs both sides equally.
        float const shift = (w - (x - gap)) * 0.5f;
        for (gfx::TextDrawItem& item : names_) {
            for (auto& r : item.screen_rects)
                r.x += shift;
            item.bounds.x += shift;
            item.bounds.z += shift;
        }
    }
    for (std::size_t n = 0; n < names_.size(); ++n) {
        // The reveal follows the drawn order `n`, the colour the position in the scene list. Only
        // colour and opacity change from frame to frame.
        math::Vec4<float> const c = NameColour(name_index_[n], n < revealed);
        names_[n].colour = {c.x, c.y, c.z};
        names_[n].alpha = c.w;
        gfx::DrawText(names_[n], false, gfx::EShaderQuality::Low);
    }
}

bool LoadingScreen::DrawPostProcessedView(kestel::int2 size, gl::GLTextureHolder const& screen,
                                          gl::GLVBOHolder const& quad, float seconds) {
    static constexpr char const* kProgram = "PostProcess_NiceLoading:GFX_QUALITY 3";
    // The product is taken in 64 bits so that large dimensions cannot overflow an int.
    if (!screen.texture || static_cast<std::int64_t>(screen.width) * screen.height == 0 ||
        !gl::GLShaderFetcher::HasShader(kProgram))
        return false;
    auto& gls = gl::GLGlobalState::instance();
    RequestScreenState(gls, size);
    gl::RenderState& r = gls.requested();
    // The picture replaces what is on the screen instead of blending with it, which is why the
    // screen is bound below without a clear.
    r.blend = false;
    r.cull = false;
    r.depth_test = false;
    gls.mark_out_of_sync();
    gl::BindScreen();
    gl::ShaderUse use = gl::GLShaderFetcher::UseShader(kProgram);
    use.SetFloat("uTime", seconds);
    use.SetSampler("uTexture", screen);
    use.EnableAttribute("aVertex", quad, 0);
    use.DisableUnusedAttributes();
    use.DrawFan();
    return true;
}

void LoadingScreen::DrawLoading(kestel::int2 size, loading_view_t const& view, clock_t_::time_point now) {
    auto& gls = gl::GLGlobalState::instance();
    // Comes before the clear because GL applies the colour mask to clears as well.
    RequestScreenState(gls, size);
    // Nothing at all before the fonts: the screen stays as the platform presented it.
    if (gfx::Fonts::loaded_count() == 0 || !gfx::Fonts::Has(kNameFont))
        return;
    gls.set_clear_colour({0.0f, 0.0f, 0.0f, 0.0f});
    gl::BindScreenAndClear();
    auto const elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
    float const progress = Progress(elapsed, expected_ms_);
    float const w = static_cast<float>(size.x);
    float const h = static_cast<float>(std::max(size.y, 1));
    bool const text = gl::GLShaderFetcher::HasShader(kTextProgram);
    if (HasAll(kSpritePrograms))
        DrawSprites(size, view, progress);
    if (!view.player_name.empty() && text) {
        constexpr std::array<float, 5> kLift = {12, 10, 8, 6, 4};
        constexpr std::array<std::size_t, 5> kColour = {5, 4, 3, 2, 1};
        // Five copies are drawn over each other, each two pixels higher than the one before, with
        // colours 0, 4, 3, 2 and 1 (5 wraps to 0). The last one ends on top. The x position
        // follows the end of the progress line: at progress 0.5 on 1920 pixels it is 998.
        for (std::size_t i = 0; i < kLift.size(); ++i) {
            gfx::TextDrawItem item;
            gfx::LayoutTextNarrow(item, view.player_name, kNameFont, {(progress + 0.02f) * w, 0.715f * h + kLift[i]},
                                  size.x, size.y, kColours[kColour[i] % kColours.size()], 0.048f * h, 1.0f);
            gfx::DrawText(item, false, gfx::EShaderQuality::Low);
        }
    }
    DrawNames(size, view, now);
    if (text && gfx::Fonts::Has(kStatusFont)) {
        // Taken from the clock's own epoch and not from the start of loading, as the spinner just
        // needs a number that grows by one each second.
        auto const seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
        // The top margin comes mostly from the width: 1920 by 1080 gives 48 + 5.4 pixels, and x is
        // 105.6.
        math::Vec2<float> position{0.055f * w, (0.025f * w / h + 0.005f) * h};
        DrawLine(view.status + " " + std::string(Spinner(seconds)), position, size, kColours[1], 0.03f * h);
    }
}

void LoadingScreen::DrawFailure(kestel::int2 size, failure_view_t const& view) {
    if (!failure_text_tried_) {
        // Set before the attempt, so that a load that fails is not repeated every frame.
        failure_text_tried_ = true;
        LoadFailureTextGL();
    }
    // Leaves before any state is requested or the screen is cleared, so without text the previous
    // picture stays.
    if (!gfx::Fonts::Has(kStatusFont) || !gl::GLShaderFetcher::HasShader(kTextProgram))
        return;
    int const text_height = FailureTextHeight(view.stored);
    auto& gls = gl::GLGlobalState::instance();
    RequestScreenState(gls, size);
    gls.set_clear_colour({0.0f, 0.0f, 0.2f, 1.0f});
    gl::BindScreenAndClear();
    auto const height = static_cast<float>(text_height);
    // The debug column starts at 70 % of the width, pixel 1344 of 1920, half a line below the top.
    math::Vec2<float> position{static_cast<float>(size.x * 7 / 10), height * 0.5f};
    for (std::string const& line : DebugLines(view.info, view.keys))
        DrawLine(line, position, size, {0.33f, 0.33f, 0.33f}, height);
    // DrawLine has moved the position down the debug column, so it is set afresh for the left one.
    position = {height * 0.5f, height * 0.5f};
    math::Vec3<float> const white{1.0f, 1.0f, 1.0f};
    std::vector<std::string_view> const resource = {"Zuvella resource loading failure",
                                                    "",
                                                    "In order to resolve this:",
                                                    "- Restart your phone and try again",
                                                    "- Free up phone space.",
                                                    "- Uninstall and reinstall the game.",
                                                    "",
                                                    "Sorry for the inconvenience",
                                                    "/Brenholt AB",
                                                    "",
                                                    ""};
    std::vector<std::string_view> const plain = {"Zuvella Loading failure",
                                                 "Try to restart your phone and relaunch the game.", ""};
    // The height doubles as the kind of failure here: 25 stands for an obb_exception. Changing
    // that number in FailureTextHeight means changing it here too.
    for (std::string_view line : text_height == 25 ? resource : plain)
        DrawLine(line, position, size, white, height);
    // Continues where the message ended; the blank entries closing both messages leave the gap
    // between them.
    for (std::string const& line : FailureErrorLines(view.errors))
        DrawLine(line, position, size, white, height);
}

}  // namespace game
