/*
 * Turns raw scene names into headers with a lookup name, a display name and a hash, and builds the
 * list of scenes that can be offered. The list starts from the built-in names, adds those of a
 * generated text file, and passes them through lower-casing, duplicate removal, a name check and a
 * test for scene files. Only names that get through all of these become headers.
 */
#include "game_src/scene/scene_header.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_set>

#include "kestel_src/assets.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace game {
namespace {

constexpr std::string_view kWhiteSpace = " \a\b\f\n\r\t\v";

std::string trim(std::string_view text) {
    std::size_t const first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    std::size_t const last = text.find_last_not_of(kWhiteSpace);
    return std::string(text.substr(first, last - first + 1));
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char const* kBuiltInNames[] = {
    "hirschalm",    "waldtal",   "elnakka",        "dalarna",        "rotkamm",      "saint_luvette",
    "passo_grolla", "ben_ailig", "mount_fairview", "pinecone_peaks", "agpat_island",
};

}  // namespace

SceneHeader::SceneHeader(std::string_view name) {
    // Trimmed before spaces turn into underscores, so outer blanks leave no trace: " Ben Ailig "
    // becomes "ben_ailig", and its display name "Ben Ailig".
    firstname_ = trim(name);
    for (char& c : firstname_)
        c = c == ' ' ? '_' : lower(c);

    std::string display(name);
    std::replace(display.begin(), display.end(), '_', ' ');
    if (!display.empty())
        display[0] = upper(display[0]);
    for (std::size_t i = 1; i < display.size(); ++i) {
        if (display[i - 1] == ' ')
            display[i] = upper(display[i]);
    }
    displayname_ = trim(display);
    displayname_u32_.assign(displayname_.begin(), displayname_.end());
    // Rewrites each element from its byte as unsigned; where char is signed, the assign above
    // turns bytes from 0x80 up into huge values.
    for (std::size_t i = 0; i < displayname_.size(); ++i)
        displayname_u32_[i] = static_cast<unsigned char>(displayname_[i]);
    valid_ = true;

    std::uint64_t const h1 = std::hash<std::string>{}(firstname_);
    std::uint64_t const h2 = std::hash<std::string>{}(displayname_);
    // The shifts of h1 keep equal strings from cancelling out: the name "7" has the same first and
    // display name, and a plain xor would give 0.
    hash_ = h1 ^ (h2 + 0x9e3779b9ull + (h1 << 6) + (h1 >> 2));
}

bool IsBuiltInSceneName(std::string_view firstname) {
    return std::find(std::begin(kBuiltInNames), std::end(kBuiltInNames), firstname) != std::end(kBuiltInNames);
}

bool IsSceneNameSafe(std::string_view name) {
    // The name becomes both a folder and part of a file name in IsSceneMissing, so separators and
    // ".." would change which folder the path leads to.
    return !name.empty() && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos;
}

bool IsSceneMissing(std::string_view quality_infix, std::string const& name) {
    // Either file is enough. For "waldtal" and "gq3" they are Scenes/waldtal/waldtal.scene.json
    // and Scenes/waldtal/gen_waldtal.scene.gq3.pbin.
    std::string const folder = "Scenes/" + name + "/";
    return !kestel::assets::is_vpath_in_assets(folder + name + ".scene.json") &&
           !kestel::assets::is_vpath_in_assets(folder + "gen_." + name + ".scene." +
                                               std::string(quality_infix) + ".pbin");
}

std::vector<SceneHeader> FindAllSceneHeaders() {
    return BuildSceneList(kestel::assets::load_text("gen_generated_scenenames.txt"),
                          [](std::string const& name) { return IsSceneMissing("gq3", name); });
}

std::vector<SceneHeader> BuildSceneList(std::optional<std::string> const& scene_names_str,
                                        std::function<bool(std::string const& name)> const& is_missing) {
    std::vector<std::string> names(std::begin(kBuiltInNames), std::end(kBuiltInNames));
    KESTEL_ASSERT(scene_names_str);
    std::size_t start = 0;
    std::string_view const text = *scene_names_str;
    // Runs one step past the last character so that a final line without a newline still counts.
    // In "\r\n" the piece between the two characters is empty and is skipped.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            if (i > start)
                names.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }

    std::vector<std::string> kept;
    std::unordered_set<std::string> seen;
    for (std::string name : names) {
        for (char& c : name)
            c = lower(c);
        // Built-in names come first and keep their place; "Waldtal" in the text is lower-cased
        // above and dropped here as a repeat.
        if (!seen.insert(name).second)
            continue;
        if (!IsSceneNameSafe(name)) {
            LOG_W << "Scene name refused:" << name;
            continue;
        }
        kept.push_back(std::move(name));
    }

    std::vector<SceneHeader> headers;
    for (std::string const& name : kept) {
        // Built-in names are tested as well, so one whose files are absent is left out.
        if (!is_missing(name))
            headers.emplace_back(name);
    }
    return headers;
}

}  // namespace game
