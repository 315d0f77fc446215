// Every panel and menu bar of the resource, in every language, shown and
// rendered to an image.

#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <set>

#include "runtime/ui/resources.h"
#include "support.h"

namespace {

using viewtest::ViewTest;

const char* const kLanguages[] = {"", "lang\\kolvdeu.lwl", "lang\\kolveng.lwl", "lang\\kolvned.lwl", "lang\\kolvfra.lwl"};

// More than one colour in the image: something was drawn.
int colours(const QImage& img) {
    std::set<QRgb> seen;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) {
            seen.insert(img.pixel(x, y));
            if (seen.size() > 50) return 50;
        }
    return static_cast<int>(seen.size());
}

class Panels : public ViewTest {};

TEST_F(Panels, EveryPanelInEveryLanguageRenders) {
    std::string err;
    auto index = rt::readResourceIndex(rt::resourcePath("MainPan.uir"), &err);
    ASSERT_TRUE(index) << err;
    ASSERT_FALSE(index->panels.empty());
    for (const char* lang : kLanguages) {
        for (const auto& e : index->panels) {
            SCOPED_TRACE(std::string("panel ") + e.name + " language \"" + lang + "\"");
            int h = 0;
            ASSERT_EQ(LoadLocalizedPanel(0, "MainPan.uir", e.id, lang, &h), 0) << rt::lastResourceError();
            ASSERT_EQ(DisplayPanel(h), 0);
            QWidget* w = rt::qt::panelWidget(h);
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(w->isVisible());
            const rt::ui::Panel* p = rt::ui::panel(h);
            EXPECT_EQ(w->size(), QSize(p->width, p->height));
            EXPECT_EQ(w->windowTitle().toStdString(), rt::cp1252ToUtf8(p->title));
            // Every shown control has a widget at the resource's geometry.
            for (const auto& c : p->controls) {
                if (c->kind == rt::ui::Kind::Timer) continue;
                QWidget* cw = rt::qt::controlWidget(h, c->id);
                ASSERT_NE(cw, nullptr) << "control " << c->id;
                EXPECT_EQ(cw->geometry(), QRect(c->left, c->top, c->width, c->height)) << "control " << c->id;
                EXPECT_EQ(cw->isVisibleTo(w), c->visible) << "control " << c->id;
            }
            QImage img = w->grab().toImage();
            ASSERT_FALSE(img.isNull());
            EXPECT_EQ(img.size(), w->size() * img.devicePixelRatio());
            bool drawn = std::any_of(p->controls.begin(), p->controls.end(),
                                     [h](auto& c) {
                                         return c->visible && c->kind != rt::ui::Kind::Timer &&
                                                (c->kind != rt::ui::Kind::TextMsg || !rt::ui::displayText(h, c->id).empty());
                                     });
            if (drawn) {
                EXPECT_GT(colours(img), 1);
            }
            ASSERT_EQ(DiscardPanel(h), 0);
            EXPECT_EQ(rt::qt::panelWidget(h), nullptr);
        }
        for (const auto& m : index->menuBars) {
            SCOPED_TRACE(std::string("menu bar ") + m.name + " language \"" + lang + "\"");
            int h = NewPanel(0, "menu", 40, 40, 300, 600);
            ASSERT_GT(h, 0);
            int mb = *lang ? LoadLocalizedMenuBar(h, "MainPan.uir", m.id, lang) : LoadMenuBar(h, "MainPan.uir", m.id);
            ASSERT_GT(mb, 0) << rt::lastResourceError();
            DisplayPanel(h);
            QWidget* w = rt::qt::panelWidget(h);
            auto* bar = w->findChild<QMenuBar*>();
            ASSERT_NE(bar, nullptr);
            EXPECT_TRUE(bar->isVisible());
            EXPECT_FALSE(bar->actions().isEmpty());
            EXPECT_FALSE(w->grab().toImage().isNull());
            // Hidden with the panel attribute.
            SetPanelAttribute(h, ATTR_MENU_BAR_VISIBLE, 0);
            EXPECT_FALSE(w->findChild<QMenuBar*>()->isVisible());
            DiscardPanel(h);
        }
    }
}

TEST_F(Panels, ChildPanelSitsInsideItsParent) {
    int top = NewPanel(0, "Background", 10, 10, 400, 600);
    int child = NewPanel(top, "Child", 50, 20, 100, 200);
    DisplayPanel(top);
    DisplayPanel(child);
    QWidget* tw = rt::qt::panelWidget(top);
    QWidget* cw = rt::qt::panelWidget(child);
    ASSERT_TRUE(tw && cw);
    EXPECT_TRUE(tw->isWindow());
    EXPECT_FALSE(cw->isWindow());
    EXPECT_EQ(cw->parentWidget(), tw);
    EXPECT_EQ(cw->geometry(), QRect(20, 50, 200, 100));
    SetPanelPos(child, 60, 30);
    SetPanelSize(child, 120, 210);
    EXPECT_EQ(cw->geometry(), QRect(30, 60, 210, 120));
    HidePanel(child);
    EXPECT_FALSE(cw->isVisible());
    SetPanelAttribute(top, ATTR_TITLE, "Titel \xE4");   // Windows-1252 a-umlaut
    EXPECT_EQ(tw->windowTitle(), QString::fromUtf8("Titel \xC3\xA4"));
    // Discarding the parent takes the child's window along.
    DiscardPanel(top);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rt::qt::panelWidget(child), nullptr);
    EXPECT_EQ(rt::qt::panelWidget(top), nullptr);
}

}  // namespace
