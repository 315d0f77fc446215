#pragma once
// The texts a person sees on a panel in the Qt view, for the Xvfb tests:
// labels, text messages, the texts of boxes, radios and buttons and the
// longest item of each ring, each with where it is drawn and whether it fits
// its widget; and the check that every one is whole, inside the panel and
// apart from the others.

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/qt/view.h"
#include "runtime/ui/model.h"
#include "runtime/ui/text.h"

namespace viewprog {

// One text on the page: where it is drawn, and whether it fits its widget.
struct Text {
    std::string what;
    QRect rect;  // panel coordinates of the drawn text
    bool cut;
};

// The texts of the visible controls of a panel: labels, text messages, the
// texts of boxes, radios and buttons, and the longest item of each ring.
inline std::vector<Text> Texts(int panel) {
    std::vector<Text> out;
    QWidget* pw = rt::qt::panelWidget(panel);
    for (const auto& c : rt::ui::panel(panel)->controls) {
        if (!c->visible) continue;
        QWidget* w = rt::qt::controlWidget(panel, c->id);
        if (!w || !w->isVisibleTo(pw)) continue;
        const QRect geo(w->mapTo(pw, QPoint(0, 0)), w->size());
        const std::string id = "control " + std::to_string(c->id);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->text().isEmpty()) continue;
            const int need = b->sizeHint().width();
            out.push_back({id + " \"" + b->text().toStdString() + "\" (needs " + std::to_string(need) + " of " +
                               std::to_string(geo.width()) + " pixels)",
                           QRect(geo.topLeft(), QSize(std::min(need, geo.width()), geo.height())), need > geo.width()});
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty()) continue;
            const int need = l->fontMetrics().horizontalAdvance(l->text());
            out.push_back({id + " \"" + l->text().toStdString() + "\"",
                           QRect(geo.topLeft(), QSize(std::min(need, geo.width()), geo.height())), need > geo.width()});
        } else if (auto* r = qobject_cast<QComboBox*>(w)) {
            int widest = 0;
            for (int i = 0; i < r->count(); ++i) widest = std::max(widest, r->fontMetrics().horizontalAdvance(r->itemText(i)));
            out.push_back({id + " (ring)", geo, widest + 24 > geo.width()});  // room for the arrow
        }
        // The label above the control.
        for (QLabel* l : pw->findChildren<QLabel*>()) {
            if (l == w || !l->isVisibleTo(pw) || l->text() != QString::fromStdString(rt::ui::toUtf8(c->label))) continue;
            const QRect lg(l->mapTo(pw, QPoint(0, 0)), l->size());
            if (std::abs(lg.left() - geo.left()) > 2 || lg.bottom() > geo.top() + 2 || lg.top() < geo.top() - 24) continue;
            const int need = l->fontMetrics().horizontalAdvance(l->text());
            out.push_back({id + " label \"" + l->text().toStdString() + "\"",
                           QRect(lg.topLeft(), QSize(need, lg.height())), lg.left() + need > pw->width()});
        }
    }
    return out;
}

inline void ExpectAllTextsWholeAndApart(int panel, const std::string& where, std::size_t leastTexts = 6) {
    const auto texts = Texts(panel);
    EXPECT_GE(texts.size(), leastTexts) << where;
    QWidget* pw = rt::qt::panelWidget(panel);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_FALSE(texts[i].cut) << where << ": " << texts[i].what << " is cut";
        EXPECT_TRUE(pw->rect().contains(texts[i].rect)) << where << ": " << texts[i].what << " leaves the panel";
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_FALSE(texts[i].rect.intersects(texts[j].rect))
                << where << ": " << texts[i].what << " lies on " << texts[j].what;
    }
}

}  // namespace viewprog
