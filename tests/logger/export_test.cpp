// The spreadsheet export of the device logger window, as openpyxl (an
// independent reader) sees the workbook, and the hand-over to the desktop.
#include "logger/ExcelInt.h"
#include "logger_fixture.h"
#include "tests/logger/export_support.h"

namespace logger_test {
namespace {

using export_test::Exports;
using export_test::ReadWorkbook;
using nlohmann::json;

class ExportTest : public LoggerTest, public export_test::RecordingOpener {
protected:
    // The base class prepares the logger first; after that the recording opener takes the place of
    // the desktop's own on PATH.
    void SetUp() override {
        LoggerTest::SetUp();
        Install();
    }
};

TEST_F(ExportTest, TheRecordsOfTheWindowCellForCell) {
    Setup(0x0C00 | 0x200, 15);
    Seed(3, 10.0, 0.5);
    // The break separates the three older records from the one seeded next, which gives the status
    // column one record to mark with "--".
    sim->command("logger 5 break");
    Seed(1, 99.0);
    OpenWindow();
    ReadLogger();
    ASSERT_EQ(Rows().size(), 4u);
    // A description with a line feed and a character beyond ASCII tests both conversions. The
    // literal is split so that the digit 2 does not join the hex escape.
    SetCtrlVal(kolv::logdisp, kolv::LogDescription, "Hall 3\nfeeder \xB0" "2");
    int timerBefore = 0;
    GetCtrlAttribute(kolv::logdisp, kolv::LogStatusTimer, ATTR_ENABLED, &timerBefore);

    ASSERT_TRUE(ui.chooseMenu(kolv::menuHandle, kolv::LogMenuExcel));
    const auto files = Exports();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(Opened(), "1:" + files[0] + "\n") << "the workbook is handed to the desktop as one argument";
    EXPECT_NE(files[0].find("Kolv 5 "), std::string::npos) << files[0];
    int timerAfter = 0;
    GetCtrlAttribute(kolv::logdisp, kolv::LogStatusTimer, ATTR_ENABLED, &timerAfter);
    EXPECT_EQ(timerAfter, timerBefore) << "the status timer is as it was";

    const json book = ReadWorkbook(files[0]);
    ASSERT_TRUE(book.is_array());
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(book[0]["max_row"], 3 + 4);
    // Status, date and time take three columns, the two channels the rest.
    EXPECT_EQ(book[0]["max_column"], 3 + 2);
    const export_test::Sheet sheet(book[0]);
    auto text = [&](int r, int c) { return sheet.value(r, c); };
    auto type = [&](int r, int c) { return sheet.type(r, c); };
    EXPECT_EQ(text(1, 1), "Device:");
    EXPECT_EQ(text(1, 2), kolv::Logsrc->AddrText);
    EXPECT_EQ(text(1, 3), "Hall 3_x0001_feeder \xC2\xB0" "2") << "the line feed as 0x01, the text in UTF-8";
    EXPECT_EQ(text(2, 1), "status");
    EXPECT_EQ(text(2, 4), kolv::Logsrc->ChanName[0]);
    EXPECT_EQ(text(3, 5), kolv::Logsrc->ChanUnit[1]);
    const auto marks = Marks();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Puts date and time of record i into the globals ixdate and ixtime, so it has to run
        // before each row is compared.
        kolv::GetLoggerTimeDate(i);
        EXPECT_EQ(text(4 + i, 1), marks[i] ? "OK" : "--");
        EXPECT_EQ(text(4 + i, 2), kolv::ixdate);
        EXPECT_EQ(type(4 + i, 2), "s") << "dates stay text";
        EXPECT_EQ(text(4 + i, 3), kolv::ixtime);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(type(4 + i, 4 + k), "n");
            // This window's list has cells of 10 characters without a leading date, so channel k
            // starts at 10 * k.
            EXPECT_NEAR(text(4 + i, 4 + k).get<double>(), std::atof(Rows()[i].substr(10 * k, 10).c_str()), 1e-9);
        }
    }
    EXPECT_EQ(text(4, 1), "--") << "the newest record follows the break";

    // A second export is a new file.
    ASSERT_TRUE(ui.chooseMenu(kolv::menuHandle, kolv::LogMenuExcel));
    EXPECT_EQ(Exports().size(), 2u);
}

TEST_F(ExportTest, NoRecordsGiveTheHeaderRowsAndNoOpenerGivesThePath) {
    Setup(0x0C00 | 0x200, 15);
    OpenWindow();
    ReadLogger();
    ASSERT_TRUE(Rows().empty());
    // PATH now names a folder that does not exist, so the opener cannot be found and the user has
    // to be told where the workbook is.
    Remove();
    // The reply is prepared before the command, because the message appears while the command is
    // still running.
    ui.answerMessage();
    // The menu item is dimmed without records; the command itself still copes.
    kolv::CmExcelExport(kolv::menuHandle, kolv::LogMenuExcel, nullptr, kolv::logdisp);
    const auto files = Exports();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_FALSE(ui.messages().empty());
    EXPECT_NE(ui.messages().back().text.find(files[0]), std::string::npos) << ui.messages().back().text;
    const json book = ReadWorkbook(files[0]);
    ASSERT_TRUE(book.is_array());
    // An export without records still makes a valid workbook, with its three header rows.
    EXPECT_EQ(book[0]["max_row"], 3);
}

TEST_F(ExportTest, AWorkbookThatCannotBeWrittenIsReportedAndLeavesNothing) {
    Setup(0x0C00 | 0x200, 15);
    Seed(2);
    OpenWindow();
    ReadLogger();
    // The export folder is taken by a file.
    testutil::writeAll(kolv::ExportFolder(), "not a folder");
    ui.answerMessage();
    ASSERT_TRUE(ui.chooseMenu(kolv::menuHandle, kolv::LogMenuExcel));
    ASSERT_FALSE(ui.messages().empty());
    EXPECT_NE(ui.messages().back().text.find("cannot be written"), std::string::npos) << ui.messages().back().text;
    // The opener runs as a process of its own. The pause gives one started by mistake time to
    // leave its line, since Opened(false) reads once and does not wait.
    usleep(200000);
    EXPECT_EQ(Opened(false), "") << "nothing is opened";
    EXPECT_EQ(ReadAll(kolv::ExportFolder()), "not a folder");
}

}  // namespace
}  // namespace logger_test
