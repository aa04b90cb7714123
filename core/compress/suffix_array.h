// Suffix arrays by induced sorting (SA-IS: linear time), and the longest common prefixes of
// neighbouring suffixes (Kasai's method): what the encoder finds its longest copies with.
#pragma once

#include <cstdint>
#include <vector>

// The suffix array of text, whose symbols lie in [1, alphabet): sa[r] is the start of the
// r-th smallest suffix. A sentinel smaller than every symbol is taken to end the text; it
// is not in the result. Throws std::bad_alloc when memory runs out.
std::vector<std::int32_t> BuildSuffixArray(const std::vector<std::int32_t>& text,
                                           std::int32_t alphabet);

// lcp[r] = the common prefix length of the suffixes at sa[r - 1] and sa[r], at most cap;
// lcp[0] = 0. rank is sa's inverse.
std::vector<std::uint16_t> BuildLcp(const std::vector<std::int32_t>& text,
                                    const std::vector<std::int32_t>& sa,
                                    const std::vector<std::int32_t>& rank, std::uint16_t cap);
