// Printing a panel to a PDF file through KOLVDESK_PRINT_TO.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support.h"
#include "tests/runtime/test_util.h"

namespace {

using viewtest::ViewTest;

class Print : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // The process id in the name keeps test runs going on at the same time out of each other's
        // files.
        dir = std::filesystem::temp_directory_path() / ("kolv-print-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        pdf = (dir / "panel.pdf").string();
        ::setenv("KOLVDESK_PRINT_TO", pdf.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("KOLVDESK_PRINT_TO");
        // Setting KOLV_KEEP, to whatever value, leaves the directory in place so that the PDF can
        // be looked at.
        if (!std::getenv("KOLV_KEEP")) std::filesystem::remove_all(dir);
        ViewTest::TearDown();
    }
    std::filesystem::path dir;
    std::string pdf;
};

TEST_F(Print, PdfHoldsTheShownTextsOnly) {
    int h = NewPanel(0, "Measurements", 50, 50, 300, 500);
    int date = NewCtrl(h, CTRL_TEXT_MSG, "", 20, 20);
    SetCtrlAttribute(h, date, ATTR_WIDTH, 300);
    SetCtrlVal(h, date, "Printed 18.12.2026 20:45");
    // Built just like the date text apart from ATTR_VISIBLE, so its absence from the PDF comes
    // from being hidden.
    int hidden = NewCtrl(h, CTRL_TEXT_MSG, "", 60, 20);
    SetCtrlAttribute(h, hidden, ATTR_WIDTH, 300);
    SetCtrlVal(h, hidden, "Secretword");
    SetCtrlAttribute(h, hidden, ATTR_VISIBLE, 0);
    int num = NewCtrl(h, CTRL_NUMERIC, "Energy", 120, 20);
    // One decimal, so that the value appears as the "1234.5" searched for below.
    SetCtrlAttribute(h, num, ATTR_PRECISION, 1);
    SetCtrlVal(h, num, 1234.5);
    DisplayPanel(h);
    SetPrintAttributeEx(1327, 1);
    ASSERT_EQ(PrintPanel(h, "", 1, 0, 1), 0);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    std::ifstream f(pdf, std::ios::binary);
    std::string head(4, '\0');
    f.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
    // Needs the pdftotext program. 2>&1 brings its error messages into the text, where a failed
    // check prints them. Were the program missing, the two searches for shown texts would fail, so
    // the search for the hidden word cannot pass the test alone.
    std::string text = testutil::commandOutput("pdftotext '" + pdf + "' - 2>&1");
    EXPECT_NE(text.find("Printed 18.12.2026 20:45"), std::string::npos) << text;
    EXPECT_NE(text.find("1234.5"), std::string::npos) << text;
    EXPECT_EQ(text.find("Secretword"), std::string::npos) << text;
}

TEST_F(Print, HiddenPanelPrintsToo) {
    int h = NewPanel(0, "Log", 50, 50, 200, 300);
    int msg = NewCtrl(h, CTRL_TEXT_MSG, "", 20, 20);
    SetCtrlVal(h, msg, "Logger 7");
    // DisplayPanel was not called for this panel, so printing must not depend on a window being on
    // the screen.
    ASSERT_EQ(PrintPanel(h, "", 1, 0, 1), 0);
    EXPECT_NE(testutil::commandOutput("pdftotext '" + pdf + "' -").find("Logger 7"), std::string::npos);
}

}  // namespace
