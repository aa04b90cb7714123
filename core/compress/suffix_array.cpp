#include "core/compress/suffix_array.h"

#include <algorithm>
#include <cstddef>

namespace {

using Index = std::int32_t;

// Where each symbol's bucket starts (or ends) in the suffix array.
void Buckets(const Index* s, Index n, Index k, std::vector<Index>& bucket, bool ends) {
    std::fill(bucket.begin(), bucket.end(), 0);
    for (Index i = 0; i < n; ++i)
        ++bucket[static_cast<std::size_t>(s[i])];
    Index sum = 0;
    for (Index c = 0; c < k; ++c) {
        sum += bucket[static_cast<std::size_t>(c)];
        bucket[static_cast<std::size_t>(c)] =
            ends ? sum : sum - bucket[static_cast<std::size_t>(c)];
    }
}

// From the sorted LMS suffixes, the L-type suffixes left to right, then the S-type ones
// right to left.
void Induce(const Index* s, Index* sa, Index n, Index k, const std::vector<std::uint8_t>& sType,
            std::vector<Index>& bucket) {
    Buckets(s, n, k, bucket, false);
    for (Index i = 0; i < n; ++i) {
        const Index j = sa[i] - 1;
        if (sa[i] > 0 && !sType[static_cast<std::size_t>(j)])
            sa[bucket[static_cast<std::size_t>(s[j])]++] = j;
    }
    Buckets(s, n, k, bucket, true);
    for (Index i = n - 1; i >= 0; --i) {
        const Index j = sa[i] - 1;
        if (sa[i] > 0 && sType[static_cast<std::size_t>(j)])
            sa[--bucket[static_cast<std::size_t>(s[j])]] = j;
    }
}

// s[n - 1] is the sentinel 0, the only one; symbols lie in [0, k).
void SaIs(const Index* s, Index* sa, Index n, Index k) {
    std::vector<std::uint8_t> sType(static_cast<std::size_t>(n));
    sType[static_cast<std::size_t>(n - 1)] = 1;
    if (n == 1) {
        sa[0] = 0;
        return;
    }
    sType[static_cast<std::size_t>(n - 2)] = 0;
    for (Index i = n - 3; i >= 0; --i)
        sType[static_cast<std::size_t>(i)] =
            s[i] < s[i + 1] || (s[i] == s[i + 1] && sType[static_cast<std::size_t>(i + 1)]);
    const auto isLms = [&](Index i) {
        return i > 0 && sType[static_cast<std::size_t>(i)] &&
               !sType[static_cast<std::size_t>(i - 1)];
    };

    // Sort the LMS substrings.
    std::vector<Index> bucket(static_cast<std::size_t>(k));
    Buckets(s, n, k, bucket, true);
    std::fill(sa, sa + n, -1);
    for (Index i = 1; i < n; ++i)
        if (isLms(i))
            sa[--bucket[static_cast<std::size_t>(s[i])]] = i;
    Induce(s, sa, n, k, sType, bucket);

    // Name them: equal substrings, equal names.
    Index n1 = 0;
    for (Index i = 0; i < n; ++i)
        if (isLms(sa[i]))
            sa[n1++] = sa[i];
    std::fill(sa + n1, sa + n, -1);
    Index names = 0;
    Index previous = -1;
    for (Index i = 0; i < n1; ++i) {
        const Index pos = sa[i];
        bool differs = previous < 0;
        for (Index d = 0; !differs; ++d) {
            if (s[pos + d] != s[previous + d] ||
                sType[static_cast<std::size_t>(pos + d)] !=
                    sType[static_cast<std::size_t>(previous + d)]) {
                differs = true;
            } else if (d > 0 && (isLms(pos + d) || isLms(previous + d))) {
                break;
            }
        }
        if (differs) {
            ++names;
            previous = pos;
        }
        sa[n1 + pos / 2] = names - 1;
    }
    for (Index i = n - 1, j = n - 1; i >= n1; --i)
        if (sa[i] >= 0)
            sa[j--] = sa[i];

    // Sort the LMS suffixes: by recursion while names repeat.
    Index* s1 = sa + n - n1;
    if (names < n1) {
        SaIs(s1, sa, n1, names);
    } else {
        for (Index i = 0; i < n1; ++i)
            sa[s1[i]] = i;
    }

    // Induce the whole order from them.
    for (Index i = 1, j = 0; i < n; ++i)
        if (isLms(i))
            s1[j++] = i;
    for (Index i = 0; i < n1; ++i)
        sa[i] = s1[sa[i]];
    std::fill(sa + n1, sa + n, -1);
    Buckets(s, n, k, bucket, true);
    for (Index i = n1 - 1; i >= 0; --i) {
        const Index j = sa[i];
        sa[i] = -1;
        sa[--bucket[static_cast<std::size_t>(s[j])]] = j;
    }
    Induce(s, sa, n, k, sType, bucket);
}

} // namespace

std::vector<std::int32_t> BuildSuffixArray(const std::vector<std::int32_t>& text,
                                           std::int32_t alphabet) {
    std::vector<Index> s(text);
    s.push_back(0);
    const auto n = static_cast<Index>(s.size());
    std::vector<Index> sa(s.size());
    SaIs(s.data(), sa.data(), n, alphabet);
    // The sentinel's suffix sorts first.
    sa.erase(sa.begin());
    return sa;
}

std::vector<std::uint16_t> BuildLcp(const std::vector<std::int32_t>& text,
                                    const std::vector<std::int32_t>& sa,
                                    const std::vector<std::int32_t>& rank, std::uint16_t cap) {
    const auto n = static_cast<Index>(text.size());
    std::vector<std::uint16_t> lcp(text.size(), 0);
    Index h = 0;
    for (Index i = 0; i < n; ++i) {
        const Index r = rank[static_cast<std::size_t>(i)];
        if (r == 0) {
            h = 0;
            continue;
        }
        const Index j = sa[static_cast<std::size_t>(r - 1)];
        while (i + h < n && j + h < n &&
               text[static_cast<std::size_t>(i + h)] == text[static_cast<std::size_t>(j + h)])
            ++h;
        lcp[static_cast<std::size_t>(r)] = static_cast<std::uint16_t>(std::min<Index>(h, cap));
        if (h > 0)
            --h;
    }
    return lcp;
}
