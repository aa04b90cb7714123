// tintara-cli show and set: colour words read and written at an address.
#include "cli/cli_support.h"

#include "cli/cli_output.h"

#include "core/bgr555.h"
#include "core/hex_text.h"

#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

namespace cli {

namespace {

int RunShow(const Command& c, const CArgs& args) {
    const auto& pos = args.Positional();
    const auto a = ReadAddressed(c, args);
    if (!a) {
        return a.Status();
    }
    std::uint32_t count = 1;
    if (pos.size() > 2 &&
        !ParseNumber(pos[2], 1, std::numeric_limits<std::uint32_t>::max(), count)) {
        return UsageError(c,
                          "COUNT takes a decimal number of words from 1 on, not '" + pos[2] + "'");
    }

    const auto words = ReadWords(pos[0], *a, count);
    if (!words) {
        return words.Status();
    }
    COutput out(STDOUT_FILENO);
    AppendWordRows(out, words->rom.data(), words->offset, count);
    return Finish(out);
}

int RunSet(const Command& c, const CArgs& args) {
    const auto& pos = args.Positional();
    const auto a = ReadAddressed(c, args);
    if (!a) {
        return a.Status();
    }
    std::vector<std::uint16_t> words;
    for (std::size_t k = 2; k < pos.size(); ++k) {
        std::uint16_t word = 0;
        if (!ParseWord(pos[k], word)) {
            return UsageError(c, "'" + pos[k] +
                                     "' is no color word: give four hex digits, "
                                     "such as 801F");
        }
        words.push_back(word);
    }

    RomImage image;
    const auto offset = LoadWords(pos[0], *a, words.size(), image);
    if (!offset) {
        return offset.Status();
    }
    for (std::size_t k = 0; k < words.size(); ++k) {
        image.WriteWord(static_cast<std::uint32_t>(*offset + 2 * k), words[k]);
    }
    return SaveEdited(image);
}

const Command kCommands[] = {
    {"show", "ROM ADDRESS [COUNT]", "print color words",
     "Prints COUNT color words (1 if not given; decimal) from ADDRESS on, one line\n"
     "each: \"OFFSET: WORD RED GREEN BLUE MSB\", the file offset and the word in hex,\n"
     "the components 0-31 and the top bit 0 or 1 in decimal.\n",
     "", true, 2, 3, RunShow},
    {"set", "ROM ADDRESS WORD...", "write color words into the image",
     "Writes the color words (four hex digits each, such as 801F) into ROM from\n"
     "ADDRESS on, low byte first, and saves the file in place: it keeps its size and\n"
     "is never created. Nothing is written when any word would fall outside it.\n",
     "", true, 3, kMany, RunSet},
};

} // namespace

std::span<const Command> WordCommands() {
    return kCommands;
}

} // namespace cli
