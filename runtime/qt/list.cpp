// List boxes with check marks: a widget of its own that draws the visible
// rows straight from the model's items (see list.h). Nothing in it walks all
// the rows on a change: an append costs a count, a paint the rows it covers.

#include "runtime/qt/list.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionViewItem>

#include <algorithm>

#include "runtime/qt/controls.h"

namespace rt::qt {

using rt::ui::Control;
using Rows = rt::ui::View::Rows;
using namespace rt::qt::internal;

ListBox::ListBox(int panel, int ctrl, QWidget* parent) : QAbstractScrollArea(parent), panel_(panel), ctrl_(ctrl) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);   // the vertical bar counts rows
    rescan_ = true;
    layoutRows();
}

const Control* ListBox::control() const { return rt::ui::control(panel_, ctrl_); }

int ListBox::topRow() const { return verticalScrollBar()->value(); }

int ListBox::fullRows() const { return std::max(1, viewport()->height() / rowHeight_); }

int ListBox::contentWidth() const { return textLeft_ + widestPx_ + 2 * textMargin_; }

QRect ListBox::rowRect(int row) const {
    const int width = std::max(viewport()->width(), contentWidth());
    return QRect(-horizontalScrollBar()->value(), (row - topRow()) * rowHeight_, width, rowHeight_);
}

int ListBox::rowAt(QPoint p) const {
    const Control* c = control();
    if (!c || p.y() < 0 || p.y() >= viewport()->height()) return -1;
    const int row = topRow() + p.y() / rowHeight_;
    return row < static_cast<int>(c->items.size()) ? row : -1;
}

QString ListBox::rowText(int row) const {
    const Control* c = control();
    if (!c || row < 0 || row >= static_cast<int>(c->items.size())) return {};
    return qs(c->items[static_cast<std::size_t>(row)].label);
}

// The style's description of a row: an item with a check mark and a text.
QStyleOptionViewItem ListBox::rowOption() const {
    QStyleOptionViewItem opt;
    opt.initFrom(this);
    opt.font = font();
    opt.fontMetrics = fontMetrics();
    opt.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasCheckIndicator;
    opt.viewItemPosition = QStyleOptionViewItem::OnlyOne;
    opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    return opt;
}

// A row's parts as the style lays them out, taken once for the font: every
// row is the same shape.
void ListBox::layoutRows() {
    QStyleOptionViewItem opt = rowOption();
    opt.checkState = Qt::Unchecked;
    opt.text = QStringLiteral("0");
    const QSize hint = style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), this);
    rowHeight_ = std::max(1, fixedLines_ ? rt::ui::listLineHeight(points_) : hint.height());
    opt.rect = QRect(0, 0, 1 << 20, rowHeight_);
    checkRect_ = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, this);
    // The text starts inside its part by the style's text margin.
    textMargin_ = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    textLeft_ = style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, this).left() + textMargin_;
}

void ListBox::setRanges() {
    QScrollBar* v = verticalScrollBar();
    const int page = fullRows();
    v->setRange(0, std::max(0, rows_ - page));
    v->setPageStep(page);
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, std::max(0, contentWidth() - viewport()->width()));
    h->setPageStep(std::max(1, viewport()->width()));
    h->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
}

void ListBox::repaintRows(int first, int last) {
    const int top = topRow();
    first = std::max(first, top);
    last = std::min(last, top + viewport()->height() / rowHeight_);
    if (first > last) return;
    viewport()->update(0, (first - top) * rowHeight_, viewport()->width(), (last - first + 1) * rowHeight_);
}

void ListBox::scrollTo(int row) {
    const int top = topRow(), page = fullRows();
    if (row < top) verticalScrollBar()->setValue(row);
    else if (row >= top + page) verticalScrollBar()->setValue(row - page + 1);
}

void ListBox::rowsChanged(Rows what, int first, int count) {
    switch (what) {
    case Rows::Inserted:
        // Every row from the first one inserted on moves down.
        dirtyFrom_ = std::min(dirtyFrom_, first);
        dirtyTo_ = INT_MAX;
        if (shown_ >= first) shown_ += count;
        if (widestRow_ >= first) widestRow_ += count;
        noteLengths(first, count);
        told_ += count;
        break;
    case Rows::Removed:
        dirtyFrom_ = std::min(dirtyFrom_, first);
        dirtyTo_ = INT_MAX;
        rescan_ = true;
        if (shown_ >= first + count) shown_ -= count;
        else if (shown_ >= first) shown_ = -1;
        told_ -= count;
        break;
    case Rows::Changed:
        dirtyFrom_ = std::min(dirtyFrom_, first);
        dirtyTo_ = std::max(dirtyTo_, first + count - 1);
        noteLengths(first, count);
        break;
    case Rows::Reset:
        dirtyFrom_ = 0;
        dirtyTo_ = INT_MAX;
        reset_ = true;
        shown_ = -1;
        told_ = count;
        // Cleared (the start of a fill): no line yet; else all are looked at.
        widestChars_ = 0;
        widestRow_ = -1;
        measure_ = true;
        rescan_ = count > 0;
        break;
    }
}

void ListBox::noteLengths(int first, int count) {
    if (!model_ || rescan_) {
        rescan_ = true;
        return;
    }
    const int end = std::min(first + count, static_cast<int>(model_->items.size()));
    for (int i = std::max(0, first); i < end; ++i) {
        const std::size_t len = model_->items[static_cast<std::size_t>(i)].label.size();
        if (len > widestChars_) {
            widestChars_ = len;
            widestRow_ = i;
            measure_ = true;
        } else if (i == widestRow_ && len < widestChars_) {
            rescan_ = true;   // the widest line got shorter
        }
    }
}

void ListBox::sync(const Control& c, const QFont& panelFont) {
    model_ = &c;
    QFont f = textFont(c.attrs, panelFont);
    f.setStyleHint(QFont::TypeWriter);
    f.setFamily("Monospace");
    if (font() != f) setFont(f);   // lays the rows out again (changeEvent)
    const bool fixed = c.attrs.count(ATTR_VISIBLE_LINES) > 0;
    const int points = intAttr(c, ATTR_TEXT_POINT_SIZE, 12);
    if (fixed != fixedLines_ || (fixed && points != points_)) {
        fixedLines_ = fixed;
        points_ = points;
        layoutRows();
        viewport()->update();
    }
    const int n = static_cast<int>(c.items.size());
    if (n != told_) {   // rows changed the widget was not told of: all of them again
        dirtyFrom_ = 0;
        dirtyTo_ = INT_MAX;
        rescan_ = true;
    }
    told_ = rows_ = n;

    // The widest line, by its length in a fixed-pitch font: the rows told of
    // were looked at as they came; all of them only when rows went.
    if (rescan_) {
        widestChars_ = 0;
        widestRow_ = -1;
        for (int i = 0; i < n; ++i) {
            const std::size_t len = c.items[static_cast<std::size_t>(i)].label.size();
            if (len > widestChars_) widestChars_ = len, widestRow_ = i;
        }
        rescan_ = false;
        measure_ = true;
    }
    if (measure_) {
        widestPx_ = widestRow_ >= 0 && widestRow_ < n
                        ? fontMetrics().horizontalAdvance(qs(c.items[static_cast<std::size_t>(widestRow_)].label))
                        : 0;
        measure_ = false;
    }
    if (reset_) {
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
        reset_ = false;
    }
    setRanges();

    // What moved or changed and is on the screen.
    if (dirtyTo_ >= dirtyFrom_) repaintRows(dirtyFrom_, dirtyTo_);
    dirtyFrom_ = INT_MAX;
    dirtyTo_ = -1;
    const int index = c.index < n ? c.index : -1;
    if (index != shown_) {
        repaintRows(shown_, shown_);
        shown_ = index;
        repaintRows(shown_, shown_);
        if (shown_ >= 0) scrollTo(shown_);
    }
}

void ListBox::paintEvent(QPaintEvent* e) {
    const Control* c = control();
    if (!c || c->items.empty()) return;
    QPainter p(viewport());
    const QRect area = e->rect();
    const int top = topRow();
    const int first = top + std::max(0, area.top()) / rowHeight_;
    const int last = std::min(top + area.bottom() / rowHeight_, static_cast<int>(c->items.size()) - 1);

    QStyleOptionViewItem opt = rowOption();
    const QPalette::ColorGroup group = !isEnabled()        ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    const QColor text = opt.palette.color(group, QPalette::Text);
    // Without the focus the selected row stands on a grey bar in the text's
    // own colour, as in the tree boxes, so a list the user is not working in
    // (a header above its records) does not look chosen.
    if (!hasFocus()) {
        opt.palette.setColor(QPalette::Highlight, kUnfocusedSelection);
        opt.palette.setColor(QPalette::HighlightedText, text);
    }
    const QColor selectedText = opt.palette.color(group, QPalette::HighlightedText);
    const QFontMetrics& fm = opt.fontMetrics;
    const int baseline = (rowHeight_ - fm.height()) / 2 + fm.ascent();
    const QStyle::State base = opt.state & ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    p.setFont(opt.font);
    for (int row = first; row <= last; ++row) {
        const auto& it = c->items[static_cast<std::size_t>(row)];
        const QRect r = rowRect(row);
        const bool selected = row == shown_;
        opt.rect = r;
        opt.state = base;
        opt.text = qs(it.label);   // the style highlights the text's part of a selected row
        if (selected) {
            opt.state |= QStyle::State_Selected;
            style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, &p, this);
        }
        opt.rect = checkRect_.translated(r.topLeft());
        opt.checkState = it.checked ? Qt::Checked : Qt::Unchecked;
        opt.state |= it.checked ? QStyle::State_On : QStyle::State_Off;
        style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &opt, &p, this);
        p.setPen(selected ? selectedText : text);
        p.drawText(r.left() + textLeft_, r.top() + baseline, opt.text);
        if (selected && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(opt);
            focus.rect = r;
            focus.state = base | QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor = opt.palette.color(group, QPalette::Highlight);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
        }
    }
}

void ListBox::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    setRanges();
}

void ListBox::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    switch (e->type()) {
    case QEvent::FontChange: case QEvent::StyleChange:
        layoutRows();
        measure_ = true;   // the widest line is measured in the new font at the next sync
        viewport()->update();
        break;
    case QEvent::ActivationChange: case QEvent::EnabledChange: case QEvent::PaletteChange:
        viewport()->update();
        break;
    default: break;
    }
}

void ListBox::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    repaintRows(shown_, shown_);
}

void ListBox::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    repaintRows(shown_, shown_);
}

void ListBox::choose(int row) {
    const Control* c = control();
    if (!c || row < 0 || row >= static_cast<int>(c->items.size())) return;
    // Keys pressed faster than the model takes them go on from the row chosen last.
    chosen_ = row;
    chosenFrom_ = c->index;
    if (row != c->index) postIndex(Input::ValueChanged, panel_, ctrl_, row);
}

void ListBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
    setFocus(Qt::MouseFocusReason);
    pressed_ = rowAt(e->position().toPoint());
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void ListBox::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(e);
    const int row = rowAt(e->position().toPoint());
    if (row >= 0 && row == pressed_) choose(row);
    pressed_ = -1;
}

void ListBox::keyPressEvent(QKeyEvent* e) {
    const Control* c = control();
    const int n = c ? static_cast<int>(c->items.size()) : 0;
    int from = c ? c->index : -1;
    if (c && chosenFrom_ == c->index && chosen_ >= 0 && rt::ui::inputPending()) from = chosen_;
    int to = from;
    switch (e->key()) {
    case Qt::Key_Up: to = from < 0 ? 0 : from - 1; break;
    case Qt::Key_Down: to = from < 0 ? 0 : from + 1; break;
    case Qt::Key_PageUp: to = from < 0 ? 0 : from - fullRows(); break;
    case Qt::Key_PageDown: to = from < 0 ? 0 : from + fullRows(); break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = n - 1; break;
    case Qt::Key_Left: case Qt::Key_Right: {
        QScrollBar* h = horizontalScrollBar();
        h->setValue(h->value() + (e->key() == Qt::Key_Left ? -h->singleStep() : h->singleStep()));
        return;
    }
    default: {
        // A character typed (with Shift at most) looks for a line; Enter,
        // Escape, the function keys and the shortcuts go on to the panel.
        const QString typed = e->text();
        const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (!plain || typed.isEmpty() || !typed.front().isPrint()) {
            e->ignore();
            return;
        }
        if (const int row = findTyped(typed, from); row >= 0) choose(row);
        return;
    }
    }
    if (n > 0) choose(std::clamp(to, 0, n - 1));
}

// The characters typed within the keyboard's input interval of each other
// make one text, looked for from the current line on (the first of them
// from the line after it); the same character typed again goes on to the
// next line that starts with it. A line starts where its blanks end (the
// logger's columns are right-aligned), letters in either case. The search
// goes round past the last line; -1 when no line starts so.
int ListBox::findTyped(const QString& typed, int from) {
    const bool fresh = !typedAt_.isValid() || typedAt_.elapsed() > QApplication::keyboardInputInterval();
    typedAt_.start();
    if (fresh) typed_.clear();
    // The space bar alone ticks nothing and chooses nothing (the check marks
    // are the program's): a blank only goes on with a text under way.
    if (typed_.isEmpty() && typed.trimmed().isEmpty()) return -1;
    typed_ += typed;
    const bool sameKey = typed_.count(typed_.front()) == typed_.size();
    const QString want = sameKey ? typed_.left(1) : typed_;
    const Control* c = control();
    const int n = c ? static_cast<int>(c->items.size()) : 0;
    if (n == 0) return -1;
    int start = from < 0 ? 0 : from;
    if (from >= 0 && (fresh || sameKey)) start = (from + 1) % n;
    const std::size_t wantChars = static_cast<std::size_t>(want.size());
    for (int k = 0; k < n; ++k) {
        const int row = (start + k) % n;
        const std::string& label = c->items[static_cast<std::size_t>(row)].label;
        const std::size_t first = std::min(label.find_first_not_of(' '), label.size());
        // One byte is one character of the model's code page: the head of
        // the line is as long as the text looked for.
        if (qs(label.substr(first, wantChars)).compare(want, Qt::CaseInsensitive) == 0) return row;
    }
    return -1;
}

}  // namespace rt::qt

namespace rt::qt::internal {

QWidget* buildListBox(PanelWidget* pw, const Control& c) { return new ListBox(pw->handle(), c.id, pw); }

void listRowsChanged(QWidget* w, rt::ui::View::Rows what, int first, int count) {
    static_cast<ListBox*>(w)->rowsChanged(what, first, count);
}

void updateListBox(PanelWidget* pw, const Control& c, QWidget* w) { static_cast<ListBox*>(w)->sync(c, pw->font()); }

}  // namespace rt::qt::internal
