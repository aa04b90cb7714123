// Colours as a user types or pastes them: words in hexadecimal or #RRGGBB.
#pragma once

#include "core/bgr555.h"

#include <string>
#include <string_view>
#include <vector>

// Colours separated by blanks, commas or new lines; each a word of up to four hex
// digits with an optional "$" or "0x" before it (the top bit may be set), or
// "#RRGGBB" (each channel shifted right by 3, top bit clear). Case does not matter.
// On a bad item returns false, leaves colours empty and puts the item in badItem.
// Text with no item at all gives true and no colours.
bool ParseColourList(std::string_view text, std::vector<Bgr555>& colours, std::string& badItem);

// "801F": the word as four upper-case hex digits.
std::string FormatColourWord(Bgr555 word);
// The words as FormatColourWord gives them, separated by single spaces.
std::string FormatColourList(const std::vector<Bgr555>& words);
