#pragma once
// Layout checks of panels as the Qt view draws them (for the view tests).

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QWidget>

#include <algorithm>

namespace kolv::test {

// The rectangle a widget's content takes: a label's text, another widget's
// geometry. A decoration is a frame behind other controls: only its caption
// counts.
inline QRect contentRect(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) {
        const QString text = l->text();
        if (text.isEmpty()) return {};
        const QFontMetrics fm(l->font());
        const QRect g = l->geometry();
        const int inset = l->frameStyle() != QFrame::NoFrame ? l->frameWidth() : 0;
        return QRect(g.x() + inset, g.y() + inset, fm.horizontalAdvance(text), std::min(g.height(), fm.height()));
    }
    return w->geometry();
}

}  // namespace kolv::test
