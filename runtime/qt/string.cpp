// Strings (one line), text boxes (several lines) and text messages.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QFocusEvent>

#include <algorithm>

#include "runtime/qt/controls.h"

namespace rt::qt::internal {

namespace {

// Shows a panel's one-line strings, multi-line text boxes and text messages, and reports the
// user's edits to the program. The update functions copy text, colours and, for the two editable
// kinds, the read-only state from the model into the widget. In the other direction, a widget
// posts a Commit input when the user finishes editing. It keeps only the panel and control numbers
// and looks the control up at each commit, so one that no longer exists posts nothing.
class StringBox : public QLineEdit {
public:
    StringBox(int panel, int ctrl, QWidget* parent) : QLineEdit(parent), panel_(panel), ctrl_(ctrl) {
        // Enter is followed by editingFinished: it commits even an unchanged text.
        connect(this, &QLineEdit::returnPressed, this, [this] { enter_ = true; });
        connect(this, &QLineEdit::editingFinished, this, [this] {
            bool enter = enter_;
            // Cleared before the commit, so that leaving the field later does not count as Enter
            // again.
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
        // With "abc" in both model and field, leaving the field posts nothing but Enter posts
        // "abc". A model value that is not a string is posted over in either case.
        if (!enter && cur && *cur == now) return;
        postValue(Input::Commit, panel_, ctrl_, now);
    }
    int panel_, ctrl_;
    bool enter_ = false;
};

class TextBox : public QPlainTextEdit {
public:
    TextBox(int panel, int ctrl, QWidget* parent) : QPlainTextEdit(parent), panel_(panel), ctrl_(ctrl) {
        setTabChangesFocus(true);   // Tab goes on to the next control, as in every other field
    }

protected:
    void focusOutEvent(QFocusEvent* e) override {
        QPlainTextEdit::focusOutEvent(e);
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c || isReadOnly()) return;
        std::string now = cs(toPlainText());
        const std::string* cur = std::get_if<std::string>(&c->value);
        // Enter starts a new line here, so losing the focus is the only commit and an unchanged
        // text is never posted.
        if (cur && *cur == now) return;
        postValue(Input::Commit, panel_, ctrl_, now);
    }

private:
    int panel_, ctrl_;
};
}  // namespace

QWidget* buildString(PanelWidget* pw, const Control& c) {
    return new StringBox(pw->handle(), c.id, pw);
}

void updateString(PanelWidget* pw, const Control& c, QWidget* w) {
    const bool hot = c.mode != VAL_INDICATOR;
    const QString text = qs(rt::ui::displayText(pw->handle(), c.id));
    auto* e = static_cast<QLineEdit*>(w);
    QSignalBlocker block(e);
    bool password = c.attrs.count(ATTR_PASSWORD_MASK_CHARACTER) != 0;
    e->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    const std::string* s = std::get_if<std::string>(&c.value);
    // A password field gets the real value and Qt masks it; the display text would be committed as
    // if it were the value.
    QString t = password ? qs(s ? *s : "") : text;
    // Setting an equal text again would move the cursor to the end and drop the selection and undo
    // history.
    if (e->text() != t) e->setText(t);
    e->setMaxLength(c.maxLength > 0 ? c.maxLength : 32767);
    e->setReadOnly(!hot);
    applyTextColours(e, c, true);
}

QWidget* buildTextBox(PanelWidget* pw, const Control& c) {
    return new TextBox(pw->handle(), c.id, pw);
}

void updateTextBox(PanelWidget* pw, const Control& c, QWidget* w) {
    const bool hot = c.mode != VAL_INDICATOR;
    const QString text = qs(rt::ui::displayText(pw->handle(), c.id));
    auto* e = static_cast<QPlainTextEdit*>(w);
    QSignalBlocker block(e);
    if (e->toPlainText() != text) e->setPlainText(text);
    e->setReadOnly(!hot);
    applyTextColours(e, c, true);
}

QWidget* buildTextMsg(PanelWidget* pw, const Control&) {
    auto* l = new QLabel(pw);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

void updateTextMsg(PanelWidget* pw, const Control& c, QWidget* w) {
    const QString text = qs(rt::ui::displayText(pw->handle(), c.id));
    // A text message grows downwards to show all its lines.
    auto* l = static_cast<QLabel*>(w);
    l->setText(text);
    applyTextColours(l, c, true);
    // The height the wrapped text needs at the control's width: if 48 is needed and the height is
    // 20, the label grows to 48; if 16 is needed, it keeps its size.
    int need = l->heightForWidth(std::max(1, c.width));
    if (need > c.height) l->resize(std::max(1, c.width), need);
}

}  // namespace rt::qt::internal
