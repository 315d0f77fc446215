#pragma once
// Export of logger data to a spreadsheet workbook (.xlsx): the device
// logger's records on one sheet, a module logger sequence on up to three.
//
// Each export writes a new workbook in the export folder
// ($KOLVDESK_HOME/export), named after the logger and the time of the
// export, never over an earlier one, and hands it to the desktop's program
// for .xlsx files. The sheets hold, cell for cell, the header rows 1 to 3
// and one row per record as the logger window lists them: status, date and
// time as text, the values as numbers (a mark instead of a value gives 0).

#include <string>

namespace rt {
class Workbook;
}

namespace kolv {

// The device logger export of what the logger window (PnlLogger) shows.
// Returns 0.
int ExportToExcel();
// Fills sheet 1 of book from the device logger window. False when a cell
// cannot be written (book.error() says why).
bool WriteDataToExcel(rt::Workbook& book);

// The module logger export of sequence n (1-based) as the module logger
// window (PnlLoggerOstra) lists it: up to three sheets of 65533 records (the
// third takes the rest), the header rows on each. Returns 0.
int ExportToExcelOstra(int n);
// Adds the sheets of sequence n to book. False when a cell cannot be
// written (book.error() says why).
bool WriteDataToExcelOstra(rt::Workbook& book, int n);

// The workbook path of an export now: "<export folder>/Kolv <name>
// <yyyy-mm-dd hh-mm-ss>.xlsx", with " (2)", " (3)" ... when that file exists.
// Characters of name that do not belong in a file name become '_'.
std::string ExportFileName(const std::string& name);

// The folder the exports go to.
std::string ExportFolder();

}  // namespace kolv
