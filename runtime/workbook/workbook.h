#pragma once
// Spreadsheet workbooks (.xlsx) written with libxlsxwriter, the only code
// that includes it.
//
// A workbook is written in constant-memory mode: sheets are added in order
// and each sheet is filled row by row from the top (cells of one row in any
// order). A cell in a row above the current one is refused, since the mode
// has written that row out already. Text comes in Windows-1252, as the
// program holds it, and is stored as UTF-8; numbers are stored as doubles
// without a number format.
//
// The file is written under a temporary name in the target's folder and
// renamed over the target only when the whole workbook has been written: a
// failed export leaves no partial file and an earlier file as it was.

#include <memory>
#include <string>
#include <string_view>

namespace rt {

class Workbook {
public:
    explicit Workbook(std::string path);
    ~Workbook();  // a workbook not closed is discarded: nothing is written
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Starts the next sheet (name empty: "Sheet1", "Sheet2", ...). False on
    // failure (see error()).
    bool addSheet(std::string_view name = {});
    // Cells of the current sheet, row and column from 0.
    bool writeText(int row, int col, std::string_view cp1252);
    bool writeNumber(int row, int col, double value);
    // Writes the file and renames it over the target. False with the reason
    // in error() (the library's text where it has one); the target is then
    // untouched and no temporary file is left.
    bool close();

    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }
    int sheets() const { return sheets_; }

private:
    bool fail(const std::string& what);
    bool cellOk(int row, int col);

    struct Lib;
    std::unique_ptr<Lib> lib_;
    std::string path_;
    std::string temp_;
    std::string error_;
    int tempFd_ = -1;
    int sheets_ = 0;
    int row_ = 0;  // the lowest row the current sheet still takes
    bool failed_ = false;
    bool closed_ = false;
};

}  // namespace rt
