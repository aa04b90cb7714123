#include "core/colour_text.h"

#include "core/hex_text.h"

#include <cstddef>
#include <optional>

namespace {

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r';
}

std::optional<Bgr555> ParseItem(std::string_view item) {
    if (item.size() == 7 && item[0] == '#') {
        const auto rgb = ParseHexDigits(item.substr(1), 6);
        if (!rgb) {
            return std::nullopt;
        }
        return MakeBgr555(static_cast<std::uint8_t>((*rgb >> 16) >> 3),
                          static_cast<std::uint8_t>(((*rgb >> 8) & 0xFF) >> 3),
                          static_cast<std::uint8_t>((*rgb & 0xFF) >> 3), false);
    }
    const auto word = ParseHexDigits(WithoutHexPrefix(item), 4);
    if (!word) {
        return std::nullopt;
    }
    return static_cast<Bgr555>(*word);
}

} // namespace

bool ParseColourList(std::string_view text, std::vector<Bgr555>& colours, std::string& badItem) {
    colours.clear();
    badItem.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsSeparator(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !IsSeparator(text[end])) {
            ++end;
        }
        const std::string_view item = text.substr(i, end - i);
        const auto word = ParseItem(item);
        if (!word) {
            colours.clear();
            badItem = std::string(item);
            return false;
        }
        colours.push_back(*word);
        i = end;
    }
    return true;
}

std::string FormatColourWord(Bgr555 word) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(4, '0');
    for (int d = 0; d < 4; ++d) {
        text[static_cast<std::size_t>(d)] = kDigits[(word >> (12 - 4 * d)) & 0xF];
    }
    return text;
}

std::string FormatColourList(const std::vector<Bgr555>& words) {
    std::string text;
    for (Bgr555 w : words) {
        if (!text.empty()) {
            text += ' ';
        }
        text += FormatColourWord(w);
    }
    return text;
}
