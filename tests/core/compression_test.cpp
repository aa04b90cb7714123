/*
 * Checks the lz1, lz2 and hal codecs from both ends: the decoder against streams written by hand,
 * then the encoder against that decoder, sizes worked out on paper and an exhaustive search. The
 * last tests run the scan, which lists the compressed streams inside an image, and compare its
 * list with decoding at every offset. The builders at the top make the inputs from literals and a
 * seeded generator, so a failure repeats exactly. The tests share no state and can run in any
 * order, but the round trips mean little unless the hand-made streams decode correctly first.
 */
#include "core/compress/compression.h"

#include "core/compress/lz_chunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads hex pairs separated by white space. Literals joined over several lines therefore need a
// space at each join: "43" directly followed by "23" would be read as the one number 4323 and cut
// down to the single byte 23.
Bytes Hex(const std::string& text) {
    Bytes bytes;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    return bytes;
}

Bytes Repeat(const Bytes& piece, std::size_t times) {
    Bytes out;
    for (std::size_t k = 0; k < times; ++k)
        out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

const CompressionFormat& Format(const char* name) {
    const CompressionFormat* format = FindCompressionFormat(name);
    EXPECT_NE(format, nullptr) << name;
    return *format;
}

// A fixed generator, the same bytes on every machine.
class CLcg {
public:
    explicit CLcg(std::uint32_t seed) : m_state(seed) {}
    // The state wraps modulo 2^32, and the byte comes from bits 16 to 23 because the lowest bits
    // of such a generator repeat after very few steps. Changing the constants or the shift changes
    // all the generated data, including the inputs whose encoded sizes are written out below.
    std::uint8_t Next() {
        m_state = m_state * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(m_state >> 16);
    }

private:
    std::uint32_t m_state;
};

// 4-bit planar tiles of a few shapes in a few colours: the kind of bytes games compress.
Bytes Tiles(std::size_t count) {
    Bytes out;
    CLcg lcg(7);
    for (std::size_t t = 0; t < count; ++t) {
        std::uint8_t px[64];
        const int shape = lcg.Next() % 4;
        const int a = lcg.Next() % 16;
        const int b = lcg.Next() % 16;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool on = shape == 0   ? x >= y
                                : shape == 1 ? (x - 4) * (x - 4) + (y - 4) * (y - 4) < 10
                                : shape == 2 ? ((x ^ y) & 2) != 0
                                             : lcg.Next() % 3 == 0;
                px[8 * y + x] = static_cast<std::uint8_t>(on ? a : b);
            }
        // Each pixel's four bits are spread over four planes: planes 0 and 1 alternate by row in
        // the first 16 bytes, planes 2 and 3 in the last 16, with the leftmost pixel in the top
        // bit. For x = 3, y = 2, bit 3 goes to byte 16 + 4 + 1 = 21 as 0x10.
        Bytes tile(32, 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                for (int k = 0; k < 4; ++k)
                    if ((px[8 * y + x] >> k) & 1)
                        tile[16 * (k / 2) + 2 * y + k % 2] |= static_cast<std::uint8_t>(0x80 >> x);
        out.insert(out.end(), tile.begin(), tile.end());
    }
    return out;
}

// A 32x32 map of 16-bit entries: tile numbers climbing along rows, runs of one tile, a
// palette in the high byte.
Bytes Tilemap() {
    Bytes out;
    CLcg lcg(11);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Rows 0 to 7 repeat one entry, stored as 40 20. Rows 8 to 19 climb by one per column
            // but only 16 per row, so the second half of a row returns as the first half of the
            // next: row 8 starts at 0x180, row 9 at 0x190. The remaining rows pick among eight
            // tiles at random. The whole map takes 2048 bytes, a size the scan test relies on.
            const int tile = y < 8 ? 0x40 : y < 20 ? 0x100 + y * 16 + x : lcg.Next() % 8;
            out.push_back(static_cast<std::uint8_t>(tile & 0xFF));
            out.push_back(static_cast<std::uint8_t>((tile >> 8) | (y < 20 ? 0x20 : 0x24)));
        }
    return out;
}

// Whole words are added until the length reaches 6000, so the result may run slightly over. The
// modulus 13 has to match the number of words in the array.
Bytes Text() {
    const std::string words[] = {"the ", "sword ", "of ", "light ", "is ", "in ",         "castle ",
                                 "you ", "found ", "a ",  "key! ",  "\n",  "Press START "};
    std::string text;
    CLcg lcg(3);
    while (text.size() < 6000)
        text += words[lcg.Next() % 13];
    return Bytes(text.begin(), text.end());
}

// The same seed gives the same bytes, and a shorter result is a prefix of a longer one. The cases
// below depend on this when they call it once for the stream and again for the expected output.
Bytes Random(std::size_t size, std::uint32_t seed = 1) {
    Bytes out(size);
    CLcg lcg(seed);
    for (auto& b : out)
        b = lcg.Next();
    return out;
}

struct NamedData {
    const char* name;
    Bytes bytes;
};

// The sizes go past the longest chunk, 1024 bytes, in all but the last two kinds, and stay below
// the 65536 bytes hal can hold, so one list serves all the formats.
std::vector<NamedData> DataKinds() {
    return {{"tiles", Tiles(256)},    {"tilemap", Tilemap()},    {"text", Text()},
            {"random", Random(5000)}, {"zeros", Bytes(9000, 0)}, {"empty", {}},
            {"one byte", {0x42}}};
}

} // namespace

// The lookup is by exact lower-case name, and it must return the address of the table's own entry,
// not of an equal copy.
TEST(Compression, TableListsTheFormatsByName) {
    const auto formats = CompressionFormats();
    ASSERT_EQ(formats.size(), 3u);
    const char* names[] = {"lz1", "lz2", "hal"};
    const char* labels[] = {"LZ1", "LZ2", "HAL"};
    for (std::size_t i = 0; i < formats.size(); ++i) {
        EXPECT_STREQ(formats[i].name, names[i]);
        EXPECT_STREQ(formats[i].label, labels[i]);
        EXPECT_EQ(FindCompressionFormat(names[i]), &formats[i]);
    }
    EXPECT_EQ(FindCompressionFormat("LZ2"), nullptr);
    EXPECT_EQ(FindCompressionFormat("lz3"), nullptr);
    EXPECT_EQ(Format("hal").maxOutput, 65536u);
}

// Streams written by hand from the format descriptions: every command, both header forms,
// copies that overlap what they write, and each format's position byte order.
TEST(Compression, DecodesHandMadeStreams) {
    const Bytes lz2Start = Hex("02 41 42 43 " // raw 3: ABC
                               "23 5A "       // fill 4: ZZZZ
                               "44 01 02 "    // alternate 5: 01 02 01 02 01
                               "62 FE "       // increase 3: FE FF 00
                               "85 00 01 ");  // copy 6 from 1: B C Z Z Z Z
    const Bytes lz2Output =
        Concat({Hex("41 42 43 5A 5A 5A 5A 01 02 01 02 01 FE FF 00"), Hex("42 43 5A 5A 5A 5A")});
    struct Case {
        const char* name;
        const char* format;
        Bytes stream;
        Bytes output;
    };
    // A header's top three bits are the command and its low five the count less one: 23 is command
    // 1 for 4 bytes. Command 7 there opens the long form, with the real command in the next three
    // bits and a ten-bit count less one in the rest: E4 63 is command 1 for 0x63 + 1 = 100 bytes,
    // and F1 2B command 4 for 0x12B + 1 = 300. Hal's command 2 counts words, so 42 01 02 writes
    // three words, six bytes.
    const std::vector<Case> cases = {
        {"every short command", "lz2", Concat({lz2Start, Hex("FF")}), lz2Output},
        {"overlapping copy", "lz2", Hex("01 41 42 85 00 00 FF"), Hex("41 42 41 42 41 42 41 42")},
        {"copy from the last byte", "lz2", Hex("00 07 83 00 00 FF"), Bytes(5, 0x07)},
        {"long fill", "lz2", Hex("E4 63 55 FF"), Bytes(100, 0x55)},
        {"long raw", "lz2", Concat({Hex("E0 21"), Random(34), Hex("FF")}), Random(34)},
        {"longest fill", "lz2", Hex("E7 FF 00 FF"), Bytes(1024, 0)},
        {"long alternate", "lz2", Hex("E8 2C 01 02 FF"),
         Concat({Repeat(Hex("01 02"), 22), Hex("01")})},
        {"long increase", "lz2", Hex("ED 00 00 FF"),
         [] {
             Bytes b;
             for (int k = 0; k < 257; ++k)
                 b.push_back(static_cast<std::uint8_t>(k));
             return b;
         }()},
        {"long overlapping copy", "lz2", Hex("00 09 F1 2B 00 00 FF"), Bytes(301, 0x09)},
        {"nothing", "lz2", Hex("FF"), {}},
        {"position little-endian", "lz1", Hex("03 41 42 43 44 81 02 00 FF"),
         Hex("41 42 43 44 43 44")},
        {"lz1 every command", "lz1",
         Concat({Hex("02 41 42 43 23 5A 44 01 02 62 FE 85 01 00"), Hex("FF")}), lz2Output},
        {"words", "hal", Hex("42 01 02 FF"), Hex("01 02 01 02 01 02")},
        {"long words", "hal", Hex("E8 20 AA 55 FF"), Repeat(Hex("AA 55"), 33)},
        {"bits reversed", "hal", Hex("01 01 80 A1 00 00 FF"), Hex("01 80 80 01")},
        {"bits reversed overlapping", "hal", Hex("00 03 A2 00 00 FF"), Hex("03 C0 03 C0")},
        {"backwards", "hal", Hex("02 41 42 43 C2 00 02 FF"), Hex("41 42 43 43 42 41")},
        {"long backwards", "hal", Hex("02 41 42 43 F8 02 00 02 FF"), Hex("41 42 43 43 42 41")},
        {"long 7 copies as 4", "hal", Hex("01 41 42 FC 05 00 00 FF"), Repeat(Hex("41 42"), 4)},
        {"hal position big-endian", "hal", Concat({Hex("E1 00"), Random(257), Hex("80 01 00 FF")}),
         Concat({Random(257), Bytes(1, Random(257)[256])})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bytes before and after the stream are not its own.
        const Bytes image = Concat({Hex("FF 00 11"), c.stream, Hex("E7 22")});
        // The FF in front would end a stream at once if decoding began at 0 instead of 3, and the
        // E7 behind would open another chunk if it went on past the end marker. The consumed count
        // takes in the marker but not the three bytes in front.
        const DecodedStream got = Format(c.format).decode(image, 3);
        ASSERT_TRUE(got.Ok()) << DescribeStreamError(Format(c.format), got);
        EXPECT_EQ(got.bytes, c.output);
        EXPECT_EQ(got.consumed, c.stream.size());
    }
}

TEST(Compression, RefusesBrokenStreamsSayingWhere) {
    struct Case {
        const char* name;
        const char* format;
        Bytes stream;
        StreamError error;
        std::size_t failedAt; // from the stream's start
        std::size_t written;  // before the failing chunk
        const char* message;
    };
    const Bytes halFill = Hex("E7 FF 00"); // 1024 zeros
    // Positions count from the start of the output and must lie below the number of bytes written.
    // In the lz1 case 00 01 means 256, out of reach after two bytes, whereas high byte first it
    // would be a valid 1. The backward case asks for three bytes from position 1 and runs out
    // after two. The last case shows that the limit applies to bytes: after 64512, 1024 more would
    // fit, but 1024 words are 2048 bytes.
    const std::vector<Case> cases = {
        {"no end marker", "lz2", Hex("01 41 42"), StreamError::PastEnd, 3, 2,
         "the chunk at 000013 runs past the end of the image"},
        {"raw cut short", "lz2", Hex("03 41 42"), StreamError::PastEnd, 0, 0,
         "the chunk at 000010 runs past the end of the image"},
        {"long header cut short", "lz2", Hex("00 41 E4"), StreamError::PastEnd, 2, 1, nullptr},
        {"copy position cut short", "lz1", Hex("00 41 80 00"), StreamError::PastEnd, 2, 1, nullptr},
        {"command 5", "lz2", Hex("00 41 A0 00 00 FF"), StreamError::UnknownCommand, 2, 1,
         "the chunk at 000012 has command 5, which lz2 does not have"},
        {"command 6", "lz1", Hex("C0 00 00 FF"), StreamError::UnknownCommand, 0, 0, nullptr},
        {"long command 7", "lz2", Hex("FE 00 00 00 FF"), StreamError::UnknownCommand, 0, 0,
         "the chunk at 000010 has command 7, which lz2 does not have"},
        {"copy first", "lz2", Hex("80 00 00 FF"), StreamError::CopyOutside, 0, 0, nullptr},
        {"copy past the output", "lz2", Hex("01 41 42 80 00 02 FF"), StreamError::CopyOutside, 3, 2,
         "the chunk at 000013 copies from output byte 2, outside the 2 bytes written so far"},
        {"lz1 reads its position low byte first", "lz1", Hex("01 41 42 80 00 01 FF"),
         StreamError::CopyOutside, 3, 2, nullptr},
        {"backwards below the start", "hal", Hex("01 41 42 C2 00 01 FF"), StreamError::CopyOutside,
         3, 2,
         "the chunk at 000013 copies backwards from output byte 1, past the first byte of the "
         "output"},
        {"bits reversed past the output", "hal", Hex("00 41 A0 00 01 FF"), StreamError::CopyOutside,
         2, 1, nullptr},
        {"past 64 KiB", "hal", Concat({Repeat(halFill, 64), Hex("00 01 FF")}), StreamError::TooLong,
         192, 65536, "the chunk at 0000D0 would write past 65536 bytes, the most hal holds"},
        {"words past 64 KiB", "hal", Concat({Repeat(halFill, 63), Hex("EB FF 01 02 FF")}),
         StreamError::TooLong, 189, 64512, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 16 bytes in front make an address in the image differ from an offset in the stream.
        // The messages show the image address in hex: a chunk 192 bytes into the stream is
        // reported at 16 + 192 = 0000D0.
        const Bytes image = Concat({Bytes(16, 0xFF), c.stream});
        const DecodedStream got = Format(c.format).decode(image, 16);
        EXPECT_EQ(got.error, c.error);
        EXPECT_EQ(got.failedAt, 16 + c.failedAt);
        // The output of the chunks before the failing one is kept, and the failing chunk adds
        // nothing, even when part of its data was there: "raw cut short" asks for four bytes, has
        // two and leaves none. The consumed count stays 0, so it can't be taken for the length of
        // a valid stream.
        EXPECT_EQ(got.bytes.size(), c.written);
        EXPECT_EQ(got.consumed, 0u);
        if (c.message != nullptr) {
            EXPECT_EQ(DescribeStreamError(Format(c.format), got), c.message);
        }
    }
    // A start past the image's end is a chunk cut short too.
    const DecodedStream past = Format("lz2").decode(Hex("FF"), 1);
    EXPECT_EQ(past.error, StreamError::PastEnd);
    EXPECT_EQ(past.failedAt, 1u);
}

TEST(Compression, RoundTripsEveryKindOfDataInEveryFormat) {
    for (const CompressionFormat& format : CompressionFormats()) {
        for (const NamedData& data : DataKinds()) {
            SCOPED_TRACE(std::string(format.name) + " " + data.name);
            Bytes stream;
            std::string error;
            ASSERT_TRUE(format.encode(data.bytes, stream, error)) << error;
            ASSERT_FALSE(stream.empty());
            EXPECT_EQ(stream.back(), 0xFF);
            const DecodedStream back = format.decode(stream, 0);
            ASSERT_TRUE(back.Ok()) << DescribeStreamError(format, back);
            EXPECT_EQ(back.bytes, data.bytes);
            EXPECT_EQ(back.consumed, stream.size());
            // Literal chunks in a row are full but the last, as compressors write them (the
            // scan takes anything else for stray bytes).
            const LzRules rules{format.name, true, std::string(format.name) == "hal",
                                format.maxOutput};
            LzChunk previous;
            // Walks the finished stream chunk by chunk, end marker included, by adding each
            // chunk's size. Two literal chunks may touch only if the first is full for its header
            // form: 32 bytes for the one-byte header, 1024 for the two-byte one.
            for (std::size_t at = 0; at < stream.size();) {
                const LzChunk c = ReadLzChunk(rules, stream.data(), stream.size(), at);
                if (c.kind == ChunkKind::Raw && previous.kind == ChunkKind::Raw) {
                    EXPECT_TRUE(previous.count == 32 || previous.count == 1024) << at;
                }
                previous = c;
                at += c.size;
            }
        }
    }
}

// Sizes only an optimal parse reaches, worked out by hand.
TEST(Compression, EncodesKnownDataAsShortAsItCanBe) {
    struct Case {
        const char* format;
        Bytes data;
        std::size_t size;
    };
    Bytes rising;
    // The cast wraps from FF to 00 at k = 256, which the increase command does too, so one chunk
    // covers all 300 bytes.
    for (int k = 0; k < 300; ++k)
        rising.push_back(static_cast<std::uint8_t>(k));
    // Each size counts the headers, the operands and the final FF. For 80 bytes of 12 34 that is
    // E8 4F 12 34 FF, five bytes. The 4096 zeros need four fills of three bytes each and the
    // marker, 13 in all.
    const std::vector<Case> cases = {
        {"lz2", {}, 1},
        {"lz2", Bytes(32, 7), 3},    // 3F 07 FF
        {"lz2", Bytes(33, 7), 4},    // E4 20 07 FF
        {"lz2", Bytes(4096, 0), 13}, // four long fills of 1024
        {"lz2", rising, 4},          // one long increase
        {"lz2", Repeat(Hex("12 34"), 40), 5},
        // 2048 random bytes: two long headers, the bytes and the end marker.
        {"lz2", Random(2048), 2048 + 4 + 1},
        {"hal", Repeat(Hex("12 34"), 1024), 5}, // one long word fill of 1024 words
        // A block and its mirror image: the mirror is one backward copy.
        {"hal",
         Concat({Random(30, 9),
                 [] {
                     // The same seed rebuilds the block, which is then mirrored. A backward copy
                     // starting at its last byte, position 29, writes the mirror: DD 00 1D, three
                     // bytes after the 31 of the literal chunk.
                     Bytes b = Random(30, 9);
                     std::reverse(b.begin(), b.end());
                     return b;
                 }()}),
         (1 + 30) + (1 + 2) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.data.size()) + " bytes");
        Bytes stream;
        std::string error;
        ASSERT_TRUE(Format(c.format).encode(c.data, stream, error)) << error;
        EXPECT_EQ(stream.size(), c.size);
        EXPECT_EQ(Format(c.format).decode(stream, 0).bytes, c.data);
    }
}

namespace {

// Bit k moves to bit 7 - k, so 0x01 becomes 0x80 and 0x03 becomes 0xC0. Written here apart from
// the codec, so that the search does not borrow the code it checks.
std::uint8_t Reversed(std::uint8_t b) {
    std::uint8_t r = 0;
    for (int k = 0; k < 8; ++k)
        if ((b >> k) & 1)
            r |= static_cast<std::uint8_t>(0x80 >> k);
    return r;
}

// The shortest stream's length the slow way: every command, every length, every position a
// copy may read from, tried at every point.
std::size_t ShortestBySearch(bool hal, const Bytes& d) {
    const std::size_t n = d.size();
    // Half the largest value, so that adding a chunk's size to an unreached cost cannot wrap round
    // to a small one.
    const std::size_t kInf = ~std::size_t{0} / 2;
    std::vector<std::size_t> cost(n + 1, kInf);
    cost[0] = 0;
    const auto header = [](std::size_t count) { return count <= 32 ? 1u : 2u; };
    // cost[i] is the fewest bytes that write the first i bytes of the data. Every command writes
    // at least one byte, so updates go only forward and cost[i] is final when the loop gets there.
    // A literal of one byte is possible everywhere, which leaves no position unreached.
    for (std::size_t i = 0; i < n; ++i) {
        const auto relax = [&](std::size_t output, std::size_t size) {
            cost[i + output] = std::min(cost[i + output], cost[i] + size);
        };
        // How far each command could write from here, tried at every length up to that.
        std::size_t same = 0, rising = 0, pair = 0;
        while (i + same < n && d[i + same] == d[i])
            ++same;
        while (i + rising < n && d[i + rising] == static_cast<std::uint8_t>(d[i] + rising))
            ++rising;
        while (i + pair < n && d[i + pair] == d[i + pair % 2])
            ++pair;
        for (std::size_t k = 1; k <= 1024 && i + k <= n; ++k) {
            relax(k, header(k) + k); // literal bytes
            if (k <= same)
                relax(k, header(k) + 1);
            if (k <= rising)
                relax(k, header(k) + 1);
            if (k <= pair && !hal)
                relax(k, header(k) + 2);
            // Hal's pair fill counts words, so the length must be even and the header is priced by
            // k / 2: 64 bytes are 32 words and still take a one-byte header. Lengths stop at 1024
            // bytes here, which is enough for the inputs of at most 139 bytes this is called with.
            if (k <= pair && hal && k % 2 == 0)
                relax(k, header(k / 2) + 2);
        }
        for (std::size_t p = 0; p < i; ++p) {
            // Forward and bit-reversed matches may run on past i, since a copy can read bytes it
            // has just written and d already holds them. The backward match stops after position
            // 0, which back <= p ensures. For lz2 the last two stay 0.
            std::size_t forward = 0, bits = 0, back = 0;
            while (i + forward < n && d[i + forward] == d[p + forward])
                ++forward;
            while (hal && i + bits < n && d[i + bits] == Reversed(d[p + bits]))
                ++bits;
            while (hal && i + back < n && back <= p && d[i + back] == d[p - back])
                ++back;
            // All three copies cost the same for a given length, and a match of some length also
            // covers the shorter ones, so trying lengths up to the longest of the three is enough.
            for (std::size_t k = 1; k <= std::max({forward, bits, back}) && k <= 1024; ++k)
                relax(k, header(k) + 2);
        }
    }
    // The extra byte is the end marker, so empty data costs 1.
    return cost[n] + 1;
}

} // namespace

// The encoder against an exhaustive search on short inputs of few symbols, where commands
// of every kind compete.
TEST(Compression, NoStreamIsShorterThanTheEncoders) {
    CLcg lcg(5);
    for (int round = 0; round < 24; ++round) {
        // Lengths run from 20 to 139: long enough for two-byte headers to matter, short enough for
        // a search that tries every earlier position at every point.
        const std::size_t n = 20 + lcg.Next() % 120;
        const int symbols = 2 + round % 3;
        Bytes data(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Runs, rising runs, mirrored stretches and bit-reversed bytes mixed in.
            const int pick = lcg.Next() % 8;
            data[i] = pick == 0 && i > 0   ? static_cast<std::uint8_t>(data[i - 1] + 1)
                      : pick == 1 && i > 5 ? data[i - 5]
                      : pick == 2 && i > 0 ? Reversed(data[i / 2])
                                           : static_cast<std::uint8_t>(0x30 + lcg.Next() % symbols);
        }
        for (const char* name : {"lz2", "hal"}) {
            SCOPED_TRACE(std::string(name) + " round " + std::to_string(round));
            Bytes stream;
            std::string error;
            ASSERT_TRUE(Format(name).encode(data, stream, error)) << error;
            // Equality tests both directions. A longer stream means the encoder missed a cheaper
            // parse, while a shorter one would mean that the two disagree about what a command
            // costs or can write.
            EXPECT_EQ(stream.size(), ShortestBySearch(std::string(name) == "hal", data));
            EXPECT_EQ(Format(name).decode(stream, 0).bytes, data);
        }
    }
}

TEST(Compression, CopiesReachOnlyTheFirst64KiB) {
    // A block repeated past 64 KiB can be copied only from its copies below 64 KiB.
    const Bytes piece = Random(3000, 4);
    Bytes data = Repeat(piece, 30); // 90,000 bytes
    for (const char* name : {"lz1", "lz2"}) {
        SCOPED_TRACE(name);
        Bytes stream;
        std::string error;
        ASSERT_TRUE(Format(name).encode(data, stream, error)) << error;
        const DecodedStream back = Format(name).decode(stream, 0);
        ASSERT_TRUE(back.Ok()) << DescribeStreamError(Format(name), back);
        EXPECT_EQ(back.bytes, data);
        // The first 3000 bytes need three literal chunks, 3006 bytes with their headers. The other
        // 87,000 take 85 copies of up to 1024 bytes at four bytes each, 340 in all, which with the
        // marker makes 3347, below the 3400 allowed. That holds only if copies go on past 64 KiB
        // with sources kept low enough for a two-byte position. Hal is left out because it cannot
        // hold this much data.
        EXPECT_LT(stream.size(), piece.size() + 400);
    }
}

TEST(Compression, RefusesDataLongerThanTheFormatHolds) {
    Bytes stream;
    std::string error;
    // The limit is inclusive: 65536 bytes are encoded and one more is refused, with the format's
    // name, its limit and the actual size in the message.
    EXPECT_TRUE(Format("hal").encode(Bytes(65536, 1), stream, error)) << error;
    EXPECT_EQ(Format("hal").decode(stream, 0).bytes.size(), 65536u);
    EXPECT_FALSE(Format("hal").encode(Bytes(65537, 1), stream, error));
    EXPECT_EQ(error, "hal holds at most 65536 bytes, not 65537");
    EXPECT_FALSE(Format("lz2").encode(Bytes((1u << 20) + 1, 1), stream, error));
    EXPECT_EQ(error, "lz2 holds at most 1048576 bytes, not 1048577");
}

namespace {

// What the scan promises, checked against decoding at every offset: each stream listed decodes
// as listed and is plausible, none overlap, and every plausible start lies in a listed stream,
// unless the stream its end marker ends (an earlier start into it) writes too little.
void ExpectScanCovers(const CompressionFormat& format, const Bytes& image, std::uint64_t minimum,
                      const std::vector<FoundStream>& found) {
    for (std::size_t k = 0; k < found.size(); ++k) {
        const FoundStream& s = found[k];
        const DecodedStream d = format.decode(image, s.address);
        ASSERT_TRUE(d.Ok()) << s.address;
        EXPECT_EQ(d.consumed, s.consumed);
        EXPECT_EQ(d.bytes.size(), s.output);
        EXPECT_GE(s.output, minimum);
        // The 1.5 ratio in whole numbers: 14 bytes consumed must write at least 21, as 42 >= 42
        // passes and 20 bytes would give 40.
        EXPECT_GE(2 * s.output, 3u * s.consumed);
        if (k > 0) {
            // Requires ascending addresses as well as no overlap. One stream may start on the byte
            // right after another's end marker.
            EXPECT_LE(found[k - 1].address + found[k - 1].consumed, s.address);
        }
    }
    // Filtered by ratio but not by the minimum, because the search for an earlier start below
    // needs the streams that write too little as well.
    std::vector<FoundStream> plausible;
    for (std::size_t p = 0; p < image.size(); ++p) {
        const DecodedStream d = format.decode(image, p);
        if (d.Ok() && 2 * d.bytes.size() >= 3 * d.consumed)
            plausible.push_back({static_cast<std::uint32_t>(p),
                                 static_cast<std::uint32_t>(d.consumed), d.bytes.size()});
    }
    for (const FoundStream& p : plausible) {
        if (p.output < minimum)
            continue;
        const bool listed = std::any_of(found.begin(), found.end(), [&](const FoundStream& s) {
            return p.address < s.address + s.consumed && s.address < p.address + p.consumed;
        });
        // Starts that read the bytes as different chunks can still arrive at the same end marker.
        // An earlier one may take a long fill's header for literal data and so write less than the
        // minimum, and then the later start may go unlisted.
        const bool tooLittle = std::any_of(plausible.begin(), plausible.end(), [&](const auto& q) {
            return q.address < p.address && q.address + q.consumed == p.address + p.consumed &&
                   q.output < minimum;
        });
        EXPECT_TRUE(listed || tooLittle) << "a stream at " << p.address << " overlaps none listed";
    }
}

} // namespace

TEST(Compression, ScanFindsEachStreamOnceWhereItStarts) {
    for (const CompressionFormat& format : CompressionFormats()) {
        SCOPED_TRACE(format.name);
        // Streams of tiles and of a tilemap behind zero padding (whose bytes read as chunks
        // too), among random bytes.
        Bytes tiles, map;
        std::string error;
        ASSERT_TRUE(format.encode(Tiles(96), tiles, error));
        ASSERT_TRUE(format.encode(Tilemap(), map, error));
        const Bytes image = Concat({Random(700, 21), Bytes(32, 0), tiles, Bytes(500, 0), map,
                                    Bytes(16, 0xFF), Random(900, 22)});
        // 700 random bytes and 32 zeros come first. Two zeros read as a literal chunk holding one
        // zero, so decoding from 700 steps through the padding in 16 chunks and enters the tile
        // stream in step. The scan must still give 732 as the start.
        const auto tilesAt = std::uint32_t{732};
        const auto mapAt = static_cast<std::uint32_t>(tilesAt + tiles.size() + 500);
        std::vector<FoundStream> found;
        ASSERT_TRUE(format.scan(image, kDefaultScanMinimum, found));
        // The lambda holds the list by reference and is called afresh after each scan, so it
        // searches the newest results. The tilemap's absence after the last scan also shows that a
        // scan replaces the list instead of adding to it.
        const auto at = [&](std::uint32_t address) {
            return std::find_if(found.begin(), found.end(),
                                [&](const FoundStream& s) { return s.address == address; });
        };
        ASSERT_NE(at(tilesAt), found.end());
        EXPECT_EQ(at(tilesAt)->consumed, tiles.size());
        EXPECT_EQ(at(tilesAt)->output, 96u * 32);
        ASSERT_NE(at(mapAt), found.end());
        EXPECT_EQ(at(mapAt)->consumed, map.size());
        EXPECT_EQ(at(mapAt)->output, 2048u);
        ExpectScanCovers(format, image, kDefaultScanMinimum, found);
        ASSERT_TRUE(format.scan(image, 100, found));
        ExpectScanCovers(format, image, 100, found);
        // A higher minimum leaves the tilemap's 2048 bytes out.
        ASSERT_TRUE(format.scan(image, 3000, found));
        // The tiles write 96 * 32 = 3072 bytes, just above this minimum.
        EXPECT_NE(at(tilesAt), found.end());
        EXPECT_EQ(at(mapAt), found.end());
        ExpectScanCovers(format, image, 3000, found);
    }
}

TEST(Compression, ScanSkipsStreamsThatWriteTooLittle) {
    // Literal bytes write no more than they take: never 1.5 times their length.
    Bytes raw;
    std::string error;
    ASSERT_TRUE(Format("lz2").encode(Random(4000, 8), raw, error));
    std::vector<FoundStream> found;
    ASSERT_TRUE(Format("lz2").scan(raw, 1, found));
    // Only address 0 is ruled out, not the whole list: some offset inside the random bytes may
    // happen to decode as a plausible stream, and the coverage check deals with those.
    EXPECT_TRUE(std::none_of(found.begin(), found.end(),
                             [&](const FoundStream& s) { return s.address == 0; }));
    ExpectScanCovers(Format("lz2"), raw, 1, found);
    // Nothing but an end marker, and an empty image.
    ASSERT_TRUE(Format("lz2").scan(Hex("FF"), 1, found));
    EXPECT_TRUE(found.empty());
    ASSERT_TRUE(Format("hal").scan({}, 1, found));
    EXPECT_TRUE(found.empty());
}
