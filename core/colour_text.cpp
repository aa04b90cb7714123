#include "core/colour_text.h"

#include <cstdint>
#include <optional>

namespace {

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<std::uint32_t> Hex(std::string_view digits, std::size_t most) {
    if (digits.empty() || digits.size() > most) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0) {
            return std::nullopt;
        }
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return value;
}

std::optional<Bgr555> ParseItem(std::string_view item) {
    if (item.front() == '#') {
        const auto rgb = item.size() == 7 ? Hex(item.substr(1), 6) : std::nullopt;
        if (!rgb) {
            return std::nullopt;
        }
        return MakeBgr555(static_cast<std::uint8_t>((*rgb >> 16 & 0xFF) >> 3),
                          static_cast<std::uint8_t>((*rgb >> 8 & 0xFF) >> 3),
                          static_cast<std::uint8_t>((*rgb & 0xFF) >> 3), false);
    }
    if (item.front() == '$') {
        item.remove_prefix(1);
    } else if (item.size() > 2 && item[0] == '0' && (item[1] == 'x' || item[1] == 'X')) {
        item.remove_prefix(2);
    }
    const auto word = Hex(item, 4);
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
        const auto colour = ParseItem(item);
        if (!colour) {
            colours.clear();
            badItem = std::string(item);
            return false;
        }
        colours.push_back(*colour);
        i = end;
    }
    return true;
}

std::string FormatColourWord(Bgr555 word) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(4, '0');
    for (int k = 0; k < 4; ++k) {
        text[static_cast<std::size_t>(k)] = kDigits[(word >> (12 - 4 * k)) & 0xF];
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
