// The rules the device logger's read, list and files share: block plan,
// value texts, list columns, the "*.KoD" reader and the file interval.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "logger/LoggerFile.h"
#include "logger/LoggerHeader.h"
#include "measure/Scaling.h"
#include "app/Kolv.h"

namespace {

using namespace kolv;

// The figures fit the largest multiple of n up to 16000 values and the largest multiple of 2 * n
// up to 120 registers. For n = 7 that gives 2285 * 7 = 15995 and 8 * 14 = 112.
TEST(LoggerRules, BlockPlanHoldsWholeRecords) {
    struct Case {
        int n, capacity, block;
    };
    const Case cases[] = {{1, 16000, 120}, {3, 15999, 120}, {7, 15995, 112}, {9, 15993, 108},
                          {11, 15994, 110}, {13, 15990, 104}, {14, 15988, 112}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(LogCapacity(c.n), c.capacity);
        EXPECT_EQ(LogBlockRegs(c.n), c.block);
        // A value takes two registers, so a remainder here would mean a block that ends inside a
        // record.
        EXPECT_EQ(LogBlockRegs(c.n) % (2 * c.n), 0);
    }
    // Without channels both functions return 0 instead of dividing by n, so a caller must be ready
    // for an empty plan.
    EXPECT_EQ(LogCapacity(0), 0);
    EXPECT_EQ(LogBlockRegs(0), 0);
}

TEST(LoggerRules, ValueTextsOfListAndFile) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float v;
        int group;
        bool unavailable;
        int decimals;
        const char* list;
        const char* file;
        bool valid;
    };
    // List texts are right-aligned in ten characters; in the file numbers are padded to seven and
    // the words stand unpadded. A number of ten characters turns into OVL: 12345678.9f is 12345679
    // as a float and would print as 12345679.0. The float 1.0005f lies just below 1.0005, so it
    // rounds down to 1.000.
    const Case cases[] = {
        {"power factor just inside", 1.0005f, ScalePowerFactor, false, 3, "     1.000", "  1.000", true},
        {"power factor outside", 1.002f, ScalePowerFactor, false, 3, "       ---", "---", false},
        {"power factor -inf", -inf, ScalePowerFactor, false, 3, "       ---", "---", false},
        {"frequency low", 44.9f, ScaleFrequency, false, 2, "       <45", "<45", false},
        {"frequency high", 70.0f, ScaleFrequency, false, 2, "       >65", ">65", false},
        {"frequency", 50.0f, ScaleFrequency, false, 2, "     50.00", "  50.00", true},
        {"overflow", 1e31f, ScaleVoltage, false, 1, "       OVL", "OVL", false},
        {"not a number", std::nanf(""), ScaleVoltage, false, 1, "       OVL", "OVL", false},
        {"minus infinity", -inf, ScaleVoltage, false, 1, "       OVL", "OVL", false},
        {"large negative", -9.5e30f, ScaleVoltage, false, 1, "       OVL", "OVL", false},
        {"not measured", 230.0f, ScaleVoltage, true, 1, "    inval.", "inval.", false},
        {"nine characters", 1234567.8f, ScaleVoltage, false, 1, " 1234567.8", "1234567.8", true},
        {"ten characters", 12345678.9f, ScaleVoltage, false, 1, "       OVL", "OVL", false},
        {"decimals 4", 0.25f, ScaleCurrent, false, 4, "    0.2500", " 0.2500", true},
        {"decimals 0 shows one", 12.5f, ScaleCurrent, false, 0, "      12.5", "   12.5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LogValueText t = FormatLogValue(c.v, c.group, c.unavailable, 1.0f, c.decimals);
        EXPECT_EQ(t.list, c.list);
        EXPECT_EQ(t.list.size(), 10u);
        EXPECT_EQ(t.file, c.file);
        EXPECT_EQ(t.valid, c.valid);
    }
    // Display units: the value divided by the group's divisor.
    const LogValueText kw = FormatLogValue(12500.0f, ScaleActivePower, false, 1000.0f, 2);
    // 12500 / 1000 prints as 12.50, five characters behind two blanks; shown carries the same
    // quantity as a number.
    EXPECT_EQ(kw.file, "  12.50");
    EXPECT_DOUBLE_EQ(kw.shown, 12.5);
}

// Nine characters pass whole behind one blank, while ten are cut to the first eight behind two.
// The column stays ten wide either way.
TEST(LoggerRules, ListColumnOfAFileField) {
    EXPECT_EQ(ListColumn("  12.5"), "      12.5");
    EXPECT_EQ(ListColumn("OVL"), "       OVL");
    EXPECT_EQ(ListColumn("123456789"), " 123456789");
    EXPECT_EQ(ListColumn("1234567890"), "  12345678");
}

// ---- "*.KoD" files --------------------------------------------------------

std::string Kod(const std::string& body) {
    // The test bodies are written with a bare \n; the \r added here gives them the CR LF line ends
    // of a real file.
    std::string out;
    for (char c : body) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The byte \x01 stands for a line break inside the description and is read back as \n. The literal
// is split behind it because the hex escape would otherwise swallow the leading letters of
// "feeder", which are hex digits too.
const std::string kGood = Kod(
    "Device: \t 5\tMain\x01" "feeder\n"
    "status\tdate\ttime\tP inc\tQ ind\n"
    "\t\t\t[kW]\t[kvar]\n"
    "OK\t01.03.27\t10:00:00\t  12.50\tOVL\n"
    "--\t01.03.27\t09:45:00\t  20.25\t  -3.1\n"
    "OK\t01.03.27\t09:30:00\t  20.25\t   4.0\n");

TEST(LoggerFileRead, HeaderListMarksAndExtremes) {
    KodFile k;
    ASSERT_TRUE(ParseLoggerText(kGood, k));
    EXPECT_EQ(k.head.AddrText, " 5");
    EXPECT_EQ(k.head.Descr, "Main\nfeeder");
    EXPECT_EQ(k.head.NumChannels, 2);
    EXPECT_EQ(k.head.NumRecords, 3);
    EXPECT_EQ(k.head.ChanName[1], "Q ind");
    EXPECT_EQ(k.head.ChanUnit[0], "[kW]");
    // Names are right-aligned to ten characters, so they stand over the value columns of the list.
    EXPECT_EQ(k.head.HeadLine1, "     P inc     Q ind");
    ASSERT_EQ(k.lines.size(), 3u);
    EXPECT_EQ(k.lines[0], "     12.50       OVL");
    // The "--" line gives the 0, and FirstGap is its index counted from the newest record, which
    // is 0.
    EXPECT_EQ(k.valid, (std::vector<char>{1, 0, 1}));
    EXPECT_EQ(k.head.FirstGap, 1);
    // "OVL" reads as 0; equal maxima: the newest record wins.
    EXPECT_DOUBLE_EQ(k.head.MaxVal[0], 20.25);
    EXPECT_EQ(k.head.MaxRec[0], 1);
    EXPECT_DOUBLE_EQ(k.head.MinVal[1], -3.1);
    EXPECT_DOUBLE_EQ(k.head.MaxVal[1], 4.0);
    EXPECT_EQ(k.head.Decimals[0], 2);
    // The times of the first two data lines are kept apart from the list texts. A tm counts months
    // from 0 and years from 1900, so March 2027 reads as 2 and 127.
    EXPECT_EQ(k.first.tm_hour, 10);
    EXPECT_EQ(k.second.tm_min, 45);
    EXPECT_EQ(k.second.tm_mday, 1);
    EXPECT_EQ(k.second.tm_mon, 2);
    EXPECT_EQ(k.second.tm_year, 127);
}

// A header needs three lines: three fields in the first, and in the other two at least one channel
// behind the three fixed columns. Fifteen channels are one more than the reader takes.
TEST(LoggerFileRead, MalformedHeadersAreRefused) {
    std::string many = "status\tdate\ttime";
    std::string units = "\t\t";
    // The comma keeps both appends in the loop body. The units start with two tabs, so three empty
    // fields stand below status, date and time.
    for (int j = 0; j < 15; ++j) many += "\tC" + std::to_string(j), units += "\tu";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"first line with two fields", Kod("Device: \t 5\nstatus\tdate\ttime\tP\n\t\t\tkW\n")},
        {"second line with three fields", Kod("Device: \t 5\tx\nstatus\tdate\ttime\n\t\t\tkW\n")},
        {"third line with three fields", Kod("Device: \t 5\tx\nstatus\tdate\ttime\tP\n\t\t\n")},
        {"only two lines", Kod("Device: \t 5\tx\nstatus\tdate\ttime\tP\n")},
        {"fifteen channels", Kod("Device: \t 5\tx\n" + many + "\n" + units + "\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KodFile k;
        EXPECT_FALSE(ParseLoggerText(c.text, k));
    }
}

TEST(LoggerFileRead, LongFieldsAreCutAndLongLinesRead) {
    // 14 names of 19 characters: line 2 is 296 characters long.
    std::string names = "status\tdate\ttime", units = "\t\t", data = "OK\t01.03.27\t10:00:00";
    for (int j = 0; j < 14; ++j) {
        // Each column has its own letter, so the check for 'a' + 13 = 'n' below proves that the
        // last name comes from the fourteenth field.
        names += "\t" + std::string(25, static_cast<char>('a' + j));
        units += "\t" + std::string(12, 'u');
        data += "\t12345678901";
    }
    const std::string text =
        Kod("Device: \t12345\t" + std::string(60, 'd') + "\n" + names + "\n" + units + "\n" + data + "\n");
    KodFile k;
    ASSERT_TRUE(ParseLoggerText(text, k));
    EXPECT_EQ(k.head.NumChannels, 14);
    // Texts over their limit are shortened, not refused: the address from 5 to 3 characters, the
    // description from 60 to 47, names from 25 to 19 and units from 12 to 9.
    EXPECT_EQ(k.head.AddrText, "123");
    EXPECT_EQ(k.head.Descr.size(), 47u);
    EXPECT_EQ(k.head.ChanName[13], std::string(19, 'n'));
    EXPECT_EQ(k.head.ChanUnit[0], std::string(9, 'u'));
    EXPECT_EQ(k.lines[0].size(), 140u);
    // Column 13 starts at 13 * 10 = 130, and its eleven digits are cut to eight.
    EXPECT_EQ(k.lines[0].substr(130), "  12345678");
}

TEST(LoggerFileRead, ShortDataLineKeepsItsColumns) {
    KodFile k;
    ASSERT_TRUE(ParseLoggerText(Kod("Device: \t 5\tx\nstatus\tdate\ttime\tP\tQ\n\t\t\tkW\tkvar\nOK\t01.03.27\n"), k));
    ASSERT_EQ(k.lines.size(), 1u);
    // Two missing values still fill 2 * 10 blanks, so a column can be found by its position in any
    // row.
    EXPECT_EQ(k.lines[0], std::string(20, ' '));
    // No value was read for this channel, so the maximum is still at its starting figure.
    EXPECT_EQ(k.head.MaxVal[0], -1e100);
}

// ---- interval of a file ----------------------------------------------------

std::tm At(int day, int month, int year, int hour, int minute) {
    std::tm t{};
    t.tm_mday = day;
    t.tm_mon = month - 1;
    t.tm_year = year - 1900;
    t.tm_hour = hour;
    t.tm_min = minute;
    // With -1 mktime itself works out whether summer time holds at that date.
    t.tm_isdst = -1;
    return t;
}

// The expected seconds depend on the clock changes in March and October, so the tests run in a
// fixed zone and the former one is restored afterwards.
class FileInterval : public ::testing::Test {
protected:
    void SetUp() override {
        kolv::ResetProgramState();
        const char* tz = std::getenv("TZ");
        // The text is copied because setenv may invalidate the pointer from getenv; had tells an
        // unset TZ from an empty one.
        old = tz ? tz : "";
        had = tz != nullptr;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    void TearDown() override {
        if (had)
            setenv("TZ", old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string old;
    bool had = false;
};

// In spring 01:45 to 03:00 is 15 minutes, as the hour from 02:00 is skipped. In autumn 02:00 comes
// twice: after 01:45 the first is meant, after 02:45 the second, and both give 900. Equal times or
// a single data line yield no usable difference, and the result is 900 seconds.
TEST_F(FileInterval, DifferenceOfTheFirstTwoDataLines) {
    const struct {
        const char* what;
        std::tm newer, older;
        int lines, seconds;
    } cases[] = {
        {"quarter hour", At(1, 3, 2027, 10, 0), At(1, 3, 2027, 9, 45), 5, 900},
        {"one minute", At(1, 3, 2027, 0, 0), At(28, 2, 2027, 23, 59), 2, 60},
        {"spring change", At(31, 3, 2024, 3, 0), At(31, 3, 2024, 1, 45), 3, 900},
        {"autumn change, first 02:00", At(27, 10, 2024, 2, 0), At(27, 10, 2024, 1, 45), 3, 900},
        {"autumn change, second 02:00", At(27, 10, 2024, 2, 0), At(27, 10, 2024, 2, 45), 3, 900},
        {"older line first", At(1, 3, 2027, 9, 45), At(1, 3, 2027, 10, 0), 3, 900},
        {"equal times", At(1, 3, 2027, 9, 45), At(1, 3, 2027, 9, 45), 3, 900},
        {"one data line", At(1, 3, 2027, 9, 45), At(1, 1, 2000, 0, 0), 1, 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoggerFileInterval(c.newer, c.older, c.lines), c.seconds);
    }
}

TEST_F(FileInterval, AutumnHourDoesNotDependOnEarlierCalls) {
    // The C library remembers its last daylight-saving guess; the interval
    // must come out the same whatever was converted before.
    for (int before : {-1, 0, 1}) {
        SCOPED_TRACE(before);
        // 02:30 exists twice on this day, and before decides which of the two the library is asked
        // for first.
        std::tm prime = At(27, 10, 2024, 2, 30);
        prime.tm_isdst = before;
        rt::mktime(&prime);
        std::tm summer = At(1, 7, 2024, 12, 0);
        if (before == 1) rt::mktime(&summer);
        // Taken as the second 02:00, the difference would be 75 minutes, or 4500 seconds.
        EXPECT_EQ(LoggerFileInterval(At(27, 10, 2024, 2, 0), At(27, 10, 2024, 1, 45), 2), 900);
    }
}

}  // namespace

namespace {

// A file far beyond the device's size, with lines and fields far beyond
// their limits: read whole, every text cut to its field.
TEST(LoggerFileRead, OversizeFile) {
    std::string text = "Device: \t" + std::string(10, '7') + "\t" + std::string(5000, 'd') + "\r\n";
    std::string names = "status\tdate\ttime", units = "\t\t";
    for (int j = 0; j < 14; ++j) names += "\t" + std::string(30, 'n'), units += "\t" + std::string(30, 'u');
    text += names + "\r\n" + units + "\r\n";
    std::string data = "OK\t01.03.27\t10:00:00";
    // A line has 20 + 14 * 401 = 5634 characters. Of the first 499, 20 hold status, date and time,
    // 401 the first tab and value, and 78 the next tab with 77 digits, still enough for eight.
    for (int j = 0; j < 14; ++j) data += "\t" + std::string(400, '9');
    for (int i = 0; i < 40000; ++i) text += data + "\r\n";
    kolv::KodFile k;
    ASSERT_TRUE(kolv::ParseLoggerText(text, k));
    // The device holds 1142 records of 14 channels; the reader does not apply that limit to a
    // file.
    EXPECT_EQ(k.head.NumRecords, 40000);
    EXPECT_EQ(k.head.AddrText.size(), 3u);
    EXPECT_EQ(k.head.Descr.size(), 47u);
    // The 499 characters of a line reach into the second value only.
    EXPECT_EQ(k.lines[0], "  99999999  99999999" + std::string(120, ' '));
}

}  // namespace
