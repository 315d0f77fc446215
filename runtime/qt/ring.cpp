// Rings. A hot ring is a combo box; an indicator ring (the message popups'
// heading and text) shows its current item as plain text, broken into lines
// within the control's width and height.

#include <QComboBox>
#include <QPainter>
#include <QSignalBlocker>

#include "runtime/qt/controls.h"

namespace rt::qt::internal {

namespace {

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
}  // namespace

QWidget* buildRing(PanelWidget* pw, const Control& c) {
    const int ph = pw->handle(), id = c.id;
    auto* cb = new RingBox(pw);
    QObject::connect(cb, &QComboBox::activated, cb, [ph, id](int index) {
        const Control* m = modelCtrl(ph, id);
        if (m && index >= 0) postIndex(Input::Commit, ph, id, index);
    });
    return cb;
}

void updateRing(PanelWidget*, const Control& c, QWidget* w) {
    const bool hot = c.mode != VAL_INDICATOR;
    auto* cb = static_cast<RingBox*>(w);
    QSignalBlocker block(cb);
    bool same = cb->count() == static_cast<int>(c.items.size());
    for (int i = 0; same && i < cb->count(); ++i) same = cb->itemText(i) == qs(c.items[static_cast<std::size_t>(i)].label);
    if (!same) {
        cb->clear();
        for (const auto& it : c.items) cb->addItem(qs(it.label));
    }
    cb->setCurrentIndex(c.index);
    cb->setToolTip(qs(textAttr(c.attrs, ATTR_TOOLTIP_TEXT)));
    // An indicator ring shows its current item as plain text (message rings).
    cb->setIndicator(!hot);
    cb->setEnabled(!c.dimmed);
    cb->setAttribute(Qt::WA_TransparentForMouseEvents, !hot);
    cb->setFocusPolicy(hot ? Qt::StrongFocus : Qt::NoFocus);
    cb->setStyleSheet(hot ? QString() : QStringLiteral("QComboBox { border: none; background: transparent; }"
                                                       " QComboBox::drop-down { width: 0px; border: none; }"));
    applyTextColours(cb, c, false);
}

}  // namespace rt::qt::internal
