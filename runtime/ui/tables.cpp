// Tables: cells, rows, columns, the active cell and the selection.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/ui/internal.h"

namespace rt::ui::detail {
using namespace rt::ui::internal;

// ---- cell and row attributes --------------------------------------------------------------------

static Control* tableCell(int panel, int ctrl, Point cell, int* err, Cell** out) {
    // Both cell accessors reach their cell through this lookup. On failure it returns nullptr with
    // the code to hand back in *err; on success *out points straight into c->cells, so it holds
    // just until rows or columns are inserted or deleted.
    Control* c = liveCtrl(panel, ctrl, err);
    if (!c) return nullptr;
    if (c->kind != Kind::Table) {
        *err = UIE_WRONG_KIND;
        return nullptr;
    }
    // A Point carries the column in x and the row in y, both counted from 1. With 3 rows and 2
    // columns, Point{2, 3} passes and reaches cells[2][1], while Point{3, 2} is refused.
    if (cell.y < 1 || cell.y > c->rows() || cell.x < 1 || cell.x > c->cols()) {
        *err = UIE_BAD_INDEX;
        return nullptr;
    }
    *out = &c->cells[static_cast<std::size_t>(cell.y - 1)][static_cast<std::size_t>(cell.x - 1)];
    return c;
}

int setTableCellAttr(int panel, int ctrl, Point cell, int attr, Value v) {
    int err = 0;
    Cell* cl = nullptr;
    if (!tableCell(panel, ctrl, cell, &err, &cl)) return err;
    if (attr == ATTR_CTRL_VAL) {
        // The type a cell got when it was inserted is kept: a text cell takes a string and a
        // numeric cell takes a number. An int written over a double passes, since the test tells
        // strings from non-strings and nothing finer.
        if (std::holds_alternative<std::string>(cl->value) != std::holds_alternative<std::string>(v))
            return UIE_BAD_VALUE;
        cl->value = std::move(v);
        notifyCell(panel, ctrl, cell.y, cell.x);
        notify(Change::ControlValue, panel, ctrl);
        return 0;
    }
    // This check comes before the store, because the getter returns the stored value as it is and
    // its caller relies on text attributes being strings.
    if (isTextAttr(attr) != std::holds_alternative<std::string>(v)) return UIE_BAD_VALUE;
    // The map holds just the attributes that were set on this cell; the getter fills in the rest.
    cl->attrs[attr] = std::move(v);
    notifyCell(panel, ctrl, cell.y, cell.x);
    notify(Change::ControlAttr, panel, ctrl);
    return 0;
}

int getTableCellAttr(int panel, int ctrl, Point cell, int attr, Value& out) {
    int err = 0;
    Cell* cl = nullptr;
    if (!tableCell(panel, ctrl, cell, &err, &cl)) return err;
    if (attr == ATTR_CTRL_VAL) {
        out = cl->value;
        return 0;
    }
    // find is used rather than operator[], so reading an attribute that was never set adds no
    // entry. The fallback has the type the setter demands: an empty string for text attributes,
    // otherwise the default number.
    auto it = cl->attrs.find(attr);
    out = it != cl->attrs.end() ? it->second : isTextAttr(attr) ? Value(std::string()) : Value(defaultAttr(attr));
    return 0;
}

static Control* tableRow(int panel, int ctrl, int row, int* err) {
    Control* c = liveCtrl(panel, ctrl, err);
    if (!c) return nullptr;
    if (c->kind != Kind::Table) {
        *err = UIE_WRONG_KIND;
        return nullptr;
    }
    // Rows count from 1, so row 0 is an error here and not a way to address the whole table.
    if (row < 1 || row > c->rows()) {
        *err = UIE_BAD_INDEX;
        return nullptr;
    }
    return c;
}

int setTableRowAttr(int panel, int ctrl, int row, int attr, Value v) {
    int err = 0;
    Control* c = tableRow(panel, ctrl, row, &err);
    if (!c) return err;
    if (isTextAttr(attr) != std::holds_alternative<std::string>(v)) return UIE_BAD_VALUE;
    // rowAttrs runs parallel to cells, one map per row. InsertTableRows and DeleteTableRows change
    // both together, which is what makes this index valid after the range check in tableRow.
    c->rowAttrs[static_cast<std::size_t>(row - 1)][attr] = std::move(v);
    // Columns start at 1, so column 0 names no cell and marks the change as one to the whole row.
    notifyCell(panel, ctrl, row, 0);
    notify(Change::ControlAttr, panel, ctrl);
    return 0;
}

int getTableRowAttr(int panel, int ctrl, int row, int attr, Value& out) {
    int err = 0;
    Control* c = tableRow(panel, ctrl, row, &err);
    if (!c) return err;
    auto& m = c->rowAttrs[static_cast<std::size_t>(row - 1)];
    auto it = m.find(attr);
    out = it != m.end() ? it->second : isTextAttr(attr) ? Value(std::string()) : Value(defaultAttr(attr));
    return 0;
}

}  // namespace rt::ui::detail

using namespace rt::ui;
using namespace rt::ui::internal;

// ---- tables ----------------------------------------------------------------------------

static Control* tableCtrl(int panel, int ctrl, int* err) {
    Control* c = liveCtrl(panel, ctrl, err);
    if (c && c->kind != Kind::Table) {
        *err = UIE_WRONG_KIND;
        return nullptr;
    }
    return c;
}

// The value stored here fixes the cell's type for later writes, as setTableCellAttr compares
// against it. Any cell type other than VAL_CELL_NUMERIC starts as empty text.
static Cell newCell(int cellType) {
    Cell c;
    if (cellType == VAL_CELL_NUMERIC) c.value = 0.0;
    else c.value = std::string();
    return c;
}

int InsertTableRows(int panel, int ctrl, int index, int count, int cellType) {
    int err = 0;
    Control* c = tableCtrl(panel, ctrl, &err);
    if (!c) return err;
    // A negative count must stop here, since the casts to size_t below would turn it into a huge
    // number. Zero passes and inserts nothing.
    if (count < 0) return UIE_BAD_VALUE;
    int n = c->rows();
    // An index outside the table means append. With 5 rows, index 2 gives at = 1, so the new rows
    // land before the old row 2; index 0 or 6 gives at = 5, the end.
    int at = (index < 1 || index > n) ? n : index - 1;
    int cols = c->cols();
    // The template row is as wide as the table is now, which keeps the cells rectangular; insert
    // copies it count times.
    std::vector<Cell> row(static_cast<std::size_t>(cols), newCell(cellType));
    c->cells.insert(c->cells.begin() + at, static_cast<std::size_t>(count), row);
    c->rowAttrs.insert(c->rowAttrs.begin() + at, static_cast<std::size_t>(count), {});
    // Views get the position counted from 0, unlike the index of the public call.
    notifyRows(panel, ctrl, View::Rows::Inserted, at, count);
    return 0;
}

int DeleteTableRows(int panel, int ctrl, int index, int count) {
    int err = 0;
    Control* c = tableCtrl(panel, ctrl, &err);
    if (!c) return err;
    int n = c->rows();
    // Deleting is stricter than inserting: an index outside the table is an error, so a table
    // without rows refuses each call.
    if (index < 1 || index > n) return UIE_BAD_INDEX;
    // A negative count, or one that runs past the end, means up to the last row. With 5 rows,
    // index 4 and count 10 become count 2.
    if (count < 0 || index - 1 + count > n) count = n - index + 1;
    c->cells.erase(c->cells.begin() + index - 1, c->cells.begin() + index - 1 + count);
    c->rowAttrs.erase(c->rowAttrs.begin() + index - 1, c->rowAttrs.begin() + index - 1 + count);
    // The active row must stay on an existing row: if it was 5 and 3 rows remain, it becomes 3.
    // The inner max keeps the upper bound at 1 for an emptied table, because std::clamp needs low
    // <= high.
    c->activeRow = std::clamp(c->activeRow, 1, std::max(1, c->rows()));
    notifyRows(panel, ctrl, View::Rows::Removed, index - 1, count);
    return 0;
}

int InsertTableColumns(int panel, int ctrl, int index, int count, int cellType) {
    int err = 0;
    Control* c = tableCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (count < 0) return UIE_BAD_VALUE;
    int cols = c->cols();
    int at = (index < 1 || index > cols) ? cols : index - 1;
    for (auto& row : c->cells) row.insert(row.begin() + at, static_cast<std::size_t>(count), newCell(cellType));
    // The width is stored apart from the rows, so a table that has columns but no rows yet still
    // knows how wide the next inserted row must be.
    c->tableCols = cols + count;
    // Each row has changed its shape, so views are told to start over instead of getting a range
    // of new rows.
    notifyRows(panel, ctrl, View::Rows::Reset, 0, c->rows());
    return 0;
}

int GetNumTableRows(int panel, int ctrl, int* rows) {
    int err = 0;
    Control* c = tableCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (rows) *rows = c->rows();
    return 0;
}

int GetNumTableColumns(int panel, int ctrl, int* cols) {
    int err = 0;
    Control* c = tableCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (cols) *cols = c->cols();
    return 0;
}

int SetActiveTableCell(int panel, int ctrl, Point cell) {
    int err = 0;
    Control* c = tableCtrl(panel, ctrl, &err);
    if (!c) return err;
    // Both coordinates are checked before either is stored, so a refused call leaves the old
    // active cell whole.
    if (cell.x < 1 || cell.x > c->cols() || cell.y < 1 || cell.y > c->rows()) return UIE_BAD_INDEX;
    c->activeCol = cell.x;
    c->activeRow = cell.y;
    notify(Change::ControlAttr, panel, ctrl);
    return 0;
}

int GetActiveTableCell(int panel, int ctrl, Point* cell) {
    int err = 0;
    Control* c = tableCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (cell) *cell = Point{c->activeCol, c->activeRow};
    return 0;
}

int GetTableSelection(int panel, int ctrl, Rect* range) {
    int err = 0;
    Control* c = tableCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (range) *range = Rect{c->selTop, c->selLeft, c->selHeight, c->selWidth};
    return 0;
}

int SetTableSelection(int panel, int ctrl, Rect range) {
    int err = 0;
    Control* c = tableCtrl(panel, ctrl, &err);
    if (!c) return err;
    // Negative extents are refused before anything is written. Zero is accepted, which lets a
    // caller set an empty range.
    if (range.height < 0 || range.width < 0) return UIE_BAD_VALUE;
    c->selTop = range.top;
    c->selLeft = range.left;
    c->selHeight = range.height;
    c->selWidth = range.width;
    notify(Change::ControlAttr, panel, ctrl);
    return 0;
}

