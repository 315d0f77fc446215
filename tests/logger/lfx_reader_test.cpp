// The module logger file reader over files the simulator's own writer made
// (tests/logger/lfx_cases.py) and over small hand-built byte strings for the
// structure errors.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "logger/LfxFile.h"
#include "logger/LoggerOstra.h"
#include "tests/runtime/test_util.h"
#include "app/Kolv.h"

namespace {

using namespace kolv;

// 2027-03-02 00:00 UTC in seconds since 1900, the time base of the program's stamps.
constexpr rt::time1900_t T0 = 1803945600LL + rt::kUnixTo1900;

class LfxCases : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    // The folder with the generated files, shared by the tests of this suite. It is made once
    // before the first test and deleted, with the pointer cleared, after the last; the tests just
    // read from it.
    static inline testutil::TempDir* dir = nullptr;
    static void SetUpTestSuite() {
        dir = new testutil::TempDir;
        const std::string cmd = "/usr/bin/python3 " KOLV_SOURCE_DIR "/tests/logger/lfx_cases.py " + dir->path();
        // The script must have succeeded, or each later Read would fail on a missing file and hide
        // the cause.
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    // The case read and finished as the window takes it.
    static LfxStore Read(const std::string& name, int* result = nullptr) {
        LfxStore s;
        const int r = ParseLfx(testutil::readAll(dir->file(name + ".lfx")), s);
        if (result) *result = r;
        // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_NE(r, LfxReadFailure) << name;
        // Parsing alone gives the raw stamps and values. Extremes, units and decimals are checked
        // on the finished store, so this step must follow.
        FinishLoggerOstra(s);
        return s;
    }
};

// Intervals are in minutes: two stamps 900 seconds apart give 900 / 60 = 15. A single record has
// no second stamp to measure from, and the interval is 0.
TEST_F(LfxCases, IntervalFromItsElementOrFromTheFirstTwoStamps) {
    const struct {
        const char* file;
        int interval;
    } cases[] = {
        {"interval_one_octet", 15}, {"interval_two_octets", 15}, {"derived_interval", 15},
        {"derived_zero", 15}, {"one_record", 0},
    };
    for (const auto& c : cases) {
        const LfxStore s = Read(c.file);
        ASSERT_EQ(s.NumLogSeq, 1) << c.file;
        EXPECT_EQ(s.LS[0].Interval, c.interval) << c.file;
    }
}

TEST_F(LfxCases, SequencesOfBothFormsHoldTheirOwnRecordsNewestFirst) {
    const LfxStore s = Read("element_then_flat");
    ASSERT_EQ(s.NumLogSeq, 2);
    // The sequences share the arrays LogStamp and LogVal, and each knows where its part begins.
    // The first has one record of one channel, so the second starts at index 1 in both arrays.
    const LogSequence& a = s.LS[0];
    const LogSequence& b = s.LS[1];
    EXPECT_EQ(a.Records, 1u);
    EXPECT_EQ(a.Channels, 1u);
    EXPECT_EQ(a.StartStamp, T0);
    // The flat form also sets the sequence's start and indexes.
    EXPECT_EQ(b.Records, 2u);
    EXPECT_EQ(b.Channels, 2u);
    EXPECT_EQ(b.FirstStamp, 1u);
    EXPECT_EQ(b.FirstValue, 1u);
    EXPECT_EQ(b.StartStamp, T0);
    EXPECT_EQ(b.StopStamp, T0 + 900);
    EXPECT_EQ(s.LogStamp[b.FirstStamp], T0 + 900);
    // Values lie record by record, newest first, with the channels side by side. Index 1 and 2 are
    // the newest record's 6.0 and 1100.0, and index 3 is channel 0 of the older one. The stored
    // 1100.0 stays undivided although its unit is already [kW].
    EXPECT_EQ(s.LogVal[b.FirstValue], 6.0f);
    EXPECT_EQ(s.LogVal[b.FirstValue + 1], 1100.0f);
    EXPECT_EQ(s.LogVal[b.FirstValue + 2], 5.0f);
    EXPECT_EQ(s.LS[1].MaxTime[1], T0 + 900);
    EXPECT_STREQ(s.LS[1].ChanUnit[1], "[kW]");
}

TEST_F(LfxCases, ValidityRulesMarksAndExtremes) {
    const struct {
        const char* file;
        double min, max;
        std::vector<std::string> cells;  // newest first
    } cases[] = {
        {"power_factor", -1.0005f, 1.0005f, {"   -1.000", "      ---", "    1.000", "    0.900"}},
        {"frequency", 45.0, 65.0, {"    50.00", "      >65", "      <45", "    65.00", "    45.00"}},
        {"all_invalid", 1e100, -1e100, {"      OVL", "      OVL"}},
    };
    for (const auto& c : cases) {
        const LfxStore s = Read(c.file);
        const LogSequence& q = s.LS[0];
        // With no valid value at all the extremes keep their start values, 1e100 and -1e100. The
        // power factor limits are written as float literals because the extremes come from float
        // data, and the nearest double would differ.
        EXPECT_EQ(q.MinVal[0], c.min) << c.file;
        EXPECT_EQ(q.MaxVal[0], c.max) << c.file;
        ASSERT_EQ(q.Records, c.cells.size()) << c.file;
        for (std::size_t i = 0; i < c.cells.size(); ++i)
            EXPECT_EQ(LogCell(q, 0, s.LogVal[q.FirstValue + i]), c.cells[i]) << c.file << " " << i;
    }
    // No valid value: the largest prefix and no decimals.
    const LfxStore s = Read("all_invalid");
    // The start values of 1e100 in magnitude are what drives the scaling here.
    EXPECT_STREQ(s.LS[0].ChanUnit[0], "[GV]");
    EXPECT_EQ(s.LS[0].Decimals[0], 0);
}

// 231.0 is reached at T0 and again later. The time kept is T0, so an equal value in a newer record
// must not take it over.
TEST_F(LfxCases, TheOlderOfEqualMaximaKeepsIt) {
    const LfxStore s = Read("equal_maxima");
    EXPECT_EQ(s.LS[0].MaxVal[0], 231.0);
    EXPECT_EQ(s.LS[0].MaxTime[0], T0);
    EXPECT_EQ(s.LS[0].MinTime[0], T0 + 900);
}

TEST_F(LfxCases, WriterOptionsGiveTheSameSequences) {
    const LfxStore demo = Read("demo");
    ASSERT_EQ(demo.NumLogSeq, 2);
    EXPECT_STREQ(demo.DevName, "Kolv demo module");
    EXPECT_EQ(demo.DevID[0], 0x00);
    EXPECT_EQ(demo.DevID[2], 0x8c);
    EXPECT_EQ(demo.LS[1].Records, 96u);
    EXPECT_EQ(demo.LS[1].Channels, 12u);
    EXPECT_EQ(demo.LS[0].Interval, 60);
    // The same data written in other encodings. Comparing the whole stamp and value arrays also
    // covers the order of the records and the place of each sequence.
    for (const char* other : {"demo_flat", "demo_name_eoc", "demo_no_wrappers"}) {
        const LfxStore s = Read(other);
        ASSERT_EQ(s.NumLogSeq, 2) << other;
        EXPECT_STREQ(s.DevName, demo.DevName) << other;
        for (int n = 0; n < 2; ++n) {
            EXPECT_EQ(s.LS[n].Records, demo.LS[n].Records) << other;
            EXPECT_EQ(s.LS[n].StartStamp, demo.LS[n].StartStamp) << other;
            EXPECT_EQ(s.LS[n].StopStamp, demo.LS[n].StopStamp) << other;
        }
        EXPECT_EQ(s.LogStamp, demo.LogStamp) << other;
        EXPECT_EQ(s.LogVal, demo.LogVal) << other;
    }
}

// asn1crypto's BER parser, independent of our writer and our reader, reads
// the files of the standard form (sequence elements, record wrappers, a
// definite name): the reader must take from them what it does.
TEST_F(LfxCases, AnIndependentParserReadsTheStandardFormAsTheReaderDoes) {
    for (const char* name : {"interval_one_octet", "interval_two_octets", "derived_interval", "derived_zero",
                             "one_record", "power_factor", "frequency", "all_invalid", "equal_maxima", "empty_middle",
                             "unbalance", "wide", "extremes", "demo"}) {
        SCOPED_TRACE(name);
        const std::string file = dir->file(std::string(name) + ".lfx");
        // The other parser prints name, sequences and records as lines of text. The text built
        // below has to match that format character for character.
        const std::string theirs =
            testutil::commandOutput("/usr/bin/python3 " KOLV_SOURCE_DIR "/tests/logger/lfx_asn1.py " + file);
        LfxStore s;
        ASSERT_NE(ParseLfx(testutil::readAll(file), s), LfxReadFailure);
        // Prints the bytes as they lie in memory. 230.0f gives "00006643" on a little-endian host,
        // the same order as in the file, so floats are compared bit by bit and even a NaN must
        // match.
        auto hex = [](const void* p, std::size_t n) {
            std::string out;
            char b[3];
            for (std::size_t i = 0; i < n; ++i) {
                std::snprintf(b, sizeof b, "%02x", static_cast<const unsigned char*>(p)[i]);
                out += b;
            }
            return out;
        };
        std::string ours = "name " + hex(s.DevName, std::strlen(s.DevName)) + "\n";
        for (int n = 0; n < s.NumLogSeq; ++n) {
            const LogSequence& q = s.LS[n];
            ours += "seq codes=" + hex(q.Codes, q.Channels) + " interval=" + std::to_string(q.Interval) +
                    " records=" + std::to_string(q.Records) + "\n";
            // Follows the storage order, newest record first: value j of record i is at FirstValue
            // + i * Channels + j.
            for (std::uint32_t i = 0; i < q.Records; ++i) {
                ours += "rec " + std::to_string(s.LogStamp[q.FirstStamp + i]);
                for (std::uint32_t j = 0; j < q.Channels; ++j)
                    ours += " " + hex(&s.LogVal[q.FirstValue + i * q.Channels + j], 4);
                ours += "\n";
            }
        }
        EXPECT_EQ(ours, theirs);
    }
}

TEST_F(LfxCases, NewestSequenceWithData) {
    const LfxStore s = Read("empty_middle");
    ASSERT_EQ(s.NumLogSeq, 3);
    EXPECT_EQ(s.LS[1].Records, 0u);
    // The result counts from 1, so 3 stands for LS[2]. The empty sequence in the middle still
    // takes up a number.
    EXPECT_EQ(NewestLogSeq(s), 3);
}

// ---- structure errors on hand-built bytes ----------------------------------

std::string Bytes(std::initializer_list<int> b) {
    // Built octet by octet because the data contains zeros, at which a plain C string would end.
    std::string s;
    for (int c : b) s.push_back(static_cast<char>(c));
    return s;
}

// A sequence of one channel (code 2) and one wrapped record.
const std::string kSequence = Bytes({0x63, 0x80, 0x44, 0x01, 0x02, 0x45, 0x01, 0x0F, 0x30, 0x0C, 0x80, 0x04, 0x00,
                                     0x00, 0x00, 0x6B, 0x81, 0x04, 0x00, 0x00, 0x66, 0x43, 0x00, 0x00});
// Wraps the elements in an outer one of open length (0x80), closed by two zero octets. kSequence
// is built the same way: channel code 2, interval 15, and a record of 12 octets holding a stamp
// and a value of 2 + 4 octets each. The value 00 00 66 43, low octet first, is 230.0.
std::string File(const std::string& inner) { return Bytes({0x60, 0x80}) + inner + Bytes({0x00, 0x00}); }

TEST(LfxStructure, EveryTruncationIsAStructureError) {
    const std::string good = File(Bytes({0x41, 0x06, 1, 2, 3, 4, 5, 6, 0x42, 0x02, 'A', 'B'}) + kSequence);
    LfxStore whole;
    // The whole file must be accepted first; otherwise the failures in the loop would say nothing
    // about truncation.
    ASSERT_GT(ParseLfx(good, whole), 0);
    ASSERT_EQ(whole.LS[0].Records, 1u);
    // Goes from the empty string up to the file short of its last octet. Even that one fails,
    // because the outer element's end mark is then incomplete.
    for (std::size_t n = 0; n < good.size(); ++n) {
        LfxStore s;
        EXPECT_EQ(ParseLfx(good.substr(0, n), s), LfxReadFailure) << n;
    }
}

// Each case breaks one rule. 0x84 announces four length octets, and 0x7FFFFFFF points far past the
// end. The wrapper of 3 octets has a child that needs 6. Stamps and values must have their full
// length, and channel set, interval and stamp are refused until a sequence has begun.
TEST(LfxStructure, BadFilesAreRefused) {
    std::string deep;
    for (int i = 0; i < 17; ++i) deep += Bytes({0x60, 0x80});
    std::string many;
    // An empty sequence takes two octets, so removing two below leaves 256, the largest number
    // accepted.
    for (int i = 0; i < 257; ++i) many += Bytes({0x43, 0x00});
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"five length octets", File(Bytes({0x42, 0x85, 0, 0, 0, 0, 1, 'A'}))},
        {"length past the end", File(Bytes({0x42, 0x84, 0x7F, 0xFF, 0xFF, 0xFF, 'A'}))},
        {"stamp of three octets", File(Bytes({0x43, 0x00, 0x80, 0x03, 1, 2, 3}))},
        {"value of length 0", File(Bytes({0x43, 0x00, 0x81, 0x00}))},
        {"24 channels", File(Bytes({0x43, 0x00, 0x44, 24}) + std::string(24, '\x02'))},
        {"channel set before a sequence", File(Bytes({0x44, 0x01, 0x02}) + kSequence)},
        {"interval before a sequence", File(Bytes({0x45, 0x01, 0x0F}) + kSequence)},
        {"stamp before a sequence", File(Bytes({0x80, 0x04, 0, 0, 0, 0}) + kSequence)},
        {"child past its wrapper", File(Bytes({0x43, 0x00, 0x30, 0x03, 0x80, 0x04, 0, 0, 0, 0}))},
        {"257 sequences", File(many)},
        {"17 levels", File(deep)},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        LfxStore s;
        EXPECT_EQ(ParseLfx(c.bytes, s), LfxReadFailure) << c.what;
    }
    LfxStore s;
    EXPECT_NE(ParseLfx(File(many.substr(2)), s), LfxReadFailure);
    EXPECT_EQ(s.NumLogSeq, 256);
}

// The identity has ten octets of which eight are kept, the name 60 characters of which 51 are
// kept. The rest must still be passed over in the data, or it would be read as elements and the
// sequence behind it would be lost. The second form has no length, and its name runs to the zero
// pair.
TEST(LfxStructure, OversizeIdentityAndNameKeepTheirStores) {
    const std::string longName(60, 'N');
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"definite", File(Bytes({0x41, 0x0A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x42, 60}) + longName + kSequence)},
        {"to its end mark", File(Bytes({0x41, 0x0A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x42, 0x00}) + longName +
                                 Bytes({0x00, 0x00}) + kSequence)},
    };
    for (const auto& c : cases) {
        LfxStore s;
        ASSERT_GT(ParseLfx(c.bytes, s), 0) << c.what;
        EXPECT_EQ(std::string(s.DevName), longName.substr(0, 51)) << c.what;
        EXPECT_EQ(s.DevID[7], 8) << c.what;
        EXPECT_EQ(s.LS[0].Records, 1u) << c.what;  // the elements after them are read as such
    }
}

TEST(LfxStructure, UnknownPrimitivesArePassedOver) {
    // A universal, a private and an application element of tag 9 whose
    // contents look like a stamp.
    const std::string junk = Bytes({0x04, 0x06, 0x80, 0x04, 1, 2, 3, 4, 0xC1, 0x02, 0x80, 0x00, 0x49, 0x01, 0x80});
    // If the reader looked inside the first junk element it would find 80 04, a stamp before any
    // sequence, which is an error. One stamp in the store shows that just the real record was
    // taken.
    LfxStore s;
    ASSERT_GT(ParseLfx(File(junk + kSequence), s), 0);
    EXPECT_EQ(s.NumLogSeq, 1);
    EXPECT_EQ(s.LS[0].Records, 1u);
    EXPECT_EQ(s.LogStamp.size(), 1u);
}

TEST(LfxStructure, RecordsNeverReachBeyondTheirValues) {
    // Two stamps but only one value for one channel.
    LfxStore s;
    // Taken low octet first, the second stamp is 0x384 = 900 seconds after the first. It has no
    // value of its own, so one complete record remains.
    ASSERT_GT(ParseLfx(File(Bytes({0x43, 0x00, 0x44, 0x01, 0x02, 0x80, 0x04, 0, 0, 0, 0x6B, 0x81, 0x04, 0, 0, 0x66,
                                   0x43, 0x80, 0x04, 0x84, 0x03, 0, 0x6B})),
                           s),
              0);
    EXPECT_EQ(s.LS[0].Records, 1u);
    // Finishing walks over the counted records. With two of them it would read past the single
    // value, so the count has to be cut before this step.
    FinishLoggerOstra(s);
    EXPECT_EQ(s.LS[0].MaxVal[0], 230.0);
}

// ---- scaling and cells -----------------------------------------------------

TEST(LfxScaling, UnitsDecimalsAndDivisors) {
    // The prefix follows the size of the values, and the decimals follow the scaled maximum so
    // that about four digits show: 231 gets one, 27.6 kW two, 5.5 A and 2.5 MVA three.
    const struct {
        int code;
        double min, max;
        const char* unit;
        int decimals;
        double divisor;
    } cases[] = {
        {2, 228.0, 231.0, "[V]", 1, 1},
        {13, 1000.0, 27600.0, "[kW]", 2, 1e3},
        {9, 0.4, 5.5, "[A]", 3, 1},
        {39, 0.0, 2.5e6, "[MVA]", 3, 1e6},
        // Fixed units keep no prefix whatever a stray value says.
        {43, 49.9, 900.0, "[Hz]", 2, 1},
        {109, 49.9, 5e6, "[Hz]", 2, 1},
        {44, -1.0, 1000.0, "[-]", 3, 1},
        {52, 0.0, 2000.0, "[%]", 1, 1},
        {0, 0.0, 2000.0, "[%]", 1, 1},
    };
    for (const auto& c : cases) {
        // A sequence made by hand, with just the code and the extremes set; no records are needed
        // for the scaling.
        LogSequence q;
        q.Channels = 1;
        q.Codes[0] = static_cast<std::uint8_t>(c.code);
        q.MinVal[0] = c.min;
        q.MaxVal[0] = c.max;
        LogScaling(q);
        EXPECT_STREQ(q.ChanUnit[0], c.unit) << c.code;
        EXPECT_EQ(q.Decimals[0], c.decimals) << c.code;
        EXPECT_EQ(q.Divisor[0], c.divisor) << c.code;
    }
}

// A cell is two spaces and a number at least 7 wide. 999999.9 and -99999.9 need 8 characters and
// become "undef", while -9999.9 fits with exactly 7. 1e31 and NaN are marked "OVL" instead. Zero
// decimals still show one, as 12.0 does.
TEST(LfxScaling, EveryCellIsNineWide) {
    LogSequence q;
    q.Channels = 1;
    q.Codes[0] = 2;
    q.Divisor[0] = 1;
    const struct {
        int decimals;
        float v;
        const char* cell;
    } cases[] = {
        {1, 230.04f, "    230.0"}, {2, 49.987f, "    49.99"},   {3, 0.5f, "    0.500"},    {4, 1.23456f, "   1.2346"},
        {0, 12.0f, "     12.0"}, {1, 999999.9f, "    undef"}, {1, 1e6f, "    undef"},   {1, -1e20f, "    undef"},
        {1, -99999.9f, "    undef"}, {1, -9999.9f, "  -9999.9"}, {1, 1e31f, "      OVL"},
        {1, NAN, "      OVL"},
    };
    for (const auto& c : cases) {
        q.Decimals[0] = c.decimals;
        const std::string cell = LogCell(q, 0, c.v);
        EXPECT_EQ(cell, c.cell) << c.v;
        EXPECT_EQ(cell.size(), 9u) << c.v;
    }
}

TEST(LfxScaling, CellsRoundAsTheCLibraryDoes) {
    // Halfway cases of every precision (0.25, 0.125, 2.675 ...) and a spread
    // of ordinary values: the cell is "  %7.Nf" of the value.
    LogSequence q;
    q.Channels = 1;
    q.Codes[0] = 2;
    q.Divisor[0] = 1;
    std::vector<float> values;
    // Sixteenths are exact in binary, so the ties are real ones, and the C library's default
    // rounding takes them to the even digit: 0.125 becomes 0.12 with two decimals.
    for (int k = -2000; k <= 2000; ++k) values.push_back(static_cast<float>(k) / 16.0f);
    // Most of these are not exact as float, and the stored value decides: 2.675f is slightly below
    // 2.675 and gives 2.67. 99999.95f rounds up to 100000.0 with one decimal, which is too wide
    // for a cell although the value before rounding looks as if it fits.
    for (float v : {2.675f, 0.0005f, 0.00005f, 1.00005f, 230.05f, 49.995f, -0.04f, -0.0f, 99999.95f, 9999.995f})
        values.push_back(v);
    for (int k = 1; k < 3000; ++k) values.push_back(static_cast<float>(k) * 7.31f - 9000.0f);
    for (int decimals : {1, 2, 3, 4}) {
        q.Decimals[0] = decimals;
        for (float v : values) {
            char b[64];
            std::snprintf(b, sizeof b, "  %7.*f", decimals, static_cast<double>(v));
            // The limit applies to the text after rounding: more than 9 characters means the
            // number itself needed more than 7.
            const std::string expected = std::strlen(b) > 9 ? "    undef" : b;
            // Stops at the first difference, since one rounding error would otherwise repeat over
            // thousands of values.
            ASSERT_EQ(LogCell(q, 0, v), expected) << v << " with " << decimals;
        }
    }
}

}  // namespace
