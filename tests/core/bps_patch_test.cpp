#include "core/bps_patch.h"
#include "core/crc32.h"
#include "core/ips_patch.h"

#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using test_files::Bytes;

enum Kind : unsigned { kSourceRead, kTargetRead, kSourceCopy, kTargetCopy };

std::string Hex8(std::uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

void Put32(Bytes& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
}

void PutNumber(Bytes& out, std::uint64_t v) {
    for (;;) {
        const auto x = static_cast<std::uint8_t>(v & 0x7F);
        v >>= 7;
        if (v == 0) {
            out.push_back(static_cast<std::uint8_t>(0x80 | x));
            return;
        }
        out.push_back(x);
        --v;
    }
}

// Writes a patch action by action and works out the target those actions make, by the
// format's rules, as it goes.
class CPatchBuilder {
public:
    explicit CPatchBuilder(Bytes source, std::uint64_t targetSize = 0,
                           const std::string& metadata = "")
        : m_source(std::move(source)), m_targetSize(targetSize) {
        m_patch = {'B', 'P', 'S', '1'};
        PutNumber(m_patch, m_source.size());
        m_sizeAt = m_patch.size();
        PutNumber(m_patch, targetSize); // rewritten by Finish unless fixed
        PutNumber(m_patch, metadata.size());
        m_patch.insert(m_patch.end(), metadata.begin(), metadata.end());
    }

    CPatchBuilder& SourceRead(std::size_t n) {
        Act(kSourceRead, n);
        for (std::size_t k = 0; k < n; ++k) {
            m_target.push_back(At(m_source, m_target.size()));
        }
        return *this;
    }
    CPatchBuilder& TargetRead(const Bytes& data) {
        Act(kTargetRead, data.size());
        m_patch.insert(m_patch.end(), data.begin(), data.end());
        m_target.insert(m_target.end(), data.begin(), data.end());
        return *this;
    }
    CPatchBuilder& SourceCopy(std::size_t n, long long delta) {
        Act(kSourceCopy, n);
        Offset(delta);
        m_sourceRel += delta;
        for (std::size_t k = 0; k < n; ++k) {
            m_target.push_back(At(m_source, static_cast<std::size_t>(m_sourceRel++)));
        }
        return *this;
    }
    CPatchBuilder& TargetCopy(std::size_t n, long long delta) {
        Act(kTargetCopy, n);
        Offset(delta);
        m_targetRel += delta;
        for (std::size_t k = 0; k < n; ++k) {
            m_target.push_back(At(m_target, static_cast<std::size_t>(m_targetRel++)));
        }
        return *this;
    }
    CPatchBuilder& Raw(const Bytes& bytes) {
        m_patch.insert(m_patch.end(), bytes.begin(), bytes.end());
        return *this;
    }

    // With the target size as built (unless given), the source's and the built target's
    // CRC-32 (or those given) and the patch's own.
    Bytes Finish(bool keepSize = false, const std::uint32_t* targetCrc = nullptr,
                 const std::uint32_t* sourceCrc = nullptr) const {
        Bytes patch = m_patch;
        if (!keepSize) {
            Bytes head(patch.begin(), patch.begin() + static_cast<long>(m_sizeAt));
            PutNumber(head, m_target.size());
            Bytes rest(patch.begin() + static_cast<long>(m_sizeAt) +
                           static_cast<long>(SizeBytes(m_targetSize)),
                       patch.end());
            head.insert(head.end(), rest.begin(), rest.end());
            patch = head;
        }
        Put32(patch, sourceCrc != nullptr ? *sourceCrc : Crc32(m_source.data(), m_source.size()));
        Put32(patch, targetCrc != nullptr ? *targetCrc : Crc32(m_target.data(), m_target.size()));
        Put32(patch, Crc32(patch.data(), patch.size()));
        return patch;
    }

    const Bytes& Target() const { return m_target; }
    const Bytes& Source() const { return m_source; }

private:
    static std::uint8_t At(const Bytes& b, std::size_t i) { return i < b.size() ? b[i] : 0; }
    static std::size_t SizeBytes(std::uint64_t v) {
        Bytes b;
        PutNumber(b, v);
        return b.size();
    }
    void Act(unsigned kind, std::size_t n) {
        PutNumber(m_patch, (std::uint64_t{n} - 1) << 2 | kind);
    }
    void Offset(long long delta) {
        PutNumber(m_patch, delta < 0 ? static_cast<std::uint64_t>(-delta) << 1 | 1
                                     : static_cast<std::uint64_t>(delta) << 1);
    }

    Bytes m_source;
    std::uint64_t m_targetSize;
    Bytes m_patch;
    std::size_t m_sizeAt = 0;
    Bytes m_target;
    long long m_sourceRel = 0;
    long long m_targetRel = 0;
};

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes Alphabet() {
    return Text("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
}

BpsResult Apply(const Bytes& patch, Bytes& image, bool ignoreChecksum = false) {
    BpsApplyOptions options;
    options.ignoreChecksum = ignoreChecksum;
    return ApplyBpsPatch(patch.data(), patch.size(), image, options);
}

Bytes Create(const Bytes& source, const Bytes& target) {
    Bytes patch;
    std::string error;
    EXPECT_TRUE(
        CreateBpsPatch(source.data(), source.size(), target.data(), target.size(), patch, error))
        << error;
    return patch;
}

// How many target bytes each kind of action makes, read independently of the code under
// test.
struct Coverage {
    std::size_t bytes[4] = {};
    std::size_t actions[4] = {};
};

Coverage Cover(const Bytes& patch) {
    Coverage c;
    std::size_t at = 4;
    auto number = [&]() {
        std::uint64_t data = 0;
        std::uint64_t shift = 1;
        for (;;) {
            const std::uint8_t x = patch.at(at++);
            data += (x & 0x7F) * shift;
            if ((x & 0x80) != 0) {
                return data;
            }
            shift <<= 7;
            data += shift;
        }
    };
    number();
    number();
    at += number();
    while (at < patch.size() - 12) {
        const std::uint64_t n = number();
        const unsigned kind = n & 3;
        const std::size_t length = (n >> 2) + 1;
        c.bytes[kind] += length;
        ++c.actions[kind];
        if (kind == kTargetRead) {
            at += length;
        } else if (kind != kSourceRead) {
            number();
        }
    }
    return c;
}

TEST(BpsApply, EveryActionKindBuildsItsBytes) {
    CPatchBuilder b(Alphabet(), 0, "{\"title\": \"hack\"}");
    b.SourceRead(4)              // ABCD
        .TargetRead(Text("xyz")) // written
        .SourceCopy(3, 20)       // forward to 20
        .SourceCopy(5, -10)      // back before the first copy's end
        .SourceCopy(2, 0)        // straight on
        .TargetCopy(16, 4)       // from what TargetRead wrote, overlapping itself
        .TargetCopy(4, -20)      // back to the start
        .SourceRead(2)           // the source at the same place again
        .TargetCopy(7, 34);      // a run: from the byte before the output
    const Bytes patch = b.Finish();
    EXPECT_EQ(DetectPatchKind(patch.data(), patch.size()), PatchKind::Bps);

    BpsHeader header;
    ASSERT_TRUE(ReadBpsHeader(patch.data(), patch.size(), header).Ok());
    EXPECT_EQ(header.metadata, "{\"title\": \"hack\"}");
    EXPECT_EQ(header.sourceSize, Alphabet().size());
    EXPECT_EQ(header.targetSize, b.Target().size());

    Bytes image = Alphabet();
    const BpsResult r = Apply(patch, image);
    ASSERT_TRUE(r.Ok()) << r.message;
    EXPECT_FALSE(r.headered);
    EXPECT_TRUE(r.notes.empty());
    EXPECT_EQ(std::string(image.begin(), image.end()),
              std::string(b.Target().begin(), b.Target().end()));
    EXPECT_EQ(std::string(image.begin(), image.end()),
              "ABCDxyzUVWNOPQRSTxyzUVWNOPQRSTxyzABCDlmmmmmmmm");

    // Behind a copier header the copies count from where the target starts, after it.
    Bytes headered = test_files::WithCopierHeader(Alphabet());
    const Bytes copier(headered.begin(), headered.begin() + 512);
    ASSERT_TRUE(Apply(patch, headered).headered);
    EXPECT_TRUE(Bytes(headered.begin(), headered.begin() + 512) == copier);
    EXPECT_EQ(std::string(headered.begin() + 512, headered.end()),
              "ABCDxyzUVWNOPQRSTxyzUVWNOPQRSTxyzABCDlmmmmmmmm");
}

struct Refusal {
    const char* name;
    std::function<void(Bytes& patch, Bytes& image)> make;
    BpsFailure failure;
    std::vector<std::string> says;
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.name;
}

class BpsRefusal : public testing::TestWithParam<Refusal> {};

// Each check refuses with its own failure and says why; the image stays as it was.
TEST_P(BpsRefusal, LeavesTheImageAndSaysWhichCheckFailed) {
    Bytes patch;
    Bytes image;
    GetParam().make(patch, image);
    const Bytes before = image;
    const BpsResult r = Apply(patch, image);
    EXPECT_EQ(r.failure, GetParam().failure) << r.message;
    for (const std::string& text : GetParam().says) {
        EXPECT_NE(r.message.find(text), std::string::npos) << r.message << "\nlacks: " << text;
    }
    EXPECT_TRUE(image == before);
}

const std::uint32_t kAlphabetCrc = Crc32(Alphabet().data(), Alphabet().size());

Bytes Edited(Bytes b, std::size_t at) {
    b[at] ^= 0x20;
    return b;
}

// A patch (for the alphabet) with raw bytes as its actions, checksums all right.
Bytes RawActions(const Bytes& actions, std::uint64_t targetSize) {
    return CPatchBuilder(Alphabet(), targetSize).Raw(actions).Finish(true);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, BpsRefusal,
    testing::Values(
        Refusal{"NotBps",
                [](Bytes& p, Bytes& i) {
                    p = Text("PATCHEOF");
                    i = Alphabet();
                },
                BpsFailure::NotBps,
                {"not a BPS patch"}},
        Refusal{"Truncated",
                [](Bytes& p, Bytes& i) {
                    p = Text("BPS1\x80\x80\x80");
                    i = Alphabet();
                },
                BpsFailure::Truncated,
                {"cut short"}},
        Refusal{"PatchCrc",
                [](Bytes& p, Bytes& i) {
                    p = CPatchBuilder(Alphabet()).SourceRead(64).Finish();
                    p[5] ^= 1;
                    i = Alphabet();
                },
                BpsFailure::PatchCrc,
                {"damaged"}},
        Refusal{"HeaderCutShort",
                [](Bytes& p, Bytes& i) {
                    p = Text("BPS1");
                    p.insert(p.end(), 3, 0x00); // numbers that never end
                    Put32(p, kAlphabetCrc);
                    Put32(p, 0);
                    Put32(p, Crc32(p.data(), p.size()));
                    i = Alphabet();
                },
                BpsFailure::Header,
                {"header is cut short"}},
        Refusal{"MetadataRunsPastTheEnd",
                [](Bytes& p, Bytes& i) {
                    p = Text("BPS1");
                    PutNumber(p, 64);
                    PutNumber(p, 64);
                    PutNumber(p, 100);
                    p.push_back('x');
                    Put32(p, kAlphabetCrc);
                    Put32(p, 0);
                    Put32(p, Crc32(p.data(), p.size()));
                    i = Alphabet();
                },
                BpsFailure::Header,
                {"metadata (100 bytes) runs past"}},
        Refusal{"TargetTooLarge",
                [](Bytes& p, Bytes& i) {
                    p = CPatchBuilder(Alphabet(), std::uint64_t{1} << 33).Finish(true);
                    i = Alphabet();
                },
                BpsFailure::Header,
                {"8589934592", "4 GiB"}},
        Refusal{"SourceSize",
                [](Bytes& p, Bytes& i) {
                    p = CPatchBuilder(Alphabet()).SourceRead(64).Finish();
                    i = Alphabet();
                    i.pop_back();
                },
                BpsFailure::SourceSize,
                {"a ROM of 64 bytes", "this one has 63"}},
        Refusal{"SourceCrc",
                [](Bytes& p, Bytes& i) {
                    p = CPatchBuilder(Alphabet()).SourceRead(64).Finish();
                    i = Edited(Alphabet(), 3);
                },
                BpsFailure::SourceCrc,
                {"not the one the patch was made for",
                 Hex8(Crc32(Edited(Alphabet(), 3).data(), 64)), Hex8(kAlphabetCrc)}},
        Refusal{"SourceCrcWithoutHeader",
                [](Bytes& p, Bytes& i) {
                    p = CPatchBuilder(Alphabet()).SourceRead(64).Finish();
                    i = test_files::WithCopierHeader(Edited(Alphabet(), 3));
                },
                BpsFailure::SourceCrc,
                {"without its 512-byte copier header",
                 Hex8(Crc32(Edited(Alphabet(), 3).data(), 64)), Hex8(kAlphabetCrc)}},
        Refusal{"SourceReadPastTheSource",
                [](Bytes& p, Bytes& i) {
                    p = CPatchBuilder(Alphabet()).SourceRead(60).SourceRead(5).Finish();
                    i = Alphabet();
                },
                BpsFailure::Action,
                {"SourceRead action at byte", "reads past the end of the source"}},
        Refusal{"TargetReadPastThePatch",
                [](Bytes& p, Bytes& i) {
                    Bytes actions;
                    PutNumber(actions, (100 - 1) << 2 | kTargetRead);
                    actions.insert(actions.end(), {1, 2, 3});
                    p = RawActions(actions, 100);
                    i = Alphabet();
                },
                BpsFailure::Action,
                {"TargetRead action at byte 7 carries more bytes"}},
        Refusal{"SourceCopyBeforeTheStart",
                [](Bytes& p, Bytes& i) {
                    p = CPatchBuilder(Alphabet(), 4).Raw({0x8E, 0x8B}).Finish(true);
                    i = Alphabet();
                },
                BpsFailure::Action,
                {"SourceCopy action at byte 7 reads before the start"}},
        Refusal{"SourceCopyPastTheSource",
                [](Bytes& p, Bytes& i) {
                    p = CPatchBuilder(Alphabet()).SourceCopy(10, 60).Finish();
                    i = Alphabet();
                },
                BpsFailure::Action,
                {"SourceCopy action", "reads past the end of the source"}},
        Refusal{"TargetCopyOfUnwrittenBytes",
                [](Bytes& p, Bytes& i) {
                    p = CPatchBuilder(Alphabet()).SourceRead(4).TargetCopy(2, 4).Finish();
                    i = Alphabet();
                },
                BpsFailure::Action,
                {"TargetCopy action at byte", "not yet written"}},
        Refusal{"WritesPastTheTarget",
                [](Bytes& p, Bytes& i) {
                    p = CPatchBuilder(Alphabet(), 5).SourceRead(10).Finish(true);
                    i = Alphabet();
                },
                BpsFailure::Action,
                {"writes past the end of the target"}},
        Refusal{"ActionsLeaveTheTargetShort",
                [](Bytes& p, Bytes& i) {
                    p = CPatchBuilder(Alphabet(), 10).SourceRead(5).Finish(true);
                    i = Alphabet();
                },
                BpsFailure::Action,
                {"make 5 bytes of a target of 10"}},
        Refusal{"ActionCutShort",
                [](Bytes& p, Bytes& i) {
                    p = RawActions({0x84, 0x00}, 2); // a SourceRead, then a number that never ends
                    i = Alphabet();
                },
                BpsFailure::Action,
                {"action at byte 8 is cut short"}},
        Refusal{"CopyOffsetCutShort",
                [](Bytes& p, Bytes& i) {
                    p = RawActions({0x86}, 2); // SourceCopy without its offset
                    i = Alphabet();
                },
                BpsFailure::Action,
                {"SourceCopy action at byte 7 is cut short"}},
        Refusal{"TargetCrc",
                [](Bytes& p, Bytes& i) {
                    const std::uint32_t wrong = 0x12345678;
                    p = CPatchBuilder(Alphabet()).SourceRead(64).Finish(false, &wrong);
                    i = Alphabet();
                },
                BpsFailure::TargetCrc,
                {"patched ROM's CRC-32 is " + Hex8(kAlphabetCrc), "records 12345678"}}));

TEST(BpsApply, PatchCrcRefusalGivesBothValues) {
    Bytes patch = CPatchBuilder(Alphabet()).SourceRead(64).Finish();
    patch[5] ^= 1;
    const std::uint32_t recorded = patch[patch.size() - 4] | patch[patch.size() - 3] << 8 |
                                   patch[patch.size() - 2] << 16 |
                                   static_cast<std::uint32_t>(patch[patch.size() - 1]) << 24;
    const std::uint32_t actual = Crc32(patch.data(), patch.size() - 4);
    Bytes image = Alphabet();
    const BpsResult r = Apply(patch, image);
    EXPECT_EQ(r.failure, BpsFailure::PatchCrc);
    EXPECT_EQ(r.actualCrc, actual);
    EXPECT_EQ(r.expectedCrc, recorded);
    EXPECT_NE(
        r.message.find("its CRC-32 is " + Hex8(actual) + ", the patch records " + Hex8(recorded)),
        std::string::npos)
        << r.message;
}

// Asked to, a patch applies to a ROM whose CRC-32 differs, and the result says so.
TEST(BpsApply, IgnoringTheChecksumAppliesAndSaysSo) {
    const Bytes patch =
        CPatchBuilder(Alphabet()).SourceRead(4).TargetRead(Text("!!")).SourceRead(58).Finish();
    Bytes image = Edited(Alphabet(), 40);
    const Bytes before = image;
    ASSERT_EQ(Apply(patch, image).failure, BpsFailure::SourceCrc);

    const BpsResult r = Apply(patch, image, true);
    ASSERT_TRUE(r.Ok()) << r.message;
    EXPECT_TRUE(r.sourceCrcIgnored);
    EXPECT_TRUE(r.targetCrcIgnored); // the result cannot be the one the patch was made to give
    EXPECT_EQ(r.actualCrc, Crc32(before.data(), before.size()));
    EXPECT_EQ(r.expectedCrc, kAlphabetCrc);
    ASSERT_EQ(r.notes.size(), 2u);
    EXPECT_NE(r.notes[0].find(Hex8(r.actualCrc)), std::string::npos) << r.notes[0];
    EXPECT_NE(r.notes[0].find(Hex8(kAlphabetCrc)), std::string::npos) << r.notes[0];
    EXPECT_NE(r.notes[0].find("applied anyway"), std::string::npos) << r.notes[0];
    Bytes expected = before;
    expected[4] = expected[5] = '!';
    EXPECT_TRUE(image == expected);

    // The size is still checked: another ROM altogether is never patched.
    Bytes shorter(before.begin(), before.end() - 1);
    EXPECT_EQ(Apply(patch, shorter, true).failure, BpsFailure::SourceSize);
}

// A ROM with a copier header the patch was not made for: the patch applies after the
// header, which stays, and the result says so.
TEST(BpsApply, HeaderedRomKeepsItsHeader) {
    const Bytes rom = test_files::RandomBytes(0x8000, 4);
    Bytes edited = rom;
    for (std::size_t i = 0x100; i < 0x140; ++i) {
        edited[i] ^= 0x11;
    }
    edited.resize(0x9000, 0xFF);
    const Bytes patch = Create(rom, edited);

    Bytes image = test_files::WithCopierHeader(rom);
    const Bytes header(image.begin(), image.begin() + 512);
    const BpsResult r = Apply(patch, image);
    ASSERT_TRUE(r.Ok()) << r.message;
    EXPECT_TRUE(r.headered);
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_NE(r.notes[0].find("512-byte copier header"), std::string::npos);
    EXPECT_TRUE(Bytes(image.begin(), image.begin() + 512) == header);
    EXPECT_TRUE(Bytes(image.begin() + 512, image.end()) == edited);

    // The same patch on the bare ROM: no header said.
    Bytes bare = rom;
    const BpsResult plain = Apply(patch, bare);
    ASSERT_TRUE(plain.Ok()) << plain.message;
    EXPECT_FALSE(plain.headered);
    EXPECT_TRUE(plain.notes.empty());
    EXPECT_TRUE(bare == edited);
}

// An IPS patch has no checksum: it skips a copier header only when asked, and only in a
// file whose size shows one.
TEST(IpsApply, AfterCopierHeaderOnlyWhenAsked) {
    const Bytes rom = test_files::RandomBytes(0x8000, 5);
    Bytes edited = rom;
    edited[0x10] ^= 0xFF;
    edited.resize(0x8100, 0x00);
    Bytes ips;
    std::string error;
    ASSERT_TRUE(CreateIpsPatch(rom.data(), rom.size(), edited.data(), edited.size(), ips, error));

    const Bytes headered = test_files::WithCopierHeader(rom);
    Bytes image = headered;
    ASSERT_TRUE(ApplyIpsPatch(ips.data(), ips.size(), image, error, IpsTarget::AfterCopierHeader))
        << error;
    EXPECT_TRUE(image == test_files::WithCopierHeader(edited));

    Bytes asBefore = headered;
    ASSERT_TRUE(ApplyIpsPatch(ips.data(), ips.size(), asBefore, error, IpsTarget::WholeFile));
    EXPECT_EQ(asBefore[0x10], edited[0x10]); // written at 0x10 of the file, inside the header

    Bytes bare = rom;
    EXPECT_FALSE(ApplyIpsPatch(ips.data(), ips.size(), bare, error, IpsTarget::AfterCopierHeader));
    EXPECT_NE(error.find("no 512-byte copier header"), std::string::npos) << error;
    EXPECT_TRUE(bare == rom);
}

struct Pair {
    const char* name;
    std::function<void(Bytes& a, Bytes& b)> make;
};

void PrintTo(const Pair& c, std::ostream* os) {
    *os << c.name;
}

class BpsRoundTrip : public testing::TestWithParam<Pair> {};

// A patch made from a to b turns a into b, and one made from b to a turns b back.
TEST_P(BpsRoundTrip, BothDirections) {
    Bytes a;
    Bytes b;
    GetParam().make(a, b);
    for (int direction = 0; direction < 2; ++direction) {
        const Bytes& from = direction == 0 ? a : b;
        const Bytes& to = direction == 0 ? b : a;
        const Bytes patch = Create(from, to);
        BpsHeader header;
        ASSERT_TRUE(ReadBpsHeader(patch.data(), patch.size(), header).Ok());
        EXPECT_EQ(header.sourceCrc, Crc32(from.data(), from.size()));
        EXPECT_EQ(header.targetCrc, Crc32(to.data(), to.size()));
        Bytes image = from;
        const BpsResult r = Apply(patch, image);
        ASSERT_TRUE(r.Ok()) << direction << ": " << r.message;
        EXPECT_TRUE(r.notes.empty());
        EXPECT_EQ(image.size(), to.size()) << direction;
        EXPECT_TRUE(image == to) << direction;
    }
}

Bytes Random(std::size_t n, unsigned seed) {
    return test_files::RandomBytes(n, seed);
}

// A ROM-like file: stretches of random code and data between runs of padding.
Bytes Romlike(std::size_t n, unsigned seed) {
    Bytes b = Random(n, seed);
    std::mt19937 rng(seed + 100);
    for (std::size_t at = 0; at < n;) {
        at += rng() % 8192;
        const std::size_t len = std::min<std::size_t>(n - std::min(n, at), rng() % 2048);
        std::fill(b.begin() + static_cast<long>(std::min(n, at)),
                  b.begin() + static_cast<long>(std::min(n, at + len)), rng() % 2 ? 0x00 : 0xFF);
        at += len;
    }
    return b;
}

void Insert(Bytes& b, std::size_t at, const Bytes& what) {
    b.insert(b.begin() + static_cast<long>(at), what.begin(), what.end());
}

void MoveBlock(Bytes& b, std::size_t from, std::size_t to, std::size_t n) {
    const Bytes block(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + n));
    std::copy(block.begin(), block.end(), b.begin() + static_cast<long>(to));
}

constexpr std::size_t kPast16MiB = (std::size_t{17} << 20) + 12345;

INSTANTIATE_TEST_SUITE_P(
    Cases, BpsRoundTrip,
    testing::Values(Pair{"Identical", [](Bytes& a, Bytes& b) { a = b = Romlike(70000, 1); }},
                    Pair{"BothEmpty", [](Bytes&, Bytes&) {}},
                    Pair{"OneEmpty", [](Bytes& a, Bytes&) { a = Random(1000, 2); }},
                    Pair{"OneByte",
                         [](Bytes& a, Bytes& b) {
                             a = {1};
                             b = {2};
                         }},
                    Pair{"InPlaceEdits",
                         [](Bytes& a, Bytes& b) {
                             a = Romlike(300000, 3);
                             b = a;
                             std::mt19937 rng(3);
                             for (int k = 0; k < 300; ++k) {
                                 const std::size_t at = rng() % (b.size() - 64);
                                 for (std::size_t i = 0; i < 1 + rng() % 60; ++i) {
                                     b[at + i] = static_cast<std::uint8_t>(rng());
                                 }
                             }
                         }},
                    Pair{"InsertedAndCut",
                         [](Bytes& a, Bytes& b) {
                             a = Romlike(200000, 4);
                             b = a;
                             Insert(b, 1000, Random(777, 5));
                             b.erase(b.begin() + 50000, b.begin() + 52000);
                             Insert(b, 100000, Bytes(3000, 0xEE));
                         }},
                    Pair{"MovedBlocks",
                         [](Bytes& a, Bytes& b) {
                             a = Random(100000, 6);
                             b = a;
                             MoveBlock(b, 100, 60000, 32);
                             MoveBlock(b, 70001, 3, 4096);
                             MoveBlock(b, 20000, 20010, 5000); // overlapping its own old place
                         }},
                    Pair{"Runs",
                         [](Bytes& a, Bytes& b) {
                             a = Random(50000, 7);
                             b = a;
                             std::fill(b.begin() + 10, b.begin() + 20000, 0x00);
                             std::fill(b.begin() + 30000, b.end(), 0xFF);
                             b.resize(90000, 0xFF);
                         }},
                    Pair{"Unrelated",
                         [](Bytes& a, Bytes& b) {
                             a = Random(40000, 8);
                             b = Random(50000, 9);
                         }},
                    Pair{"SmallerThanABlock",
                         [](Bytes& a, Bytes& b) {
                             a = Text("short source");
                             b = Text("a short target, longer than its source");
                         }},
                    Pair{"Past16MiB", [](Bytes& a, Bytes& b) {
                             a = Romlike(kPast16MiB, 10);
                             b = a;
                             b[(std::size_t{16} << 20) + 5] ^= 1;
                             MoveBlock(b, 100, std::size_t{16} << 20 | 0x1234, 1000);
                             Insert(b, kPast16MiB - 100, Random(5000, 11));
                         }}));

// Moved blocks of 32 bytes are found wherever they start relative to the hashed blocks.
TEST(BpsCreate, MovedBlocksOf32BytesBecomeSourceCopies) {
    const Bytes source = Random(65536, 12);
    for (std::size_t k = 0; k < 16; ++k) {
        Bytes target = source;
        MoveBlock(target, 5000 + k, 40000, 32);
        const Bytes patch = Create(source, target);
        const Coverage c = Cover(patch);
        EXPECT_EQ(c.bytes[kSourceCopy], 32u) << k;
        EXPECT_EQ(c.bytes[kTargetRead], 0u) << k;
    }
}

// What each kind of change is made of.
TEST(BpsCreate, ChoosesTheActionForEachKindOfChange) {
    const Bytes source = Random(100000, 13);

    Bytes palette = source;
    for (std::size_t i = 30000; i < 30032; ++i) {
        palette[i] = static_cast<std::uint8_t>(i * 7 + 1) | 0x80;
        palette[i] = palette[i] == source[i] ? palette[i] ^ 1 : palette[i];
    }
    Coverage c = Cover(Create(source, palette));
    EXPECT_EQ(c.bytes[kTargetRead], 32u);
    EXPECT_EQ(c.bytes[kSourceRead], source.size() - 32);
    EXPECT_EQ(c.actions[kSourceCopy] + c.actions[kTargetCopy], 0u);

    Bytes fill = source;
    std::fill(fill.begin() + 1000, fill.begin() + 9000, 0x55);
    c = Cover(Create(source, fill));
    EXPECT_GE(c.bytes[kTargetCopy], 7999u);
    EXPECT_LE(c.bytes[kTargetRead], 1u);

    // After an insertion the rest of the file is the source, moved along.
    Bytes shifted = source;
    Insert(shifted, 1000, Random(100, 14));
    const Bytes patch = Create(source, shifted);
    c = Cover(patch);
    EXPECT_GE(c.bytes[kSourceCopy], source.size() - 1000 - 16);
    EXPECT_LT(patch.size(), 200u);
}

// How many bytes the format's variable-length number v takes.
std::size_t NumberSize(std::uint64_t v) {
    Bytes b;
    PutNumber(b, v);
    return b.size();
}

// The records of an IPS patch, read independently of the code under test: where each
// starts and how many bytes it writes.
std::vector<std::pair<std::size_t, std::size_t>> IpsRecords(const Bytes& ips) {
    std::vector<std::pair<std::size_t, std::size_t>> records;
    std::size_t at = 5;
    while (at + 3 <= ips.size() && !(ips[at] == 'E' && ips[at + 1] == 'O' && ips[at + 2] == 'F')) {
        const std::size_t offset =
            std::size_t{ips[at]} << 16 | std::size_t{ips[at + 1]} << 8 | ips[at + 2];
        std::size_t size = std::size_t{ips[at + 3]} << 8 | ips[at + 4];
        at += 5;
        if (size == 0) { // a run: its count, then the value
            size = std::size_t{ips[at]} << 8 | ips[at + 1];
            at += 3;
        } else {
            at += size;
        }
        records.emplace_back(offset, size);
    }
    return records;
}

// A patch of an edit in place is never much larger than the IPS patch of it. Over IPS's 8
// bytes ("PATCH", "EOF") it has a fixed cost: "BPS1", both sizes, the metadata's size, the
// three checksums and the SourceRead of the unchanged tail, 9 + 2 n(size) + n(4 size) bytes
// where n(v) is the size of the number v: 19 bytes from 516 KiB to 2 MiB, 21 from there to
// 64 MiB. Each changed stretch then costs the SourceRead before it and its TargetRead,
// n(4 (gap - 1)) + n(4 (length - 1)) bytes, where IPS spends 5 on its record: more only
// for a stretch of more than 32 bytes over 516 KiB past the last. A run filled with one byte
// costs up to 3 bytes more than IPS's run record, as TargetCopy says again where it copies
// from.
std::size_t BpsBound(const Bytes& ips, std::size_t size, std::size_t fills) {
    std::size_t bound = ips.size() + 9 + 2 * NumberSize(size) + NumberSize(4 * std::uint64_t{size});
    std::size_t end = 0;
    for (const auto& [offset, length] : IpsRecords(ips)) {
        const std::size_t gap = offset > end ? offset - end : 1;
        const std::size_t bps =
            NumberSize(4 * std::uint64_t{gap - 1}) + NumberSize(4 * std::uint64_t{length - 1});
        bound += bps > 5 ? bps - 5 : 0;
        end = std::max(end, offset + length);
    }
    return bound + 3 * fills;
}

struct InPlace {
    const char* name;
    std::size_t size;
    std::function<void(Bytes& rom)> edit;
    std::size_t fills = 0;
};

void PrintTo(const InPlace& c, std::ostream* os) {
    *os << c.name;
}

class BpsAgainstIps : public testing::TestWithParam<InPlace> {};

TEST_P(BpsAgainstIps, AtMostTheFormatsFixedCostLarger) {
    const Bytes rom = Romlike(GetParam().size, 15);
    Bytes edited = rom;
    GetParam().edit(edited);
    ASSERT_FALSE(edited == rom);
    Bytes ips;
    std::string error;
    ASSERT_TRUE(CreateIpsPatch(rom.data(), rom.size(), edited.data(), edited.size(), ips, error));
    const Bytes bps = Create(rom, edited);
    EXPECT_LE(bps.size(), BpsBound(ips, rom.size(), GetParam().fills))
        << "IPS " << ips.size() << ", BPS " << bps.size();
    Bytes image = rom;
    ASSERT_TRUE(Apply(bps, image).Ok());
    EXPECT_TRUE(image == edited);
}

// Flips a byte in the middle of the first stretch of 256 equal bytes from `from` on.
void ChangeInsideAFill(Bytes& rom, std::size_t from) {
    for (std::size_t at = from, same = 0; at + 1 < rom.size(); ++at) {
        same = rom[at + 1] == rom[at] ? same + 1 : 0;
        if (same == 255) {
            rom[at - 128] ^= 1;
            return;
        }
    }
    ADD_FAILURE() << "no fill";
}

void Scatter(Bytes& rom, unsigned seed, int count, std::size_t maxLength, bool runs) {
    std::mt19937 rng(seed);
    for (int k = 0; k < count; ++k) {
        const std::size_t at = rng() % rom.size();
        const std::size_t n = std::min(rom.size() - at, 1 + rng() % maxLength);
        const auto value = static_cast<std::uint8_t>(rng());
        for (std::size_t i = at; i < at + n; ++i) {
            rom[i] = runs ? value : static_cast<std::uint8_t>(rom[i] + 1 + rng() % 255);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, BpsAgainstIps,
    testing::Values(
        InPlace{"OneByte", 1 << 20, [](Bytes& r) { r[0x7FC0] ^= 1; }},
        InPlace{"FirstAndLastByte", 1 << 22,
                [](Bytes& r) {
                    r.front() ^= 1;
                    r.back() ^= 1;
                }},
        InPlace{"PaletteWords", 1 << 21, [](Bytes& r) { Scatter(r, 16, 400, 32, false); }},
        InPlace{"PaletteWordsIn4MiB", 1 << 22, [](Bytes& r) { Scatter(r, 17, 60, 32, false); }},
        InPlace{"TextBlocks", 1 << 20, [](Bytes& r) { Scatter(r, 18, 40, 3000, false); }},
        InPlace{"RewrittenBank", 1 << 21,
                [](Bytes& r) {
                    Scatter(r, 19, 1, 1, false);
                    for (std::size_t i = 0x10000; i < 0x30000; ++i) {
                        r[i] ^= 0x5A;
                    }
                }},
        InPlace{"DenseEdits", 1 << 20, [](Bytes& r) { Scatter(r, 20, 5000, 8, false); }},
        InPlace{"OneFill", 1 << 20, [](Bytes& r) { Scatter(r, 21, 1, 4000, true); }, 1},
        InPlace{"FillsAndWords", 1 << 22,
                [](Bytes& r) {
                    Scatter(r, 24, 8, 4000, true);
                    Scatter(r, 25, 100, 32, false);
                },
                8},
        InPlace{"NearlyAll16MiB", std::size_t{16} << 20,
                [](Bytes& r) { Scatter(r, 22, 3000, 64, false); }},
        // From about 2 MiB on the sizes and the SourceReads take 4 bytes each.
        InPlace{"OneByteIn3MiB", std::size_t{3} << 20, [](Bytes& r) { r[0x180000] ^= 1; }},
        InPlace{"FirstAndLastByteIn2MiB", std::size_t{2} << 20,
                [](Bytes& r) {
                    r.front() ^= 1;
                    r.back() ^= 1;
                }},
        InPlace{"OneByteInAFillIn3MiB", std::size_t{3} << 20,
                [](Bytes& r) { ChangeInsideAFill(r, 0x100000); }},
        InPlace{"PaletteWordsIn3MiB", std::size_t{3} << 20,
                [](Bytes& r) { Scatter(r, 26, 300, 32, false); }},
        InPlace{"StretchesFarApartIn3MiB", std::size_t{3} << 20,
                [](Bytes& r) {
                    for (std::size_t at :
                         {std::size_t{0x0C0000}, std::size_t{0x1A0000}, std::size_t{0x2F0000}}) {
                        for (std::size_t i = at; i < at + 5000; ++i) {
                            r[i] ^= 0x5A;
                        }
                    }
                }},
        InPlace{"OneByteIn16MiBFill", std::size_t{16} << 20,
                [](Bytes& r) { ChangeInsideAFill(r, 0x7FC0); }}));

TEST(BpsCreate, PastTheReachOfIps) {
    const Bytes rom = Romlike(kPast16MiB, 23);
    Bytes edited = rom;
    edited[kPast16MiB - 1] ^= 1;
    Bytes ips;
    std::string error;
    EXPECT_FALSE(CreateIpsPatch(rom.data(), rom.size(), edited.data(), edited.size(), ips, error));
    const Bytes bps = Create(rom, edited);
    EXPECT_LT(bps.size(), 40u);
    Bytes image = rom;
    ASSERT_TRUE(Apply(bps, image).Ok());
    EXPECT_TRUE(image == edited);
}

} // namespace
