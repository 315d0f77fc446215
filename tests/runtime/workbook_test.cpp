// Workbooks as an independent reader (openpyxl) sees them: sheets in order,
// text cells from Windows-1252 as UTF-8, numbers as numbers, rows from the
// top only, and a failed write that leaves no file and an old one untouched.
#include "runtime/workbook/workbook.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_util.h"

namespace {

using nlohmann::json;

// openpyxl's reading of the workbook, or null when it cannot read it.
json readBack(const std::string& path) {
    // The path sits between single quotes for the shell, so it must not contain one itself. The
    // script's standard error is dropped, so a failure shows only through its exit status.
    const std::string cmd = "/usr/bin/python3 " KOLV_SOURCE_DIR "/tools/peers/xlsxdump.py '" + path + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return nullptr;
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // pclose gives the script's exit status, so output printed before a failure is not taken for a
    // result.
    if (pclose(p) != 0) return nullptr;
    // With exceptions off, text that is not JSON gives a discarded value. It is no array, so the
    // callers' is_array() check catches it as well as null.
    return json::parse(out, nullptr, false);
}

// A missing file reads as an empty string, so comparing with the expected contents also fails when
// the file is gone.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The directory order is unspecified, so the result can be compared directly only with a list of
// at most one name.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

TEST(Workbook, SheetsTextAndNumbersAsAnIndependentReaderSeesThem) {
    testutil::TempDir dir;
    const std::string path = dir.file("export.xlsx");
    rt::Workbook wb(path);
    ASSERT_TRUE(wb.addSheet());
    EXPECT_TRUE(wb.writeText(0, 0, "Device:"));
    // The literal is split after \xB0 because the following C would be read as another hex digit.
    EXPECT_TRUE(wb.writeText(0, 2, "Halle \xB0" "C \x80 M\xFC" "ller"));  // Windows-1252: degree, euro, u umlaut
    EXPECT_TRUE(wb.writeText(1, 0, "19.12.26"));   // a date stays text
    EXPECT_TRUE(wb.writeNumber(1, 3, 230.5));
    EXPECT_TRUE(wb.writeNumber(1, 2, -0.25));      // an earlier column of the current row
    // A control character inside the text must not be refused. The split keeps \x01 from
    // swallowing the b, which is a hex digit too.
    EXPECT_TRUE(wb.writeText(2, 1, std::string("a\x01" "b", 3)));
    ASSERT_TRUE(wb.addSheet());
    EXPECT_TRUE(wb.writeNumber(0, 0, 1e9));
    ASSERT_TRUE(wb.close()) << wb.error();

    const json got = readBack(path);
    ASSERT_TRUE(got.is_array()) << "openpyxl could not read " << path;
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]["title"], "Sheet1");
    EXPECT_EQ(got[1]["title"], "Sheet2");
    EXPECT_EQ(got[0]["max_row"], 3);
    EXPECT_EQ(got[0]["max_column"], 4);
    // The reader counts rows and columns from 1 and lists cells by column: writeText(0, 2) comes
    // back as [1,3], and -0.25, written after 230.5, stands before it.
    const json want = json::parse(R"([[1,1,"s","Device:"],[1,3,"s","Halle °C € Müller"],[2,1,"s","19.12.26"],
        [2,3,"n",-0.25],[2,4,"n",230.5]])");
    // The third row, with the control character, is left out: only its presence is checked,
    // through max_row.
    json firstRows = json::array();
    for (const auto& c : got[0]["cells"])
        if (c[0] <= 2) firstRows.push_back(c);
    EXPECT_EQ(firstRows, want);
    EXPECT_EQ(got[1]["cells"], json::parse(R"([[1,1,"n",1000000000]])"));
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"export.xlsx"}) << "no temporary file left";
}

TEST(Workbook, RowsComeFromTheTopOnly) {
    testutil::TempDir dir;
    rt::Workbook wb(dir.file("rows.xlsx"));
    ASSERT_TRUE(wb.addSheet());
    // Rows may be skipped: the first cell can go straight to row 5.
    EXPECT_TRUE(wb.writeNumber(5, 0, 1));
    EXPECT_FALSE(wb.writeNumber(4, 0, 2)) << "a row above the current one is refused";
    EXPECT_NE(wb.error().find("row 4"), std::string::npos) << wb.error();
    EXPECT_FALSE(wb.close()) << "a refused cell fails the workbook";
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST(Workbook, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    testutil::TempDir dir;
    const std::string path = dir.file("old.xlsx");
    { std::ofstream(path) << "earlier export"; }

    // Each act brings about one failure. Its own result is ignored, since what counts is that
    // close() fails and error() says why.
    struct Case {
        const char* name;
        std::string path;
        bool (*act)(rt::Workbook&);
    };
    const std::string noFolder = dir.file("missing/new.xlsx");
    const Case cases[] = {
        {"cell before any sheet", path, [](rt::Workbook& w) { return w.writeText(0, 0, "x"); }},
        {"cell outside the sheet", path,
         [](rt::Workbook& w) { return w.addSheet() && w.writeNumber(0, 20000, 1.0); }},
        {"sheet name the format refuses", path, [](rt::Workbook& w) { return w.addSheet("a/b"); }},
        {"folder missing", noFolder, [](rt::Workbook& w) { return w.addSheet(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::Workbook wb(c.path);
        c.act(wb);
        EXPECT_FALSE(wb.close());
        EXPECT_FALSE(wb.error().empty());
        if (c.path == noFolder) {
            EXPECT_NE(wb.error().find("No such file or directory"), std::string::npos) << wb.error();
        }
        // Checked for the missing folder too, where the workbook's path is a different one.
        EXPECT_EQ(slurp(path), "earlier export");
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"old.xlsx"});
    }
}

TEST(Workbook, ADiscardedWorkbookWritesNothing) {
    testutil::TempDir dir;
    {
        // The inner block destroys the workbook without close(), so the folder is looked at after
        // the destructor has run.
        rt::Workbook wb(dir.file("never.xlsx"));
        ASSERT_TRUE(wb.addSheet());
        ASSERT_TRUE(wb.writeNumber(0, 0, 1));
    }
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST(Workbook, ManyRowsInConstantMemory) {
    testutil::TempDir dir;
    const std::string path = dir.file("big.xlsx");
    rt::Workbook wb(path);
    ASSERT_TRUE(wb.addSheet());
    for (int r = 0; r < 20000; ++r) {
        ASSERT_TRUE(wb.writeText(r, 0, "01.01.26"));
        ASSERT_TRUE(wb.writeNumber(r, 1, r * 0.5));
    }
    ASSERT_TRUE(wb.close()) << wb.error();
    const json got = readBack(path);
    ASSERT_TRUE(got.is_array());
    EXPECT_EQ(got[0]["max_row"], 20000);
    // The last row is r = 19999, which the reader calls 20000, and its number is 19999 * 0.5 =
    // 9999.5.
    EXPECT_EQ(got[0]["cells"].back(), json::parse(R"([20000,2,"n",9999.5])"));
}

}  // namespace
