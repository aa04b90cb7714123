#include "core/colour_text.h"

#include <cstddef>
#include <optional>

namespace {

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r';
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

// All of digits as one hexadecimal number, when it has between 1 and maxDigits digits.
std::optional<unsigned> HexValue(std::string_view digits, std::size_t maxDigits) {
    if (digits.empty() || digits.size() > maxDigits) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<unsigned>(d);
    }
    return value;
}

std::optional<Bgr555> ParseItem(std::string_view item) {
    if (item.size() == 7 && item[0] == '#') {
        const auto rgb = HexValue(item.substr(1), 6);
        if (!rgb) {
            return std::nullopt;
        }
        return MakeBgr555(static_cast<std::uint8_t>((*rgb >> 16) >> 3),
                          static_cast<std::uint8_t>(((*rgb >> 8) & 0xFF) >> 3),
                          static_cast<std::uint8_t>((*rgb & 0xFF) >> 3), false);
    }
    if (item.starts_with('$')) {
        item.remove_prefix(1);
    } else if (item.starts_with("0x") || item.starts_with("0X")) {
        item.remove_prefix(2);
    }
    const auto word = HexValue(item, 4);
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
