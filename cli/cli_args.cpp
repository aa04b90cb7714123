#include "cli/cli_args.h"

#include "core/hex_text.h"

#include <cctype>
#include <limits>
#include <sstream>
#include <string_view>

namespace cli {

bool CArgs::Parse(const std::vector<std::string>& args, const std::string& options,
                  std::string& error) {
    // name -> values it takes: 0 for a flag; a repeatable option takes its count of values
    // each time.
    struct Known {
        std::size_t values;
        bool repeatable;
    };
    std::map<std::string, Known> known;
    std::istringstream list(options);
    for (std::string name; list >> name;) {
        if (const std::size_t colon = name.find(':'); colon != std::string::npos) {
            known[name.substr(0, colon)] = {std::stoul(name.substr(colon + 1)), true};
        } else if (name.back() == '=') {
            known[name.substr(0, name.size() - 1)] = {1, false};
        } else {
            known[name] = {0, false};
        }
    }

    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded) {
            m_positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            m_bHelp = true;
            continue;
        }
        if (arg.size() < 2 || arg[0] != '-' || std::isdigit(static_cast<unsigned char>(arg[1]))) {
            m_positional.push_back(arg);
            continue;
        }
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const auto it = known.find(name);
        if (it == known.end()) {
            error = "unknown option " + name;
            return false;
        }
        if (m_values.count(name) != 0 && !it->second.repeatable) {
            error = name + " is given twice";
            return false;
        }
        if (it->second.values == 0) {
            if (eq != std::string::npos) {
                error = name + " takes no value";
                return false;
            }
            m_values[name] = std::string();
            continue;
        }
        // The first value may follow an "=", the others follow as arguments.
        std::vector<std::string> values;
        if (eq != std::string::npos) {
            values.push_back(arg.substr(eq + 1));
        }
        while (values.size() < it->second.values && i + 1 < args.size()) {
            values.push_back(args[++i]);
        }
        if (values.size() < it->second.values) {
            error = name + (it->second.values == 1
                                ? std::string(" needs a value")
                                : " needs " + std::to_string(it->second.values) + " values");
            return false;
        }
        m_values[name] = values.front();
        m_repeated[name].insert(m_repeated[name].end(), values.begin(), values.end());
    }
    return true;
}

std::string CArgs::Value(const std::string& option) const {
    const auto it = m_values.find(option);
    return it == m_values.end() ? std::string() : it->second;
}

std::vector<std::string> CArgs::Values(const std::string& option) const {
    const auto it = m_repeated.find(option);
    return it == m_repeated.end() ? std::vector<std::string>() : it->second;
}

bool ParseDecimal32(const std::string& text, std::int32_t& value) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) {
        i = 1;
    }
    if (i == text.size()) {
        return false;
    }
    // Room for the one more magnitude a negative number has.
    const std::int64_t limit = negative ? -std::int64_t{std::numeric_limits<std::int32_t>::min()}
                                        : std::int64_t{std::numeric_limits<std::int32_t>::max()};
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
        if (v > limit) {
            return false;
        }
    }
    value = static_cast<std::int32_t>(negative ? -v : v);
    return true;
}

bool ParseNumber(const std::string& text, std::uint32_t min, std::uint32_t max,
                 std::uint32_t& value) {
    if (text.empty() || text.size() > 10) {
        return false;
    }
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v < min || v > max) {
        return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
}

bool ParseWord(const std::string& text, std::uint16_t& value) {
    const std::string_view digits = WithoutHexPrefix(text);
    const auto v = digits.size() == 4 ? ParseHexDigits(digits, 4) : std::nullopt;
    if (!v) {
        return false;
    }
    value = static_cast<std::uint16_t>(*v);
    return true;
}

bool ParseAddress(const std::string& text, AddressArg& address) {
    if (text.find(':') != std::string::npos) {
        const auto bus = ParseSnesBusAddress(text);
        if (!bus) {
            return false;
        }
        address = AddressArg{true, *bus};
        return true;
    }
    const auto offset = ParseHexDigits(WithoutHexPrefix(text), 8);
    if (!offset) {
        return false;
    }
    address = AddressArg{false, *offset};
    return true;
}

std::optional<SnesMapping> ParseMapping(const std::string& text) {
    std::string lower;
    for (char c : text) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower == "lorom") {
        return SnesMapping::LoRom;
    }
    if (lower == "hirom") {
        return SnesMapping::HiRom;
    }
    if (lower == "exhirom") {
        return SnesMapping::ExHiRom;
    }
    return std::nullopt;
}

std::string FormatBusAddress(std::uint32_t bus) {
    std::string text = "$";
    AppendHex(text, bus >> 16, 2);
    text += ':';
    AppendHex(text, bus & 0xFFFF, 4);
    return text;
}

} // namespace cli
