#pragma once
// One line of a mountain description, read left to right: numbers, points, words, sub-type names and
// the rest of the line. Every failure names the file and the line it came from.

#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "game_src/scene/entity_subtypes.h"
#include "math_src/vec.h"

namespace mountain {

class line_reader {
public:
    line_reader(std::string const& line, std::string const& where) : in_(line), where_(where) {}

    float number() {
        float v = 0.0f;
        if (!(in_ >> v))
            fail("a number is missing");
        return v;
    }
    math::Vec2<float> point() {
        float const x = number();
        return {x, number()};
    }
    std::string word() {
        std::string w;
        if (!(in_ >> w))
            fail("a name is missing");
        return w;
    }
    // The rest of the line without its leading blanks; empty when nothing is left.
    std::string rest() {
        std::string r;
        std::getline(in_, r);
        std::size_t const first = r.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : r.substr(first);
    }
    // The rest of the line as a name, which must not be empty.
    std::string name() {
        std::string r = rest();
        if (r.empty())
            fail("a name is missing");
        return r;
    }
    // A sub-type name of the given base type.
    std::string subtype(game::EGameItemBaseType base, char const* what) {
        std::string const name = word();
        std::optional<game::EGameItemSub> const sub = game::FindEntityTypeByName(name);
        if (!sub || game::GetBaseTypeOfEntityType(*sub) != base)
            fail(name + " is not a " + what + " sub-type");
        return name;
    }
    [[noreturn]] void fail(std::string const& what) const { throw std::runtime_error(where_ + ": " + what); }

private:
    std::istringstream in_;
    std::string where_;
};

}  // namespace mountain
