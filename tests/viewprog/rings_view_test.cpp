// The toolbar's rings as the Qt view draws them after the real start-up with
// the demonstration settings, in each language: the address ring shows its
// unit and would show "247" whole, the gateway ring its name, each has its
// description as tool tip and no label beside it, and no toolbar item lies
// on another or outside the strip. Under Xvfb (ctest
// viewprog_xvfb_screenshot) each language's main window is left as
// tests/viewprog/xvfb-rings-<language>.png.

#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <cstdlib>
#include <string>

#include "app/INI_File.h"
#include "app/Kolv.h"
#include "app/Toolbar.h"
#include "program.h"
#include "runtime/files/files.h"

using namespace kolv;

namespace {

QComboBox* RingBox(int description) {
    char desc[256];
    ToolbarDescription(BkgndPanel, description, desc, sizeof desc);
    int panel = 0, ctrl = 0;
    if (Toolbar_GetCtrlFromDescription(gToolbar, desc, &panel, &ctrl) < 0) return nullptr;
    return qobject_cast<QComboBox*>(rt::qt::controlWidget(panel, ctrl));
}

// The room a combo box gives its current text.
QRect TextRoom(QComboBox* cb) {
    QStyleOptionComboBox opt;
    opt.initFrom(cb);
    opt.editable = cb->isEditable();
    opt.currentText = cb->currentText();
    return cb->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, cb);
}

class RingsView : public viewprog::ViewProgram, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ViewProgram::SetUp();
        storeDemoSettings(0, GetParam());
    }
};

TEST_P(RingsView, TheRingsShowTheirChoiceWholeWithTheirToolTips) {
    bool checked = false;
    then([&] {
        QComboBox* address = RingBox(DescAddressRing);
        QComboBox* gateway = RingBox(DescGatewayRing);
        ASSERT_NE(address, nullptr);
        ASSERT_NE(gateway, nullptr);
        QCoreApplication::processEvents();
        ASSERT_TRUE(address->isVisible() && gateway->isVisible());
        EXPECT_TRUE(address->isEnabled());
        EXPECT_EQ(address->currentText(), "1");
        EXPECT_EQ(gateway->currentText(), "Demo gateway");
        const QFontMetrics fm(address->font());
        EXPECT_GE(TextRoom(address).width(), fm.horizontalAdvance("247")) << "\"247\" is cut";
        EXPECT_GE(TextRoom(gateway).width(), QFontMetrics(gateway->font()).horizontalAdvance("Demo gateway"));
        char desc[256];
        ToolbarDescription(BkgndPanel, DescAddressRing, desc, sizeof desc);
        EXPECT_EQ(address->toolTip().toStdString(), rt::cp1252ToUtf8(desc));
        ToolbarDescription(BkgndPanel, DescGatewayRing, desc, sizeof desc);
        EXPECT_EQ(gateway->toolTip().toStdString(), rt::cp1252ToUtf8(desc));

        // The strip's items side by side, inside the strip, no text beside them.
        QWidget* strip = address->parentWidget();
        ASSERT_NE(strip, nullptr);
        std::vector<QWidget*> items;
        for (QWidget* w : strip->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisible()) continue;
            if (auto* l = qobject_cast<QLabel*>(w)) {
                EXPECT_TRUE(l->text().isEmpty()) << "text on the toolbar: " << l->text().toStdString();
                continue;
            }
            items.push_back(w);
            EXPECT_TRUE(strip->rect().contains(w->geometry())) << "outside the strip: "
                                                               << w->toolTip().toStdString();
        }
        EXPECT_EQ(items.size(), 8u) << "six buttons and two rings";
        for (std::size_t i = 0; i < items.size(); ++i)
            for (std::size_t j = i + 1; j < items.size(); ++j)
                EXPECT_FALSE(items[i]->geometry().intersects(items[j]->geometry()))
                    << items[i]->toolTip().toStdString() << " lies on " << items[j]->toolTip().toStdString();
        // The main panel starts below the toolbar.
        QWidget* main = rt::qt::panelWidget(MainPanel);
        ASSERT_NE(main, nullptr);
        EXPECT_GE(main->mapToGlobal(QPoint(0, 0)).y(), strip->mapToGlobal(QPoint(0, strip->height())).y());

        if (std::getenv("KOLVDESK_XVFB_TEST")) {
            QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            shot.save(QString(KOLV_BINARY_DIR) + QString("/tests/viewprog/xvfb-rings-%1.png").arg(GetParam()));
        }
        checked = true;
    });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(checked);
}

std::string LanguageName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"German", "English", "Dutch", "French"};
    return names[info.param];
}
INSTANTIATE_TEST_SUITE_P(Languages, RingsView, ::testing::Values(0, 1, 2, 3), LanguageName);

}  // namespace
