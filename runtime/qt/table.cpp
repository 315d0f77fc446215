// Tables: a QTableView over the model's cells, read in place (no copy of the
// texts in the view). The model tells which cells changed (tableCellChanged)
// and where rows were inserted or removed (tableRowsChanged); the next paint
// measures and redraws only those cells. Cells in their font and colours,
// rows and columns as large as their texts, the active cell and the selection
// rectangle kept with the model.

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "runtime/qt/controls.h"

namespace rt::qt::internal {

namespace {

// The cells of one table, as Qt's views read them. It keeps the rows and
// columns it has announced and the size each cell's text needs; every text
// and colour is read from the model when a cell is drawn.
class TableCells : public QAbstractTableModel {
public:
    TableCells(int panel, int ctrl, QObject* parent) : QAbstractTableModel(parent), panel_(panel), ctrl_(ctrl) {
        if (const Control* c = modelCtrl(panel_, ctrl_)) {
            rows_ = c->rows();
            cols_ = c->cols();
        }
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : cols_; }

    QVariant data(const QModelIndex& ix, int role) const override {
        const rt::ui::Cell* cell = cellAt(ix.row(), ix.column());
        if (!cell) return {};
        switch (role) {
        case Qt::DisplayRole: return text(*cell);
        case Qt::FontRole: return textFont(cell->attrs, base_);
        case Qt::BackgroundRole: return QBrush(colour(intAttr(cell->attrs, ATTR_TEXT_BGCOLOR, VAL_WHITE)));
        case Qt::ForegroundRole: return QBrush(colour(intAttr(cell->attrs, ATTR_TEXT_COLOR, VAL_BLACK)));
        case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        default: return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c || section < 0) return {};
        const auto i = static_cast<std::size_t>(section);
        if (o == Qt::Horizontal) {
            // Column headings from the resource; a column without one shows its number.
            if (role != Qt::DisplayRole) return {};
            return i < c->columnLabels.size() && !c->columnLabels[i].empty() ? qs(c->columnLabels[i])
                                                                             : QString::number(section + 1);
        }
        if (section >= c->rows()) return {};
        if (role == Qt::DisplayRole) {
            std::string lbl = textAttr(c->rowAttrs[i], ATTR_LABEL_TEXT);
            return lbl.empty() ? QString::number(section + 1) : qs(lbl);
        }
        if (role == Qt::FontRole) return headingFont(c->rowAttrs[i]);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& ix) const override {
        return ix.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // What the model told: rows inserted or removed (announced at once), a
    // cell or a row heading changed (measured and redrawn at the next update).
    void rowsChanged(rt::ui::View::Rows what, int first, int count) {
        const Control* c = modelCtrl(panel_, ctrl_);
        const int now = c ? c->rows() : 0;
        using Rows = rt::ui::View::Rows;
        if (count == 0 && (what == Rows::Inserted || what == Rows::Removed)) return;
        if (!c) return resync();
        if (what == Rows::Inserted && count > 0 && first >= 0 && first <= rows_ && rows_ + count == now &&
            c->cols() == cols_ && !all_) {
            beginInsertRows(QModelIndex(), first, first + count - 1);
            rows_ = now;
            need_.insert(need_.begin() + first, static_cast<std::size_t>(count), std::vector<QSize>(static_cast<std::size_t>(cols_)));
            headNeed_.insert(headNeed_.begin() + first, static_cast<std::size_t>(count), 0);
            endInsertRows();
            shiftChanged(first, count);
            for (int r = first; r < first + count; ++r) {
                changed_.insert({r, -1});
                for (int col = 0; col < cols_; ++col) changed_.insert({r, col});
            }
        } else if (what == Rows::Removed && count > 0 && first >= 0 && first + count <= rows_ && rows_ - count == now &&
                   c->cols() == cols_ && !all_) {
            beginRemoveRows(QModelIndex(), first, first + count - 1);
            rows_ = now;
            need_.erase(need_.begin() + first, need_.begin() + first + count);
            headNeed_.erase(headNeed_.begin() + first, headNeed_.begin() + first + count);
            endRemoveRows();
            shiftChanged(first, -count);
            for (int col = 0; col < cols_; ++col) dirtyCols_.insert(col);
        } else {
            resync();
        }
    }
    void cellChanged(int row, int col) {
        if (!all_) changed_.insert({row - 1, col - 1});
    }
    // Starts again from the model (a change it was not told of).
    void resync() {
        const Control* c = modelCtrl(panel_, ctrl_);
        beginResetModel();
        rows_ = c ? c->rows() : 0;
        cols_ = c ? c->cols() : 0;
        all_ = true;
        changed_.clear();
        endResetModel();
    }

    // Brings sizes and drawing up to date with what changed: measures the
    // changed cells, gives their rows and columns the size their texts need
    // and redraws only them. Everything when the table's font or precision
    // changed, or after a reset.
    void update(QTableView* t, const Control& c, const QFont& base) {
        if (c.rows() != rows_ || c.cols() != cols_) resync();
        if (base != base_ || c.precision != precision_) {
            base_ = base;
            precision_ = c.precision;
            all_ = true;
        }
        std::vector<std::string> labels(c.columnLabels.begin(), c.columnLabels.end());
        if (labels != headings_) {
            headings_ = std::move(labels);
            if (cols_ > 0) emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
        }
        const auto R = static_cast<std::size_t>(rows_), C = static_cast<std::size_t>(cols_);
        if (all_) {
            all_ = false;
            changed_.clear();
            need_.assign(R, std::vector<QSize>(C));
            headNeed_.assign(R, 0);
            for (int r = 0; r < rows_; ++r) {
                measureHeading(c, r);
                for (int col = 0; col < cols_; ++col) measure(c, r, col);
            }
            for (int r = 0; r < rows_; ++r) fitRow(t, r);
            for (int col = 0; col < cols_; ++col) fitColumn(t, col);
            dirtyRows_.clear();
            dirtyCols_.clear();
            if (rows_ > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
            if (rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
            return;
        }
        int top = rows_, left = cols_, bottom = -1, right = -1, headTop = rows_, headBottom = -1;
        for (auto [r, col] : changed_) {
            if (r < 0 || r >= rows_ || col >= cols_) continue;
            if (col < 0) {
                measureHeading(c, r);
                headTop = std::min(headTop, r);
                headBottom = std::max(headBottom, r);
                markRow(r);
                continue;
            }
            measure(c, r, col);
            markRow(r);
            dirtyCols_.insert(col);
            top = std::min(top, r);
            bottom = std::max(bottom, r);
            left = std::min(left, col);
            right = std::max(right, col);
        }
        changed_.clear();
        for (int r : dirtyRows_)
            if (r < rows_) fitRow(t, r);
        for (int col : dirtyCols_)
            if (col < cols_) fitColumn(t, col);
        dirtyRows_.clear();
        dirtyCols_.clear();
        if (bottom >= 0) emit dataChanged(index(top, left), index(bottom, right));
        if (headBottom >= 0) emit headerDataChanged(Qt::Vertical, headTop, headBottom);
    }

private:
    const rt::ui::Cell* cellAt(int r, int col) const {
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c || r < 0 || col < 0 || r >= c->rows() || col >= c->cols()) return nullptr;
        const auto& row = c->cells[static_cast<std::size_t>(r)];
        return static_cast<std::size_t>(col) < row.size() ? &row[static_cast<std::size_t>(col)] : nullptr;
    }
    QString text(const rt::ui::Cell& cell) const {
        if (auto str = std::get_if<std::string>(&cell.value)) return qs(*str);
        double d = 0;
        rt::ui::detail::toDouble(cell.value, &d);
        return QString::number(d, 'f', std::clamp(intAttr(cell.attrs, ATTR_PRECISION, precision_), 0, 15));
    }
    QFont headingFont(const std::map<int, Value>& ra) const {
        QFont hf = base_;
        if (intAttr(ra, ATTR_LABEL_POINT_SIZE, 0) > 0) hf.setPixelSize(std::clamp(intAttr(ra, ATTR_LABEL_POINT_SIZE, 12), 4, 200));
        if (intAttr(ra, ATTR_LABEL_BOLD, 0)) hf.setBold(true);
        return hf;
    }
    // The size a cell's text needs: every line, in its font.
    void measure(const Control& c, int r, int col) {
        const auto& cell = c.cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)];
        const QString s = text(cell);
        QFontMetrics fm(textFont(cell.attrs, base_));
        int w = 0;
        for (const QString& line : s.split('\n')) w = std::max(w, fm.horizontalAdvance(line));
        need_[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)] =
            QSize(w + 12, static_cast<int>(s.count('\n') + 1) * fm.lineSpacing());
    }
    void measureHeading(const Control& c, int r) {
        const auto& ra = c.rowAttrs[static_cast<std::size_t>(r)];
        std::string lbl = textAttr(ra, ATTR_LABEL_TEXT);
        headNeed_[static_cast<std::size_t>(r)] =
            static_cast<int>(std::count(lbl.begin(), lbl.end(), '\n') + 1) * QFontMetrics(headingFont(ra)).lineSpacing();
    }
    // A row is as tall as its tallest text (every line of every cell and of
    // its heading); a column as wide as its widest line (so "PFmin.inc.ind"
    // and "PFmin.inc.cap" are not cut to the same text).
    void fitRow(QTableView* t, int r) {
        int need = headNeed_[static_cast<std::size_t>(r)];
        for (const QSize& s : need_[static_cast<std::size_t>(r)]) need = std::max(need, s.height());
        const int h = std::max(rt::ui::kTableRowHeight, need + 6);
        if (t->rowHeight(r) != h) t->setRowHeight(r, h);
    }
    void fitColumn(QTableView* t, int col) {
        int w = rt::ui::kTableColumnWidth;
        for (const auto& row : need_) w = std::max(w, row[static_cast<std::size_t>(col)].width());
        if (t->columnWidth(col) != w) t->setColumnWidth(col, w);
    }
    void markRow(int r) { dirtyRows_.insert(r); }
    // Changed cells below rows inserted or removed at first move with them.
    void shiftChanged(int first, int by) {
        auto move = [&](std::set<std::pair<int, int>>& s) {
            std::set<std::pair<int, int>> moved;
            for (auto [r, col] : s) {
                if (r < first) moved.insert({r, col});
                else if (by > 0) moved.insert({r + by, col});
                else if (r >= first - by) moved.insert({r + by, col});
            }
            s = std::move(moved);
        };
        move(changed_);
        std::set<int> rows;
        for (int r : dirtyRows_) {
            if (r < first) rows.insert(r);
            else if (by > 0) rows.insert(r + by);
            else if (r >= first - by) rows.insert(r + by);
        }
        dirtyRows_ = std::move(rows);
    }

    int panel_, ctrl_;
    int rows_ = 0, cols_ = 0;              // what the view knows of
    bool all_ = true;                      // everything to measure and redraw
    std::set<std::pair<int, int>> changed_;   // (row, column) from 0; column -1: the row's heading
    std::set<int> dirtyRows_, dirtyCols_;     // to fit to their texts again
    std::vector<std::vector<QSize>> need_;    // the size each cell's text needs
    std::vector<int> headNeed_;               // the height each row heading needs
    std::vector<std::string> headings_;       // the column headings shown
    QFont base_;
    int precision_ = -1;
};

class Table : public QTableView {
public:
    Table(int panel, int ctrl, QWidget* parent)
        : QTableView(parent), cells_(new TableCells(panel, ctrl, this)), panel_(panel), ctrl_(ctrl) {
        setModel(cells_);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionMode(QAbstractItemView::ContiguousSelection);
        setWordWrap(false);   // a cell breaks its text at its own line ends only
        setTabKeyNavigation(false);   // Tab goes on to the next control
        // The geometry the model sizes the table by (visible rows and columns).
        verticalHeader()->setDefaultSectionSize(rt::ui::kTableRowHeight);
        verticalHeader()->setFixedWidth(rt::ui::kTableHeaderWidth);
        horizontalHeader()->setDefaultSectionSize(rt::ui::kTableColumnWidth);
        horizontalHeader()->setFixedHeight(rt::ui::kTableHeaderHeight);
        // The active cell is the one the user pressed (a shift-click extends
        // the selection and leaves it), or the one moved to with the keys
        // Qt handles itself (page up / down, home, end).
        connect(this, &QAbstractItemView::pressed, this, [this](const QModelIndex& ix) {
            if (!shiftPress_ && ix.isValid()) SetActiveTableCell(panel_, ctrl_, MakePoint(ix.column() + 1, ix.row() + 1));
        });
        // The selection rectangle the user makes is the model's (a change by
        // code, while applying, is not reported back).
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            if (applying) return;
            QModelIndex cur = currentIndex();
            if (followCurrent_ && cur.isValid())
                SetActiveTableCell(panel_, ctrl_, MakePoint(cur.column() + 1, cur.row() + 1));
            SetTableSelection(panel_, ctrl_, shownSelection());
        });
    }
    TableCells* cells() const { return cells_; }
    bool applying = false;   // the model's state being copied in
    // The selection the widget shows, as the model's rectangle (empty: 0, 0, 0, 0).
    Rect shownSelection() const {
        const QItemSelection sel = selectionModel()->selection();
        if (sel.isEmpty()) return MakeRect(0, 0, 0, 0);
        int top = sel.first().top(), left = sel.first().left(), bottom = sel.first().bottom(), right = sel.first().right();
        for (const auto& r : sel) {
            top = std::min(top, r.top());
            left = std::min(left, r.left());
            bottom = std::max(bottom, r.bottom());
            right = std::max(right, r.right());
        }
        return MakeRect(top + 1, left + 1, bottom - top + 1, right - left + 1);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        int k = modelKey(e);
        // Enter, the arrows and character keys go to the program (its
        // callback may swallow them); nothing is typed into a cell here.
        if (k) return postKey(panel_, ctrl_, k);
        followCurrent_ = true;
        QTableView::keyPressEvent(e);
        followCurrent_ = false;
    }
    void mousePressEvent(QMouseEvent* e) override {
        shiftPress_ = (e->modifiers() & Qt::ShiftModifier) != 0;
        followCurrent_ = !shiftPress_;
        QTableView::mousePressEvent(e);
        followCurrent_ = false;
        shiftPress_ = false;
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QModelIndex ix = indexAt(e->position().toPoint());
        if (e->button() != Qt::LeftButton || !ix.isValid()) return;
        SetActiveTableCell(panel_, ctrl_, MakePoint(ix.column() + 1, ix.row() + 1));
        post(Input::DoubleClick, panel_, ctrl_);
    }

private:
    TableCells* cells_;
    int panel_, ctrl_;
    bool shiftPress_ = false;     // inside a press with shift held
    bool followCurrent_ = false;  // Qt's current cell becomes the active cell
};
}  // namespace

QWidget* buildTable(PanelWidget* pw, const Control& c) {
    return new Table(pw->handle(), c.id, pw);
}

void tableRowsChanged(QWidget* w, rt::ui::View::Rows what, int first, int count) {
    auto* t = dynamic_cast<Table*>(w);
    if (!t) return;
    // The selection Qt moves with the rows is not the user's.
    const bool was = t->applying;
    t->applying = true;
    t->cells()->rowsChanged(what, first, count);
    t->applying = was;
}

void tableCellChanged(QWidget* w, int row, int col) {
    if (auto* t = dynamic_cast<Table*>(w)) t->cells()->cellChanged(row, col);
}

void updateTable(PanelWidget* pw, const Control& c, QWidget* w) {
    auto* t = static_cast<Table*>(w);
    QSignalBlocker block(t);
    const bool was = t->applying;
    t->applying = true;
    t->cells()->update(t, c, pw->font());
    // The visible rows and columns are shown whole, however tall the rows
    // have grown (the model counts kTableRowHeight per row).
    const int visRows = intAttr(c, ATTR_VISIBLE_ROWS, 0), visCols = intAttr(c, ATTR_VISIBLE_COLUMNS, 0);
    const int frame = 2 * t->frameWidth();
    int wid = std::max(1, c.width), hgt = std::max(1, c.height);
    if (visRows > 0) {
        hgt = frame + rt::ui::kTableHeaderHeight;
        for (int r = 0; r < visRows; ++r) hgt += r < c.rows() ? t->rowHeight(r) : rt::ui::kTableRowHeight;
        bool moreCols = visCols > 0 ? c.cols() > visCols : false;
        if (moreCols) hgt += t->horizontalScrollBar()->sizeHint().height();
    }
    if (visCols > 0) {
        wid = frame + rt::ui::kTableHeaderWidth;
        for (int col = 0; col < visCols; ++col) wid += col < c.cols() ? t->columnWidth(col) : rt::ui::kTableColumnWidth;
        if (visRows > 0 && c.rows() > visRows) wid += t->verticalScrollBar()->sizeHint().width();
    }
    // A scroll bar only where rows or columns lie beyond the visible ones.
    auto policy = [](bool more) { return more ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff; };
    if (visRows > 0 && t->verticalScrollBarPolicy() != policy(c.rows() > visRows))
        t->setVerticalScrollBarPolicy(policy(c.rows() > visRows));
    if (visCols > 0 && t->horizontalScrollBarPolicy() != policy(c.cols() > visCols))
        t->setHorizontalScrollBarPolicy(policy(c.cols() > visCols));
    if (t->geometry() != QRect(c.left, c.top, wid, hgt)) t->setGeometry(c.left, c.top, wid, hgt);
    QItemSelectionModel* sm = t->selectionModel();
    if (c.rows() > 0 && c.cols() > 0) {
        // The active cell moves without touching the selection.
        QModelIndex ix = t->model()->index(std::clamp(c.activeRow, 1, c.rows()) - 1, std::clamp(c.activeCol, 1, c.cols()) - 1);
        if (t->currentIndex() != ix) sm->setCurrentIndex(ix, QItemSelectionModel::NoUpdate);
    }
    // The selection rectangle the program set (or the user made).
    Rect shown = t->shownSelection();
    Rect want{c.selTop, c.selLeft, c.selHeight, c.selWidth};
    int bottom = std::min(want.top + want.height - 1, c.rows()), right = std::min(want.left + want.width - 1, c.cols());
    bool none = want.height <= 0 || want.width <= 0 || want.top < 1 || want.left < 1 || bottom < want.top || right < want.left;
    if (none) want = MakeRect(0, 0, 0, 0);
    else want = MakeRect(want.top, want.left, bottom - want.top + 1, right - want.left + 1);
    if (shown.top != want.top || shown.left != want.left || shown.height != want.height || shown.width != want.width) {
        if (none) sm->clearSelection();
        else
            sm->select(QItemSelection(t->model()->index(want.top - 1, want.left - 1), t->model()->index(bottom - 1, right - 1)),
                       QItemSelectionModel::ClearAndSelect);
    }
    t->applying = was;
}

}  // namespace rt::qt::internal
