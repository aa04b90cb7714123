// The command line of one subcommand, and the values its arguments carry.
#pragma once

#include "core/hex_text.h"
#include "core/snes_layout.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// Options as "--name" for a flag, "--name=" for one that takes a value, or "--name:N" for one
// that takes N values and may be given again, separated by blanks:
// "--autoconvert --limit= --index= --range:2".
class CArgs {
public:
    // Reads args against the option list. Options may stand anywhere, as "--name value" or
    // "--name=value"; "--" ends them; "-" and negative numbers are arguments. False with
    // the reason in error for an unknown, repeated or incomplete option.
    bool Parse(const std::vector<std::string>& args, const std::string& options,
               std::string& error);

    const std::vector<std::string>& Positional() const { return m_positional; }
    bool Has(const std::string& option) const { return m_values.count(option) != 0; }
    // The value of an option given with one (the first of a repeatable one's); empty
    // otherwise.
    std::string Value(const std::string& option) const;
    // Every value a repeatable option was given, in order: N for each time.
    std::vector<std::string> Values(const std::string& option) const;
    bool WantsHelp() const { return m_bHelp; }

private:
    std::vector<std::string> m_positional;
    std::map<std::string, std::string> m_values;
    std::map<std::string, std::vector<std::string>> m_repeated;
    bool m_bHelp = false;
};

// A decimal integer with an optional minus sign, within signed 32 bits; nothing else.
bool ParseDecimal32(const std::string& text, std::int32_t& value);
// A decimal number from min to max, digits only.
bool ParseNumber(const std::string& text, std::uint32_t min, std::uint32_t max,
                 std::uint32_t& value);
// Exactly four hex digits, after an optional "$" or "0x": a colour word.
bool ParseWord(const std::string& text, std::uint16_t& value);

struct AddressArg {
    bool bus = false;        // a bus address $BB:AAAA rather than a file offset
    std::uint32_t value = 0; // the file offset, or bank << 16 | address
};

// "1802", "0x1802", "$1802" (up to 8 hex digits) or "BB:AAAA" with an optional "$" or "0x"
// ("80:9802", "$C0:1802"; 1-2 and 1-4 digits).
bool ParseAddress(const std::string& text, AddressArg& address);

// "lorom", "hirom", "exhirom", in any case.
std::optional<SnesMapping> ParseMapping(const std::string& text);

// "$BB:AAAA"
std::string FormatBusAddress(std::uint32_t bus);

} // namespace cli
