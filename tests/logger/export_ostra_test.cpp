// The spreadsheet export of the module logger window, as openpyxl (an
// independent reader) sees the workbook: the columns of a sequence, the
// split over sheets, sequences without measured channels or any channel.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "logger/ExcelInt.h"
#include "logger/LoggerOstra.h"
#include "tests/logger/export_support.h"
#include "tests/logger/lfx_store.h"
#include "tests/logger/profile_fixture.h"

namespace {

using namespace kolv;
using export_test::Exports;
using export_test::ReadWorkbook;
using export_test::Sheet;
using lfx_store::Day;
using lfx_store::Store;

constexpr rt::time1900_t kTen = 1803981600 + rt::kUnixTo1900;  // 2027-03-02 10:00 UTC

class OstraExport : public profile_test::ProfileWindow, public export_test::RecordingOpener {
protected:
    // The link kind decides which panel opens. The recording opener must be on PATH before the
    // first export, or the workbook would go to a real desktop program.
    void SetUp() override {
        OpenLogger(LinkOstrabox);
        ASSERT_EQ(logpanel, PnlLoggerOstra);
        Install();
    }
    // Puts one sequence into the window under a fixed module identity. The store is moved into the
    // window, so the tests look at OstraLog afterwards.
    void Show(const lfx_store::Seq& seq, const char* name = "Hall 3") {
        LfxStore s = Store({seq});
        std::snprintf(s.DevName, sizeof s.DevName, "%s", name);
        const uint8_t mac[6] = {0x00, 0x0e, 0x8c, 0xab, 0x02, 0xff};
        std::copy(mac, mac + 6, s.DevID);
        TakeLoggerOstra(std::move(s), "test.lfx");
    }
    // One line of a list as displayed: the date in columns 0 to 7, the time from 10 to 17, then
    // cells of 9 characters from column 20. The tests below cut the lines by these positions.
    std::string Line(int list, int i) const {
        std::string line;
        GetValueFromIndex(logdisp, list, i, line);
        return line;
    }
    // Exports through the menu; the new workbook's path.
    std::string Export() {
        // The new file is found as the one absent from the listing taken before. If there is none
        // the test is marked failed, and the empty path makes the following ReadWorkbook check
        // stop it.
        const auto before = Exports();
        EXPECT_TRUE(ui.chooseMenu(menuHandle, LogMenuExcel));
        for (const auto& f : Exports())
            if (std::find(before.begin(), before.end(), f) == before.end()) return f;
        ADD_FAILURE() << "no new workbook";
        return "";
    }
};

float Mixed(int j, int i) {
    if (j == 1 && i == 2) return std::numeric_limits<float>::quiet_NaN();  // shown as "OVL"
    // Channel 3 is the power in watts, the others stay near 200. For the newest of five records, i
    // = 4, it is 4040, which the sheet shows as 4.04 in kW.
    return j == 3 ? 4000.0f + 10.0f * i : 200.0f + 10.0f * j + 0.5f * i;
}

TEST_F(OstraExport, MeasuredChannelsFirstEachWithNameAndUnit) {
    // Imax, U1N, a code past the name table, P (in kW), I1.
    Show(Day({77, 2, 200, 13, 9}, 15, kTen, 5, Mixed), "Halle \xB0" "3");
    const std::string file = Export();
    const auto book = ReadWorkbook(file);
    ASSERT_TRUE(book.is_array());
    ASSERT_EQ(book.size(), 1u);
    // Three header rows and five records; two columns for date and time and five channels.
    EXPECT_EQ(book[0]["max_row"], 3 + 5);
    EXPECT_EQ(book[0]["max_column"], 2 + 5);
    const Sheet s(book[0]);
    EXPECT_EQ(s.value(1, 1), "Device:");
    EXPECT_EQ(s.value(1, 2), "00-0e-8c-ab-02-ff");
    // The program's text has one byte for the degree sign, the workbook its two-byte UTF-8 form.
    // The literal is split because the digit 3 would otherwise be read as part of the hex escape.
    EXPECT_EQ(s.value(1, 3), "Halle \xC2\xB0" "3");
    EXPECT_EQ(s.value(2, 1), "date");
    EXPECT_EQ(s.value(2, 2), "time");
    // Codes 77 and 200 come first and third in the sequence but move behind the three measured
    // channels, so their columns are 6 and 7.
    const char* names[] = {"U1N", "P", "I1", "Imax"};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(s.value(2, 3 + c), names[c]) << c;
    EXPECT_TRUE(s.value(2, 7).is_null()) << "code 200 has no name: " << s.value(2, 7);
    const LogSequence& q = OstraLog.LS[0];
    const int order[] = {1, 3, 4, 0, 2};  // the sequence's channels in column order
    for (int c = 0; c < 5; ++c) {
        const std::string unit = q.ChanUnit[order[c]];
        // A channel without a unit leaves its cell empty instead of storing an empty text.
        EXPECT_EQ(s.value(3, 3 + c), unit.empty() ? export_test::json() : export_test::json(unit)) << c;
    }
    EXPECT_EQ(s.value(3, 4), "[kW]");
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const std::string m = Line(OstraMeasuredList, i), e = Line(OstraExtremeList, i);
        EXPECT_EQ(s.value(4 + i, 1), m.substr(0, 8));
        EXPECT_EQ(s.value(4 + i, 2), m.substr(10, 8));
        EXPECT_EQ(s.type(4 + i, 1), "s") << "dates stay text";
        for (int c = 0; c < 5; ++c) {
            // Columns 0 to 2 are fields of the measured list, 3 and 4 are fields 0 and 1 of the
            // extremes' list. Column 4 is thus read from position 20 + 9 = 29 of the extremes'
            // line. A mark such as "OVL" makes atof return 0, the number the sheet must hold.
            const std::string& line = c < 3 ? m : e;
            const int field = c < 3 ? c : c - 3;
            EXPECT_EQ(s.type(4 + i, 3 + c), "n");
            EXPECT_NEAR(s.value(4 + i, 3 + c).get<double>(), std::atof(line.substr(20 + 9 * field, 9).c_str()), 1e-9);
        }
    }
    EXPECT_EQ(s.value(4 + 2, 3).get<double>(), 0.0) << "U1N of record 2 (newest first: the list's line 2) is a mark";
    EXPECT_NEAR(s.value(4, 4).get<double>(), 4.04, 1e-9) << "the newest record's P in kW";
    EXPECT_EQ(Opened(), "1:" + file + "\n") << "the workbook is handed to the desktop as one argument";
    // The degree sign of the module name is replaced by an underscore in the file name.
    EXPECT_NE(file.find("Kolv Halle _3 "), std::string::npos) << file;
}

TEST_F(OstraExport, WithoutMeasuredChannelsOrAnyChannel) {
    struct Case { std::vector<int> codes; int columns; };
    // Two extremes stand after date and time and give 4 columns. With no channel the width is
    // still 3, because the module name sits in column 3 of the first row.
    const Case cases[] = {{{77, 98}, 4}, {{}, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codes.size());
        Show(Day(c.codes, 15, kTen, 3, [](int j, int i) { return 100.0f + j + i; }));
        const auto book = ReadWorkbook(Export());
        ASSERT_TRUE(book.is_array());
        ASSERT_EQ(book.size(), 1u);
        EXPECT_EQ(book[0]["max_row"], 3 + 3);
        EXPECT_EQ(book[0]["max_column"], c.columns);
        const Sheet s(book[0]);
        EXPECT_EQ(s.value(2, 2), "time");
        for (int i = 0; i < 3; ++i) {
            const std::string e = Line(OstraExtremeList, i);
            EXPECT_EQ(s.value(4 + i, 1), e.substr(0, 8)) << "dates from the extremes' list";
            EXPECT_EQ(s.value(4 + i, 2), e.substr(10, 8));
        }
        if (c.columns == 4) {
            EXPECT_EQ(s.value(2, 4), "Umin");
        }
    }
}

TEST_F(OstraExport, LongSequencesSplitOverThreeSheets) {
    // records, data rows of each sheet
    struct Case { int records; std::vector<int> rows; };
    // 65533 records and three header rows fill 65536 rows, the row limit of the older spreadsheet
    // format. The first two sheets keep to it and the third takes the whole rest: 200000 - 2 *
    // 65533 = 68934.
    const Case cases[] = {
        {65533, {65533}},
        {65534, {65533, 1}},
        {2 * 65533 + 1, {65533, 65533, 1}},
        {200000, {65533, 65533, 68934}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        Show(Day({2, 9, 13}, 1, kTen, c.records, [](int j, int i) { return 100.0f * j + (i % 1000) * 0.5f; }));
        // With up to 200000 records just the ends of each sheet are read back, which is why the
        // checks below look at the first and last data row.
        const auto book = ReadWorkbook(Export(), true);
        ASSERT_TRUE(book.is_array());
        ASSERT_EQ(book.size(), c.rows.size());
        // The list line shown in the first data row of the current sheet. It grows by each sheet's
        // rows, so a gap or an overlap at a split shows as a wrong date or time.
        int first = 0;
        for (std::size_t q = 0; q < c.rows.size(); ++q) {
            SCOPED_TRACE(q);
            EXPECT_EQ(book[q]["max_row"], 3 + c.rows[q]);
            const Sheet s(book[q]);
            EXPECT_EQ(s.value(1, 1), "Device:");
            EXPECT_EQ(s.value(2, 3), "U1N");
            EXPECT_EQ(s.value(3, 3), "[V]");
            const std::string top = Line(OstraMeasuredList, first);
            const std::string bottom = Line(OstraMeasuredList, first + c.rows[q] - 1);
            EXPECT_EQ(s.value(4, 1).get<std::string>() + " " + s.value(4, 2).get<std::string>(),
                      top.substr(0, 8) + " " + top.substr(10, 8));
            const int last = 3 + c.rows[q];
            EXPECT_EQ(s.value(last, 1).get<std::string>() + " " + s.value(last, 2).get<std::string>(),
                      bottom.substr(0, 8) + " " + bottom.substr(10, 8));
            // Column 5 is the third channel, whose cell begins at 20 + 2 * 9 = 38 of the list
            // line.
            EXPECT_NEAR(s.value(last, 5).get<double>(), std::atof(bottom.substr(38, 9).c_str()), 1e-9);
            first += c.rows[q];
        }
    }
}

}  // namespace
