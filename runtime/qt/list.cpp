// List boxes with check marks: a QListView over the model's items, read in
// place (no copy of the texts in the view). The model tells where rows were
// inserted, removed or changed (listRowsChanged), so a fill grows linearly
// and only the rows on the screen are ever drawn; lines appended in a row
// reach the view together, when it next paints.

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QListView>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include "runtime/qt/controls.h"

namespace rt::qt::internal {

namespace {

// The items of one list box, as Qt's views read them. It keeps only the
// number of rows it has announced; every text is read from the model when a
// row is drawn.
class ListItems : public QAbstractListModel {
public:
    ListItems(int panel, int ctrl, QObject* parent) : QAbstractListModel(parent), panel_(panel), ctrl_(ctrl) {
        const Control* c = modelCtrl(panel_, ctrl_);
        rows_ = c ? static_cast<int>(c->items.size()) : 0;
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows_; }
    QVariant data(const QModelIndex& ix, int role) const override {
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c || !ix.isValid() || ix.row() >= static_cast<int>(c->items.size())) return {};
        const auto& it = c->items[static_cast<std::size_t>(ix.row())];
        if (role == Qt::DisplayRole) return qs(it.label);
        if (role == Qt::CheckStateRole) return it.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& ix) const override {
        return ix.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    void rowsChanged(rt::ui::View::Rows what, int first, int count) {
        const Control* c = modelCtrl(panel_, ctrl_);
        const int now = c ? static_cast<int>(c->items.size()) : 0;
        using Rows = rt::ui::View::Rows;
        // Lines added at the end (a fill) are announced together, when the
        // view next paints or another change comes.
        if (what == Rows::Inserted && count > 0 && first == rows_ + appended_ && rows_ + appended_ + count == now) {
            appended_ += count;
            return;
        }
        announce();
        if (what == Rows::Inserted && count > 0 && first >= 0 && first <= rows_ && rows_ + count == now) {
            beginInsertRows(QModelIndex(), first, first + count - 1);
            rows_ = now;
            endInsertRows();
        } else if (what == Rows::Removed && count > 0 && first >= 0 && first + count <= rows_ && rows_ - count == now) {
            beginRemoveRows(QModelIndex(), first, first + count - 1);
            rows_ = now;
            endRemoveRows();
        } else if (what == Rows::Changed && count > 0 && first >= 0 && first + count <= rows_ && rows_ == now) {
            emit dataChanged(index(first), index(first + count - 1));
        } else {
            resync();
        }
    }
    // Tells the view of the lines added at the end since the last time.
    void announce() {
        if (!appended_) return;
        beginInsertRows(QModelIndex(), rows_, rows_ + appended_ - 1);
        rows_ += appended_;
        appended_ = 0;
        endInsertRows();
    }
    // Starts again from the model (a change it was not told of).
    void resync() {
        const Control* c = modelCtrl(panel_, ctrl_);
        beginResetModel();
        rows_ = c ? static_cast<int>(c->items.size()) : 0;
        appended_ = 0;
        endResetModel();
    }

private:
    int panel_, ctrl_;
    int rows_ = 0;       // rows the view knows of
    int appended_ = 0;   // rows added at the end, not announced yet
};

// Rows of a box sized in lines (821) are as high as the model counts its
// lines, so that the lines asked for fill the box.
class LineRows : public QStyledItemDelegate {
public:
    LineRows(int panel, int ctrl, QObject* parent) : QStyledItemDelegate(parent), panel_(panel), ctrl_(ctrl) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& ix) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, ix);
        const Control* c = modelCtrl(panel_, ctrl_);
        if (c && c->attrs.count(ATTR_VISIBLE_LINES))
            s.setHeight(rt::ui::listLineHeight(intAttr(*c, ATTR_TEXT_POINT_SIZE, 12)));
        return s;
    }

private:
    int panel_, ctrl_;
};

class ListBox : public QListView {
public:
    ListBox(int panel, int ctrl, QWidget* parent)
        : QListView(parent), items_(new ListItems(panel, ctrl, this)), panel_(panel), ctrl_(ctrl) {
        setModel(items_);
        setItemDelegate(new LineRows(panel, ctrl, this));
        setUniformItemSizes(true);   // one row height: no per-row measuring
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(this, &QListView::clicked, this, [this](const QModelIndex& ix) { chosen(ix.row()); });
    }
    ListItems* items() const { return items_; }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        int before = currentIndex().row();
        QListView::keyPressEvent(e);
        int now = currentIndex().row();
        if (now != before && now >= 0) chosen(now);
    }

private:
    void chosen(int r) {
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c || r < 0 || r == c->index) return;
        postIndex(Input::ValueChanged, panel_, ctrl_, r);
    }
    ListItems* items_;
    int panel_, ctrl_;
};
}  // namespace

QWidget* buildListBox(PanelWidget* pw, const Control& c) {
    return new ListBox(pw->handle(), c.id, pw);
}

void listRowsChanged(QWidget* w, rt::ui::View::Rows what, int first, int count) {
    if (auto* l = dynamic_cast<ListBox*>(w)) l->items()->rowsChanged(what, first, count);
}

void updateListBox(PanelWidget* pw, const Control& c, QWidget* w) {
    auto* l = static_cast<ListBox*>(w);
    QSignalBlocker block(l);
    l->items()->announce();
    if (l->items()->rowCount() != static_cast<int>(c.items.size())) l->items()->resync();
    const QModelIndex cur = c.index >= 0 ? l->items()->index(c.index) : QModelIndex();
    if (l->currentIndex() != cur) l->setCurrentIndex(cur);
    QFont f = textFont(c.attrs, pw->font());
    f.setStyleHint(QFont::TypeWriter);
    f.setFamily("Monospace");
    if (l->font() != f) l->setFont(f);
    l->viewport()->update();   // checks and texts are read again when drawn
}

}  // namespace rt::qt::internal
