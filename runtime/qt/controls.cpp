// One widget per control kind, fed from the model and feeding user actions
// back as model input. Only signals that come from the user are used
// (activated, clicked, editingFinished, actionTriggered, stepBy, mouse and
// key events): a change made by code reaches the widget through
// updateControl and never comes back as input.

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/qt/internal.h"

namespace rt::qt::internal {

using rt::ui::Input;

namespace {

void post(Input::Type type, int panel, int ctrl) {
    Input in;
    in.type = type;
    in.panel = panel;
    in.ctrl = ctrl;
    rt::ui::postInput(in);
}

void postValue(Input::Type type, int panel, int ctrl, Value v) {
    Input in;
    in.type = type;
    in.panel = panel;
    in.ctrl = ctrl;
    in.value = std::move(v);
    rt::ui::postInput(in);
}

void postIndex(Input::Type type, int panel, int ctrl, int index) {
    Input in;
    in.type = type;
    in.panel = panel;
    in.ctrl = ctrl;
    in.index = index;
    rt::ui::postInput(in);
}

void postKey(int panel, int ctrl, int key) {
    Input in;
    in.type = Input::Key;
    in.panel = panel;
    in.ctrl = ctrl;
    in.data1 = key;
    rt::ui::postInput(in);
}

const Control* modelCtrl(int panel, int ctrl) { return rt::ui::control(panel, ctrl); }

// ---- numerics ------------------------------------------------------------------

class NumericBox : public QDoubleSpinBox {
public:
    NumericBox(int panel, int ctrl, QWidget* parent) : QDoubleSpinBox(parent), panel_(panel), ctrl_(ctrl) {
        setLocale(QLocale::c());
        setKeyboardTracking(false);
        // Typed input outside the range becomes the nearest bound.
        setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
        setAccelerated(true);
        connect(this, &QAbstractSpinBox::editingFinished, this, [this] { commit(); });
    }
    void stepBy(int steps) override {
        QDoubleSpinBox::stepBy(steps);
        commit();
    }
    // The value as the user left it, clamped to the range.
    void commit() {
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c || isReadOnly()) return;
        interpretText();
        double v = std::clamp(value(), minimum(), maximum());
        double cur = 0;
        rt::ui::detail::toDouble(c->value, &cur);
        if (v == cur) {
            setValue(v);   // shows the clamped value again
            return;
        }
        if (c->dataType == rt::ui::DataType::Int) postValue(Input::Commit, panel_, ctrl_, static_cast<int>(std::lround(v)));
        else postValue(Input::Commit, panel_, ctrl_, v);
    }
    QString textFromValue(double v) const override {
        return QString::number(v, 'f', decimals());
    }
    // Any number may be typed; it is clamped to the range when committed.
    QValidator::State validate(QString& text, int&) const override {
        QString t = text.trimmed();
        if (t.isEmpty() || t == "-" || t == "+" || t == "." || t == "-.") return QValidator::Intermediate;
        bool ok = false;
        t.toDouble(&ok);
        return ok ? QValidator::Acceptable : QValidator::Invalid;
    }
    double valueFromText(const QString& text) const override {
        bool ok = false;
        double v = text.trimmed().toDouble(&ok);
        return ok ? std::clamp(v, minimum(), maximum()) : value();
    }

private:
    int panel_, ctrl_;
};

// ---- text ----------------------------------------------------------------------

class StringBox : public QLineEdit {
public:
    StringBox(int panel, int ctrl, QWidget* parent) : QLineEdit(parent), panel_(panel), ctrl_(ctrl) {
        // Enter is followed by editingFinished: it commits even an unchanged text.
        connect(this, &QLineEdit::returnPressed, this, [this] { enter_ = true; });
        connect(this, &QLineEdit::editingFinished, this, [this] {
            bool enter = enter_;
            enter_ = false;
            commit(enter);
        });
    }

private:
    void commit(bool enter) {
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c || isReadOnly()) return;
        std::string now = cs(text());
        const std::string* cur = std::get_if<std::string>(&c->value);
        if (!enter && cur && *cur == now) return;
        postValue(Input::Commit, panel_, ctrl_, now);
    }
    int panel_, ctrl_;
    bool enter_ = false;
};

class TextBox : public QPlainTextEdit {
public:
    TextBox(int panel, int ctrl, QWidget* parent) : QPlainTextEdit(parent), panel_(panel), ctrl_(ctrl) {}

protected:
    void focusOutEvent(QFocusEvent* e) override {
        QPlainTextEdit::focusOutEvent(e);
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c || isReadOnly()) return;
        std::string now = cs(toPlainText());
        const std::string* cur = std::get_if<std::string>(&c->value);
        if (cur && *cur == now) return;
        postValue(Input::Commit, panel_, ctrl_, now);
    }

private:
    int panel_, ctrl_;
};

// ---- LED -------------------------------------------------------------------------

class Led : public QWidget {
public:
    Led(int panel, int ctrl, QWidget* parent) : QWidget(parent), panel_(panel), ctrl_(ctrl) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c) return;
        int on = 0;
        rt::ui::detail::toInt(c->value, &on);
        QPainter g(this);
        g.setRenderHint(QPainter::Antialiasing);
        int d = std::max(4, std::min(width(), height()) - 2);
        QRectF r((width() - d) / 2.0, (height() - d) / 2.0, d, d);
        const QColor onColour(0, 200, 0);
        QColor offColour = onColour.darker(300);
        QRadialGradient grad(r.center() - QPointF(d / 5.0, d / 5.0), d / 1.5);
        QColor base = on ? onColour : offColour;
        if (c->dimmed) base = QColor(Qt::gray);
        grad.setColorAt(0, base.lighter(on ? 170 : 130));
        grad.setColorAt(1, base);
        g.setBrush(grad);
        g.setPen(QPen(QColor(60, 60, 60), 1));
        g.drawEllipse(r);
    }

private:
    int panel_, ctrl_;
};

// ---- list box with check marks --------------------------------------------------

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

// ---- tree -------------------------------------------------------------------------
// Drawn row by row with the geometry GetIndexFromPoint uses (every item shown,
// kTreeRowHeight per row, kTreeIndent per level, the image before the label),
// so a click lands on the item the model finds at that point.

class TreeView : public QWidget {
public:
    TreeView(int panel, int ctrl, QWidget* parent) : QWidget(parent), panel_(panel), ctrl_(ctrl) {
        setFocusPolicy(Qt::StrongFocus);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c) return;
        QPainter g(this);
        g.setPen(palette().color(QPalette::Mid));
        g.drawRect(rect().adjusted(0, 0, -1, -1));
        QFont base = font();
        for (std::size_t i = 0; i < c->items.size(); ++i) {
            const auto& it = c->items[i];
            int y = static_cast<int>(i) * rt::ui::kTreeRowHeight;
            if (y > height()) break;
            int x = it.level * rt::ui::kTreeIndent;
            bool hasKids = i + 1 < c->items.size() && c->items[i + 1].level > it.level;
            if (hasKids) {
                g.setPen(QColor(90, 90, 90));
                int cx = x + rt::ui::kTreeIndent / 2, cy = y + rt::ui::kTreeRowHeight / 2;
                g.drawRect(cx - 4, cy - 4, 8, 8);
                g.drawLine(cx - 2, cy, cx + 2, cy);
            }
            x += rt::ui::kTreeIndent;
            auto img = it.attrs.find(ATTR_IMAGE_INDEX);
            if (img != it.attrs.end()) {
                int k = -1;
                rt::ui::detail::toInt(img->second, &k);
                if (k >= 0 && k < static_cast<int>(c->images.size())) {
                    QPixmap px(QString::fromStdString(c->images[static_cast<std::size_t>(k)]));
                    if (!px.isNull())
                        g.drawPixmap(QRect(x, y, rt::ui::kTreeRowHeight, rt::ui::kTreeRowHeight), px);
                }
                x += rt::ui::kTreeImageWidth;
            }
            QFont f = base;
            if (intAttr(it.attrs, ATTR_LABEL_BOLD, 0)) f.setBold(true);
            g.setFont(f);
            QRect lr(x, y, std::max(0, width() - x - 2), rt::ui::kTreeRowHeight);
            bool sel = static_cast<int>(i) == c->index;
            if (sel) {
                g.fillRect(QRect(x - 1, y, g.fontMetrics().horizontalAdvance(qs(it.label)) + 4, rt::ui::kTreeRowHeight),
                           hasFocus() ? palette().color(QPalette::Highlight) : QColor(200, 200, 200));
            }
            g.setPen(sel && hasFocus() ? palette().color(QPalette::HighlightedText)
                                       : colour(intAttr(it.attrs, ATTR_LABEL_COLOR, 0)));
            g.drawText(lr.adjusted(1, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, qs(it.label));
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        setFocus(Qt::MouseFocusReason);
        if (e->button() != Qt::LeftButton) return;
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c) return;
        Input in;
        in.type = e->type() == QEvent::MouseButtonDblClick ? Input::DoubleClick : Input::Click;
        in.panel = panel_;
        in.ctrl = ctrl_;
        in.data1 = c->top + static_cast<int>(e->position().y());
        in.data2 = c->left + static_cast<int>(e->position().x());
        rt::ui::postInput(in);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }
    void keyPressEvent(QKeyEvent* e) override {
        int k = modelKey(e);
        if (!k) return QWidget::keyPressEvent(e);
        postKey(panel_, ctrl_, k);
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c || c->ctxMenu.empty()) return;
        QMenu m;
        for (const auto& it : c->ctxMenu) {
            if (it.label.empty()) {
                m.addSeparator();
                continue;
            }
            QAction* a = m.addAction(qs(it.label));
            a->setData(it.id);
        }
        QAction* chosen = nullptr;
        QObject::connect(&m, &QMenu::triggered, &m, [&chosen](QAction* a) { chosen = a; });
        m.exec(e->globalPos());
        if (!chosen) return;
        Input in;
        in.type = Input::CtxMenu;
        in.panel = panel_;
        in.ctrl = ctrl_;
        in.item = chosen->data().toInt();
        rt::ui::postInput(in);
    }
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }

private:
    int panel_, ctrl_;
};

// ---- table --------------------------------------------------------------------------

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

// ---- graph ------------------------------------------------------------------------
// Cursors are dragged with the mouse; the move ends in a commit.

class Graph : public QWidget {
public:
    Graph(int panel, int ctrl, QWidget* parent) : QWidget(parent), panel_(panel), ctrl_(ctrl) {
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c) return;
        QPainter g(this);
        paintGraph(g, rect(), *c);
    }
    void mousePressEvent(QMouseEvent* e) override {
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c || e->button() != Qt::LeftButton || c->mode == VAL_INDICATOR) return;
        // The nearest cursor (by its vertical line) becomes the active one.
        QRectF area = plotArea();
        double xmin, xmax, ymin, ymax;
        range(xmin, xmax, ymin, ymax);
        int best = 0;
        double bestD = 12;
        for (int k = 0; k < 3; ++k) {
            double px = area.left() + (c->cursors[k].x - xmin) / (xmax - xmin) * area.width();
            double d = std::abs(px - e->position().x());
            if (d < bestD) bestD = d, best = k + 1;
        }
        if (!best) return;
        dragging_ = best;
        SetActiveGraphCursor(panel_, ctrl_, best);
        move(e->position());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (dragging_) move(e->position());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!dragging_) return;
        move(e->position());
        dragging_ = 0;
        post(Input::Commit, panel_, ctrl_);
    }

private:
    QRectF plotArea() const;
    void range(double& xmin, double& xmax, double& ymin, double& ymax) const {
        int m = 0;
        GetAxisScalingMode(panel_, ctrl_, VAL_XAXIS, &m, &xmin, &xmax);
        GetAxisScalingMode(panel_, ctrl_, VAL_LEFT_YAXIS, &m, &ymin, &ymax);
        if (!(xmax > xmin)) xmax = xmin + 1;
        if (!(ymax > ymin)) ymax = ymin + 1;
    }
    void move(QPointF pos) {
        QRectF area = plotArea();
        double xmin, xmax, ymin, ymax;
        range(xmin, xmax, ymin, ymax);
        double x = xmin + (pos.x() - area.left()) / area.width() * (xmax - xmin);
        double y = ymin + (area.bottom() - pos.y()) / area.height() * (ymax - ymin);
        x = std::clamp(x, xmin, xmax);
        y = std::clamp(y, ymin, ymax);
        SetGraphCursor(panel_, ctrl_, dragging_, x, y);
    }
    int panel_, ctrl_;
    int dragging_ = 0;
};

// ---- ring ------------------------------------------------------------------------------
// A hot ring is a combo box; an indicator ring (the message popups' heading
// and text) shows its current item as plain text, broken into lines within
// the control's width and height.

class RingBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    void setIndicator(bool on) {
        if (on == indicator_) return;
        indicator_ = on;
        update();
    }
    bool indicator() const { return indicator_; }

protected:
    void paintEvent(QPaintEvent* e) override {
        if (!indicator_) return QComboBox::paintEvent(e);
        QPainter g(this);
        g.setFont(font());
        g.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        QRect r = rect().adjusted(2, 0, -2, 0);
        int flags = Qt::TextWordWrap | Qt::AlignLeft;
        // One line sits in the middle, as the combo box shows it; more start at the top.
        QRect need = g.fontMetrics().boundingRect(r, flags, currentText());
        flags |= need.height() > g.fontMetrics().height() ? Qt::AlignTop : Qt::AlignVCenter;
        g.setClipRect(rect());
        g.drawText(r, flags, currentText());
    }

private:
    bool indicator_ = false;
};

// ---- picture --------------------------------------------------------------------------

class Picture : public QLabel {
public:
    using QLabel::QLabel;
};

}  // namespace

QRectF graphPlotArea(const QRect& area);   // graph.cpp
QRectF Graph::plotArea() const { return graphPlotArea(rect()); }

int modelKey(const QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return: case Qt::Key_Enter: return VAL_ENTER_VKEY;
    case Qt::Key_Up: return VAL_UP_ARROW_VKEY;
    case Qt::Key_Down: return VAL_DOWN_ARROW_VKEY;
    case Qt::Key_Left: return VAL_LEFT_ARROW_VKEY;
    case Qt::Key_Right: return VAL_RIGHT_ARROW_VKEY;
    case Qt::Key_Escape: return VAL_ESC_VKEY;
    default: break;
    }
    QString t = e->text();
    if (t.size() == 1 && t[0].unicode() >= 0x20) {
        std::string b = cs(t);
        if (b.size() == 1) return static_cast<unsigned char>(b[0]);
    }
    return 0;
}

// ---- building and updating -------------------------------------------------------------

static bool labelOutside(Kind k) {
    switch (k) {
    case Kind::Numeric: case Kind::String: case Kind::TextBox: case Kind::TextMsg: case Kind::Ring:
    case Kind::ListBox: case Kind::Tree: case Kind::Table: case Kind::Slider: case Kind::Led:
        return true;
    default:
        return false;
    }
}

CtrlView buildControl(PanelWidget* pw, const Control& c) {
    CtrlView v;
    v.kind = c.kind;
    int ph = pw->handle(), id = c.id;
    QWidget* body = nullptr;
    switch (c.kind) {
    case Kind::Timer:
        return v;   // never shown
    case Kind::Numeric: body = new NumericBox(ph, id, pw); break;
    case Kind::String: body = new StringBox(ph, id, pw); break;
    case Kind::TextBox: body = new TextBox(ph, id, pw); break;
    case Kind::TextMsg: {
        auto* l = new QLabel(pw);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        body = l;
        break;
    }
    case Kind::Ring: {
        auto* cb = new RingBox(pw);
        QObject::connect(cb, &QComboBox::activated, cb, [ph, id](int index) {
            const Control* m = modelCtrl(ph, id);
            if (m && index >= 0) postIndex(Input::Commit, ph, id, index);
        });
        body = cb;
        break;
    }
    case Kind::ListBox: body = new ListBox(ph, id, pw); break;
    case Kind::Tree: body = new TreeView(ph, id, pw); break;
    case Kind::Table: body = new Table(ph, id, pw); break;
    case Kind::Graph: body = new Graph(ph, id, pw); break;
    case Kind::Led: body = new Led(ph, id, pw); break;
    case Kind::BinarySwitch: case Kind::CheckBox: {
        auto* b = new QCheckBox(pw);
        QObject::connect(b, &QCheckBox::clicked, b, [ph, id](bool on) { postValue(Input::Commit, ph, id, on ? 1 : 0); });
        body = b;
        break;
    }
    case Kind::RadioButton: {
        auto* b = new QRadioButton(pw);
        b->setAutoExclusive(false);   // the program keeps its pairs exclusive
        QObject::connect(b, &QRadioButton::clicked, b, [ph, id](bool on) { postValue(Input::Commit, ph, id, on ? 1 : 0); });
        body = b;
        break;
    }
    case Kind::Slider: {
        auto* s = new QSlider(Qt::Horizontal, pw);
        s->setTickPosition(QSlider::TicksBelow);
        QObject::connect(s, &QSlider::actionTriggered, s, [s, ph, id](int) {
            const Control* m = modelCtrl(ph, id);
            if (!m) return;
            int cur = 0;
            rt::ui::detail::toInt(m->value, &cur);
            if (s->sliderPosition() != cur) postValue(Input::Commit, ph, id, s->sliderPosition());
        });
        body = s;
        break;
    }
    case Kind::CommandButton: {
        auto* b = new QPushButton(pw);
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, b, [ph, id] { post(Input::Commit, ph, id); });
        body = b;
        break;
    }
    case Kind::Picture: {
        auto* l = new Picture(pw);
        l->setAlignment(Qt::AlignCenter);
        l->setScaledContents(false);
        body = l;
        break;
    }
    case Kind::Decoration: {
        auto* f = new QLabel(pw);
        f->setFrameStyle(QFrame::Box | QFrame::Sunken);
        f->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        body = f;
        break;
    }
    }
    v.body = body;
    if (labelOutside(c.kind)) v.label = new QLabel(pw);
    updateControl(pw, c, v);
    return v;
}

static void applyTextColours(QWidget* w, const Control& c, bool background) {
    QPalette pal = w->palette();
    auto fg = c.attrs.find(ATTR_TEXT_COLOR);
    auto vfg = c.attrs.find(ATTR_VALUE_TEXT_COLOR);
    if (vfg != c.attrs.end() || fg != c.attrs.end()) {
        int rgb = intAttr(c, vfg != c.attrs.end() ? ATTR_VALUE_TEXT_COLOR : ATTR_TEXT_COLOR, 0);
        pal.setColor(QPalette::WindowText, colour(rgb));
        pal.setColor(QPalette::Text, colour(rgb));
        pal.setColor(QPalette::ButtonText, colour(rgb));
    }
    if (background && c.attrs.count(ATTR_TEXT_BGCOLOR)) {
        pal.setColor(QPalette::Window, colour(intAttr(c, ATTR_TEXT_BGCOLOR, VAL_WHITE)));
        pal.setColor(QPalette::Base, colour(intAttr(c, ATTR_TEXT_BGCOLOR, VAL_WHITE)));
        w->setAutoFillBackground(true);
    }
    w->setPalette(pal);
    QFont base = w->parentWidget() ? w->parentWidget()->font() : w->font();
    w->setFont(textFont(c.attrs, base));
}

// The size a table cell's text needs (QSize), kept with the item.
constexpr int kCellSize = Qt::UserRole + 1;

static double rangeMin(const Control& c) { return c.hasRange ? c.minValue : -1e15; }
static double rangeMax(const Control& c) { return c.hasRange ? c.maxValue : 1e15; }

void updateControl(PanelWidget* pw, const Control& c, CtrlView& v) {
    QWidget* w = v.body;
    if (!w) return;
    const bool hot = c.mode != VAL_INDICATOR;
    if (c.kind != Kind::Table) w->setGeometry(c.left, c.top, std::max(1, c.width), std::max(1, c.height));   // a table sizes itself below
    w->setVisible(c.visible);
    w->setEnabled(!c.dimmed);
    if (v.label) {
        if (c.kind == Kind::Led) v.label->setGeometry(c.left + c.width + 4, c.top, 200, std::max(16, c.height));
        else v.label->setGeometry(c.left, c.top - 16, std::max(c.width, 200), 16);
        v.label->setText(qs(c.label));
        v.label->setVisible(c.visible && !c.label.empty());
        v.label->setEnabled(!c.dimmed);
    }
    const QString text = qs(rt::ui::displayText(pw->handle(), c.id));
    switch (c.kind) {
    case Kind::Numeric: {
        auto* n = static_cast<NumericBox*>(w);
        QSignalBlocker block(n);
        int dec = c.dataType == rt::ui::DataType::Int ? 0 : std::clamp(c.precision, 0, 15);
        n->setDecimals(dec);
        n->setRange(rangeMin(c), rangeMax(c));
        double d = 0;
        rt::ui::detail::toDouble(c.value, &d);
        n->setValue(d);
        n->setReadOnly(!hot);
        n->setButtonSymbols(hot ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
        applyTextColours(n, c, true);
        break;
    }
    case Kind::String: {
        auto* e = static_cast<QLineEdit*>(w);
        QSignalBlocker block(e);
        bool password = c.attrs.count(ATTR_PASSWORD_MASK_CHARACTER) != 0;
        e->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
        const std::string* s = std::get_if<std::string>(&c.value);
        QString t = password ? qs(s ? *s : "") : text;
        if (e->text() != t) e->setText(t);
        e->setMaxLength(c.maxLength > 0 ? c.maxLength : 32767);
        e->setReadOnly(!hot);
        applyTextColours(e, c, true);
        break;
    }
    case Kind::TextBox: {
        auto* e = static_cast<QPlainTextEdit*>(w);
        QSignalBlocker block(e);
        if (e->toPlainText() != text) e->setPlainText(text);
        e->setReadOnly(!hot);
        applyTextColours(e, c, true);
        break;
    }
    case Kind::TextMsg: {
        // A text message grows downwards to show all its lines.
        auto* l = static_cast<QLabel*>(w);
        l->setText(text);
        applyTextColours(l, c, true);
        int need = l->heightForWidth(std::max(1, c.width));
        if (need > c.height) l->resize(std::max(1, c.width), need);
        break;
    }
    case Kind::Ring: {
        auto* cb = static_cast<RingBox*>(w);
        QSignalBlocker block(cb);
        bool same = cb->count() == static_cast<int>(c.items.size());
        for (int i = 0; same && i < cb->count(); ++i) same = cb->itemText(i) == qs(c.items[static_cast<std::size_t>(i)].label);
        if (!same) {
            cb->clear();
            for (const auto& it : c.items) cb->addItem(qs(it.label));
        }
        cb->setCurrentIndex(c.index);
        // An indicator ring shows its current item as plain text (message rings).
        cb->setIndicator(!hot);
        cb->setEnabled(!c.dimmed);
        cb->setAttribute(Qt::WA_TransparentForMouseEvents, !hot);
        cb->setFocusPolicy(hot ? Qt::StrongFocus : Qt::NoFocus);
        cb->setStyleSheet(hot ? QString() : QStringLiteral("QComboBox { border: none; background: transparent; }"
                                                           " QComboBox::drop-down { width: 0px; border: none; }"));
        applyTextColours(cb, c, false);
        break;
    }
    case Kind::ListBox: {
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
        break;
    }
    case Kind::Table: {
        auto* t = static_cast<QTableWidget*>(w);
        QSignalBlocker block(t);
        if (t->rowCount() != c.rows()) t->setRowCount(c.rows());
        if (t->columnCount() != c.cols()) t->setColumnCount(c.cols());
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
        break;
    }
    case Kind::Led: case Kind::Graph: case Kind::Tree:
        w->update();
        break;
    case Kind::BinarySwitch: case Kind::CheckBox: case Kind::RadioButton: {
        auto* b = static_cast<QAbstractButton*>(w);
        QSignalBlocker block(b);
        b->setText(qs(c.label));
        int on = 0;
        rt::ui::detail::toInt(c.value, &on);
        b->setChecked(on != 0);
        b->setEnabled(!c.dimmed && hot);
        applyTextColours(b, c, false);
        if (c.attrs.count(ATTR_CHECK_COLOR)) {
            // The box in its colour (the profile window's channel boxes show their curve colour).
            QPalette pal = b->palette();
            pal.setColor(QPalette::Base, colour(intAttr(c, ATTR_CHECK_COLOR, VAL_WHITE)));
            b->setPalette(pal);
        }
        break;
    }
    case Kind::Slider: {
        auto* s = static_cast<QSlider*>(w);
        QSignalBlocker block(s);
        double lo = c.hasRange ? c.minValue : 0, hi = c.hasRange ? c.maxValue : 10;
        s->setRange(static_cast<int>(std::lround(lo)), static_cast<int>(std::lround(hi)));
        s->setTickInterval(std::max(1, (s->maximum() - s->minimum()) / 10));
        double d = 0;
        rt::ui::detail::toDouble(c.value, &d);
        s->setValue(static_cast<int>(std::lround(d)));
        s->setEnabled(!c.dimmed && hot);
        break;
    }
    case Kind::CommandButton: {
        auto* b = static_cast<QPushButton*>(w);
        QPixmap px;
        if (!c.images.empty()) px.load(QString::fromStdString(c.images.front()));
        if (!px.isNull()) {
            // A picture button (the toolbar's): the picture, the label as its tip.
            b->setIcon(QIcon(px));
            b->setIconSize(QSize(std::max(8, c.width - 6), std::max(8, c.height - 6)));
            b->setText(QString());
            b->setToolTip(qs(c.label));
        } else {
            b->setIcon(QIcon());
            b->setText(qs(c.label).replace("&", "&&").replace("__", "&"));
        }
        applyTextColours(b, c, false);
        break;
    }
    case Kind::Picture: {
        auto* l = static_cast<QLabel*>(w);
        // A picture holds the name of its image file as its value, when it has one.
        const std::string* sv = std::get_if<std::string>(&c.value);
        std::string file = !c.images.empty() ? c.images.front() : sv ? rt::resourcePath(*sv) : "";
        QPixmap px;
        if (!file.empty()) px.load(QString::fromStdString(file));
        if (!px.isNull()) l->setPixmap(px.scaled(l->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        else l->setText(qs(c.label));
        break;
    }
    case Kind::Decoration: {
        auto* l = static_cast<QLabel*>(w);
        l->setText(qs(c.label));
        l->lower();
        break;
    }
    case Kind::Timer:
        break;
    }
}

void destroyControl(CtrlView& v) {
    if (v.body) {
        v.body->hide();
        v.body->deleteLater();
    }
    if (v.label) {
        v.label->hide();
        v.label->deleteLater();
    }
}

}  // namespace rt::qt::internal
