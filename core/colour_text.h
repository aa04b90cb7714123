// Colour words as a user types and reads them: the Paste Colours and Find Palette boxes and
// the command line share these.
#pragma once

#include "core/bgr555.h"

#include <string>
#include <string_view>
#include <vector>

// Reads one or more colours separated by blanks, commas or new lines. Each is either a word of
// one to four hexadecimal digits, case-insensitive, with an optional "$" or "0x" before it (the
// top bit may be set: "801F"), or "#RRGGBB", each channel shifted right by 3 and the top bit
// clear. On success colours holds them in order; empty text (or only separators) gives true and
// no colours. On failure colours is left empty and badItem is the first item that is neither.
bool ParseColourList(std::string_view text, std::vector<Bgr555>& colours, std::string& badItem);

// "801F": four upper-case hexadecimal digits.
std::string FormatColourWord(Bgr555 word);

// The words separated by single spaces: "0000 001F 7FFF".
std::string FormatColourList(const std::vector<Bgr555>& words);
