// The controls of a panel: the widget of each kind (its own file, see
// controls.h) and what all kinds share. Only signals that come from the user
// are used (activated, clicked, editingFinished, actionTriggered, stepBy,
// mouse and key events): a change made by code reaches the widget through
// updateControl and never comes back as input.

#include <QKeyEvent>
#include <QLabel>

#include <algorithm>

#include "runtime/qt/controls.h"

namespace rt::qt::internal {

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

void applyTextColours(QWidget* w, const Control& c, bool background) {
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

namespace {

struct KindView {
    QWidget* (*build)(PanelWidget*, const Control&);
    void (*update)(PanelWidget*, const Control&, QWidget*);
    bool labelOutside;   // a label 16 pixels above the body (an LED's to its right)
};

// The kind's widget; nullptr for a timer (never shown).
const KindView* kindView(Kind k) {
    static const KindView numeric{buildNumeric, updateNumeric, true}, string{buildString, updateString, true},
        textBox{buildTextBox, updateTextBox, true}, textMsg{buildTextMsg, updateTextMsg, true},
        ring{buildRing, updateRing, true}, list{buildListBox, updateListBox, true}, tree{buildTree, updateTree, true},
        table{buildTable, updateTable, true}, graph{buildGraph, updateGraph, false},
        led{buildLed, updateLed, true}, check{buildCheckBox, updateSwitch, false},
        radio{buildRadioButton, updateSwitch, false}, slider{buildSlider, updateSlider, true},
        button{buildCommandButton, updateCommandButton, false}, picture{buildPicture, updatePicture, false},
        decoration{buildDecoration, updateDecoration, false};
    switch (k) {
    case Kind::Numeric: return &numeric;
    case Kind::String: return &string;
    case Kind::TextBox: return &textBox;
    case Kind::TextMsg: return &textMsg;
    case Kind::Ring: return &ring;
    case Kind::ListBox: return &list;
    case Kind::Tree: return &tree;
    case Kind::Table: return &table;
    case Kind::Graph: return &graph;
    case Kind::Led: return &led;
    case Kind::BinarySwitch: case Kind::CheckBox: return &check;
    case Kind::RadioButton: return &radio;
    case Kind::Slider: return &slider;
    case Kind::CommandButton: return &button;
    case Kind::Picture: return &picture;
    case Kind::Decoration: return &decoration;
    case Kind::Timer: break;
    }
    return nullptr;
}

}  // namespace

CtrlView buildControl(PanelWidget* pw, const Control& c) {
    CtrlView v;
    v.kind = c.kind;
    const KindView* k = kindView(c.kind);
    if (!k) return v;
    v.body = k->build(pw, c);
    if (k->labelOutside) v.label = new QLabel(pw);
    updateControl(pw, c, v);
    return v;
}

void updateControl(PanelWidget* pw, const Control& c, CtrlView& v) {
    QWidget* w = v.body;
    if (!w) return;
    if (c.kind != Kind::Table) w->setGeometry(c.left, c.top, std::max(1, c.width), std::max(1, c.height));   // a table sizes itself below
    w->setVisible(c.visible);
    w->setEnabled(!c.dimmed);
    if (v.label) {
        if (c.kind == Kind::Led) v.label->setGeometry(c.left + c.width + 4, c.top, 200, std::max(16, c.height));
        else if (c.labelLeft >= 0)   // a row label, on the row's line
            v.label->setGeometry(c.labelLeft, c.top, std::max(1, c.left - c.labelLeft - 5), std::max(16, c.height));
        else v.label->setGeometry(c.left, c.top - 16, std::max(c.width, 200), 16);
        v.label->setText(qs(c.label));
        v.label->setVisible(c.visible && !c.label.empty());
        v.label->setEnabled(!c.dimmed);
    }
    if (const KindView* k = kindView(c.kind)) k->update(pw, c, w);
}

void destroyControl(CtrlView& v) {
    // Freed now, as a discarded panel's widgets are: the program never runs
    // the Qt loop a deferred delete waits for, and no widget's own event
    // handler is on the stack here (widgets only post input; callbacks run
    // from the model's loop).
    delete v.body.data();
    delete v.label.data();
}

}  // namespace rt::qt::internal
