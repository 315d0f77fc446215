/*
 * Streams a workbook into a temporary file and lets it take the target's place only after a
 * successful close. The constructor starts the replacement, has the library's functions loaded and
 * creates the book; addSheet then has to come before the first cell, and each cell passes cellOk
 * before it reaches the library. The first failure is kept in error_ and turns later calls into
 * no-ops that return false. The outcome is settled in close(), or in the destructor for a workbook
 * that was never closed.
 */
#include "runtime/workbook/workbook.h"

#include <dlfcn.h>
#include <xlsxwriter.h>

#include <cmath>
#include <limits>

#include "runtime/files/files.h"

namespace rt {

namespace {
// The limits of a worksheet in the .xlsx format.
constexpr int MaxRows = 1048576;
constexpr int MaxCols = 16384;

// The library is loaded when the first workbook is made, not with the
// program: it brings a cryptography library whose thousands of symbols the
// dynamic loader would otherwise bind at every start.
struct Xlsx {
    decltype(&::workbook_new_opt) workbook_new_opt = nullptr;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
    decltype(&::workbook_close) workbook_close = nullptr;
    decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
    decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
    decltype(&::lxw_strerror) lxw_strerror = nullptr;
    std::string error;   // why it could not be loaded
};

// F is deduced from the member passed in, so the cast takes its type from the library's own
// header. A missing symbol leaves f null and ends the && chain in xlsx().
template <typename F>
bool bind(void* lib, const char* name, F& f) {
    f = reinterpret_cast<F>(dlsym(lib, name));
    return f != nullptr;
}

const Xlsx& xlsx() {
    // Runs once per process, even with several threads calling. A failed load is kept too, so
    // later workbooks report the same error without another attempt.
    static const Xlsx x = [] {
        Xlsx r;
        // RTLD_NOW resolves the library's function references here, so a broken dependency shows
        // up as a load error and not in the middle of an export.
        void* lib = dlopen(KOLV_XLSXWRITER_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* e = dlerror();
            r.error = std::string("cannot load " KOLV_XLSXWRITER_SONAME ": ") + (e ? e : "?");
            return r;
        }
        if (!(bind(lib, "workbook_new_opt", r.workbook_new_opt) &&
              bind(lib, "workbook_add_worksheet", r.workbook_add_worksheet) &&
              bind(lib, "workbook_close", r.workbook_close) &&
              bind(lib, "worksheet_write_string", r.worksheet_write_string) &&
              bind(lib, "worksheet_write_number", r.worksheet_write_number) &&
              bind(lib, "lxw_strerror", r.lxw_strerror))) {
            // Drops the pointers already bound. The constructor tests workbook_new_opt alone, and
            // that one is bound first, so it has to be null whenever another is missing.
            r = Xlsx{};
            r.error = KOLV_XLSXWRITER_SONAME " lacks a function the workbooks need";
        }
        return r;   // kept loaded to the end of the process
    }();
    return x;
}
}  // namespace

struct Workbook::Lib {
    // Owned by hand: workbook_close frees the book together with its sheets, so it must run
    // exactly once per book.
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    PendingReplace pending;
};

Workbook::Workbook(std::string path) : lib_(std::make_unique<Lib>()), path_(std::move(path)) {
    std::string why;
    if (!beginReplace(path_, lib_->pending, &why)) {
        fail(why);
        return;
    }
    temp_ = lib_->pending.temp;
    if (!xlsx().workbook_new_opt) {
        fail(path_ + ": " + xlsx().error);
        finishReplace(lib_->pending, false);
        return;
    }
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lib_->book = xlsx().workbook_new_opt(temp_.c_str(), &options);
    if (!lib_->book) {
        fail(path_ + ": cannot create the workbook");
        finishReplace(lib_->pending, false);
    }
}

Workbook::~Workbook() {
    if (closed_) return;
    // Never closed: the library frees what it holds (it writes the
    // temporary file as it does so) and the temporary file goes.
    if (lib_->book) xlsx().workbook_close(lib_->book);
    if (lib_->pending.fd >= 0) finishReplace(lib_->pending, false);
}

// Keeps the first reason, since later errors tend to follow from it. Returns false so that callers
// can fail and return in one statement.
bool Workbook::fail(const std::string& what) {
    if (!failed_) error_ = what;
    failed_ = true;
    return false;
}

bool Workbook::addSheet(std::string_view name) {
    if (failed_ || closed_) return false;
    const std::string n(name);
    lib_->sheet = xlsx().workbook_add_worksheet(lib_->book, n.empty() ? nullptr : n.c_str());
    if (!lib_->sheet) return fail(path_ + ": cannot add the sheet \"" + n + "\"");
    ++sheets_;
    // Row order is counted per sheet, so the new one starts from the top again.
    row_ = 0;
    return true;
}

bool Workbook::cellOk(int row, int col) {
    if (failed_ || closed_) return false;
    if (!lib_->sheet) return fail(path_ + ": a cell before the first sheet");
    if (row < 0 || row >= MaxRows || col < 0 || col >= MaxCols)
        return fail(path_ + ": cell " + std::to_string(row) + "," + std::to_string(col) + " outside the sheet");
    if (row < row_)
        return fail(path_ + ": row " + std::to_string(row) + " comes after row " + std::to_string(row_) +
                    " (rows are written from the top)");
    // Cells may stay in this row or go down: after row 5, another cell in row 5 passes and row 4
    // is refused. The range check above also keeps the narrowing casts in the writers lossless, as
    // column 16383 fits the library's 16-bit column type.
    row_ = row;
    return true;
}

bool Workbook::writeText(int row, int col, std::string_view cp1252) {
    if (!cellOk(row, col)) return false;
    const std::string utf8 = cp1252ToUtf8(cp1252);
    const lxw_error e = xlsx().worksheet_write_string(lib_->sheet, static_cast<lxw_row_t>(row),
                                                      static_cast<lxw_col_t>(col), utf8.c_str(), nullptr);
    if (e != LXW_NO_ERROR) return fail(path_ + ": " + xlsx().lxw_strerror(e));
    return true;
}

bool Workbook::writeNumber(int row, int col, double value) {
    // Runs before the NaN test, so a skipped cell still moves the current row and still needs a
    // valid position.
    if (!cellOk(row, col)) return false;
    // The format has no NaN or infinity; such a cell stays empty.
    if (!std::isfinite(value)) return true;
    const lxw_error e = xlsx().worksheet_write_number(lib_->sheet, static_cast<lxw_row_t>(row),
                                                      static_cast<lxw_col_t>(col), value, nullptr);
    if (e != LXW_NO_ERROR) return fail(path_ + ": " + xlsx().lxw_strerror(e));
    return true;
}

bool Workbook::close() {
    if (closed_) return !failed_;
    // Set first, so a second call only repeats the result and the destructor has nothing left to
    // do.
    closed_ = true;
    bool ok = !failed_ && lib_->book;
    if (lib_->book) {
        if (ok && sheets_ == 0 && !xlsx().workbook_add_worksheet(lib_->book, nullptr)) ok = fail(path_ + ": no sheet");
        // Called after a failure as well, because it is what frees the book; its error counts only
        // if nothing failed before.
        const lxw_error e = xlsx().workbook_close(lib_->book);
        lib_->book = nullptr;
        if (ok && e != LXW_NO_ERROR) ok = fail(path_ + ": " + xlsx().lxw_strerror(e));
    }
    std::string why;
    // With ok false this discards the temporary file; with ok true a failed replacement becomes
    // the workbook's error.
    if (lib_->pending.fd >= 0 && !finishReplace(lib_->pending, ok, &why) && ok) ok = fail(why);
    return ok;
}

}  // namespace rt
