// List boxes with check marks.

#include <QKeyEvent>
#include <QListWidget>
#include <QSignalBlocker>

#include "runtime/qt/controls.h"

namespace rt::qt::internal {

namespace {

class ListBox : public QListWidget {
public:
    ListBox(int panel, int ctrl, QWidget* parent) : QListWidget(parent), panel_(panel), ctrl_(ctrl) {
        setSelectionMode(QAbstractItemView::SingleSelection);
        connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { chosen(row(it)); });
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        int before = currentRow();
        QListWidget::keyPressEvent(e);
        if (currentRow() != before && currentRow() >= 0) chosen(currentRow());
    }

private:
    void chosen(int r) {
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c || r < 0 || r == c->index) return;
        postIndex(Input::ValueChanged, panel_, ctrl_, r);
    }
    int panel_, ctrl_;
};
}  // namespace

QWidget* buildListBox(PanelWidget* pw, const Control& c) {
    return new ListBox(pw->handle(), c.id, pw);
}

void updateListBox(PanelWidget* pw, const Control& c, QWidget* w) {
    auto* l = static_cast<QListWidget*>(w);
    QSignalBlocker block(l);
    if (l->count() != static_cast<int>(c.items.size())) {
        l->clear();
        for (std::size_t i = 0; i < c.items.size(); ++i) l->addItem(QString());
    }
    for (std::size_t i = 0; i < c.items.size(); ++i) {
        QListWidgetItem* it = l->item(static_cast<int>(i));
        it->setText(qs(c.items[i].label));
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        it->setCheckState(c.items[i].checked ? Qt::Checked : Qt::Unchecked);
    }
    l->setCurrentRow(c.index);
    QFont f = textFont(c.attrs, pw->font());
    f.setStyleHint(QFont::TypeWriter);
    f.setFamily("Monospace");
    l->setFont(f);
}

}  // namespace rt::qt::internal
