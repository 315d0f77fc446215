// Tables: cells in their font and colours, rows and columns as large as
// their texts, the active cell and the selection rectangle kept with the model.

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>
#include <vector>

#include "runtime/qt/controls.h"

namespace rt::qt::internal {

namespace {

class Table : public QTableWidget {
public:
    Table(int panel, int ctrl, QWidget* parent) : QTableWidget(parent), panel_(panel), ctrl_(ctrl) {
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
        connect(this, &QTableWidget::cellPressed, this, [this](int r, int c) {
            if (!shiftPress_) SetActiveTableCell(panel_, ctrl_, MakePoint(c + 1, r + 1));
        });
        // The selection rectangle the user makes is the model's (a change by
        // code comes with the signals blocked).
        connect(this, &QTableWidget::itemSelectionChanged, this, [this] {
            QModelIndex cur = currentIndex();
            if (followCurrent_ && cur.isValid())
                SetActiveTableCell(panel_, ctrl_, MakePoint(cur.column() + 1, cur.row() + 1));
            SetTableSelection(panel_, ctrl_, shownSelection(this));
        });
    }
    // The selection the widget shows, as the model's rectangle (empty: 0, 0, 0, 0).
    static Rect shownSelection(const QTableWidget* t) {
        auto ranges = t->selectedRanges();
        if (ranges.isEmpty()) return MakeRect(0, 0, 0, 0);
        int top = ranges.first().topRow(), left = ranges.first().leftColumn();
        int bottom = ranges.first().bottomRow(), right = ranges.first().rightColumn();
        for (const auto& r : ranges) {
            top = std::min(top, r.topRow());
            left = std::min(left, r.leftColumn());
            bottom = std::max(bottom, r.bottomRow());
            right = std::max(right, r.rightColumn());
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
        QTableWidget::keyPressEvent(e);
        followCurrent_ = false;
    }
    void mousePressEvent(QMouseEvent* e) override {
        shiftPress_ = (e->modifiers() & Qt::ShiftModifier) != 0;
        followCurrent_ = !shiftPress_;
        QTableWidget::mousePressEvent(e);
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
    int panel_, ctrl_;
    bool shiftPress_ = false;     // inside a press with shift held
    bool followCurrent_ = false;  // Qt's current cell becomes the active cell
};
}  // namespace

// The size a table cell's text needs (QSize), kept with the item.
constexpr int kCellSize = Qt::UserRole + 1;

QWidget* buildTable(PanelWidget* pw, const Control& c) {
    return new Table(pw->handle(), c.id, pw);
}

void updateTable(PanelWidget* pw, const Control& c, QWidget* w) {
    auto* t = static_cast<QTableWidget*>(w);
    QSignalBlocker block(t);
    if (t->rowCount() != c.rows()) t->setRowCount(c.rows());
    if (t->columnCount() != c.cols()) t->setColumnCount(c.cols());
    // Column headings from the resource; a column without one shows its number.
    for (int col = 0; col < c.cols(); ++col) {
        const std::size_t i = static_cast<std::size_t>(col);
        const QString heading = i < c.columnLabels.size() && !c.columnLabels[i].empty() ? qs(c.columnLabels[i])
                                                                                         : QString::number(col + 1);
        auto* h = t->horizontalHeaderItem(col);
        if (!h) t->setHorizontalHeaderItem(col, h = new QTableWidgetItem);
        if (h->text() != heading) h->setText(heading);
    }
    QFont base = pw->font();
    // A column is as wide as its widest line (so "PFmin.inc.ind" and
    // "PFmin.inc.cap" are not cut to the same text).
    std::vector<int> colNeed(static_cast<std::size_t>(c.cols()), rt::ui::kTableColumnWidth);
    for (int r = 0; r < c.rows(); ++r) {
        const auto& ra = c.rowAttrs[static_cast<std::size_t>(r)];
        std::string lbl = textAttr(ra, ATTR_LABEL_TEXT);
        auto* h = t->verticalHeaderItem(r);
        if (!h) t->setVerticalHeaderItem(r, h = new QTableWidgetItem);
        h->setText(lbl.empty() ? QString::number(r + 1) : qs(lbl));
        QFont hf = base;
        if (intAttr(ra, ATTR_LABEL_POINT_SIZE, 0) > 0) hf.setPixelSize(std::clamp(intAttr(ra, ATTR_LABEL_POINT_SIZE, 12), 4, 200));
        if (intAttr(ra, ATTR_LABEL_BOLD, 0)) hf.setBold(true);
        h->setFont(hf);
        // The row is as tall as its tallest text: every line of every cell.
        int need = static_cast<int>(h->text().count('\n') + 1) * QFontMetrics(hf).lineSpacing();
        for (int col = 0; col < c.cols(); ++col) {
            const auto& cell = c.cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)];
            auto* it = t->item(r, col);
            if (!it) t->setItem(r, col, it = new QTableWidgetItem);
            QString s;
            if (auto str = std::get_if<std::string>(&cell.value)) s = qs(*str);
            else {
                double d = 0;
                rt::ui::detail::toDouble(cell.value, &d);
                s = QString::number(d, 'f', std::clamp(intAttr(cell.attrs, ATTR_PRECISION, c.precision), 0, 15));
            }
            bool remeasure = !it->data(kCellSize).isValid();
            if (it->text() != s) {
                it->setText(s);
                remeasure = true;
            }
            QFont f = textFont(cell.attrs, base);
            if (it->font() != f) {
                it->setFont(f);
                remeasure = true;
            }
            QBrush bg(colour(intAttr(cell.attrs, ATTR_TEXT_BGCOLOR, VAL_WHITE)));
            if (it->background() != bg) it->setBackground(bg);
            QBrush fg(colour(intAttr(cell.attrs, ATTR_TEXT_COLOR, VAL_BLACK)));
            if (it->foreground() != fg) it->setForeground(fg);
            if (it->textAlignment() != Qt::AlignCenter) it->setTextAlignment(Qt::AlignCenter);
            if (remeasure) {
                // The size its text needs: every line, in its font (kept with the cell).
                QFontMetrics fm(f);
                int wNeed = 0;
                for (const QString& line : s.split('\n')) wNeed = std::max(wNeed, fm.horizontalAdvance(line));
                it->setData(kCellSize, QSize(wNeed + 12, static_cast<int>(s.count('\n') + 1) * fm.lineSpacing()));
            }
            const QSize cellNeed = it->data(kCellSize).toSize();
            need = std::max(need, cellNeed.height());
            colNeed[static_cast<std::size_t>(col)] = std::max(colNeed[static_cast<std::size_t>(col)], cellNeed.width());
        }
        int rh = std::max(rt::ui::kTableRowHeight, need + 6);
        if (t->rowHeight(r) != rh) t->setRowHeight(r, rh);
    }
    for (int col = 0; col < c.cols(); ++col)
        if (t->columnWidth(col) != colNeed[static_cast<std::size_t>(col)]) t->setColumnWidth(col, colNeed[static_cast<std::size_t>(col)]);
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
    if (c.rows() > 0 && c.cols() > 0) {
        // The active cell moves without touching the selection.
        QModelIndex ix = t->model()->index(std::clamp(c.activeRow, 1, c.rows()) - 1, std::clamp(c.activeCol, 1, c.cols()) - 1);
        if (t->currentIndex() != ix) t->selectionModel()->setCurrentIndex(ix, QItemSelectionModel::NoUpdate);
    }
    // The selection rectangle the program set (or the user made).
    Rect shown = Table::shownSelection(t);
    Rect want{c.selTop, c.selLeft, c.selHeight, c.selWidth};
    int bottom = std::min(want.top + want.height - 1, c.rows()), right = std::min(want.left + want.width - 1, c.cols());
    bool none = want.height <= 0 || want.width <= 0 || want.top < 1 || want.left < 1 || bottom < want.top || right < want.left;
    if (none) want = MakeRect(0, 0, 0, 0);
    else want = MakeRect(want.top, want.left, bottom - want.top + 1, right - want.left + 1);
    if (shown.top != want.top || shown.left != want.left || shown.height != want.height || shown.width != want.width) {
        t->clearSelection();
        if (!none) t->setRangeSelected(QTableWidgetSelectionRange(want.top - 1, want.left - 1, bottom - 1, right - 1), true);
    }
}

}  // namespace rt::qt::internal
