// Printing the main panel from the File menu: the time and date appear on
// the print only, also when the user cancels the print dialog.

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QTimer>

#include <filesystem>

#include "app/Kolv.h"
#include "program.h"

using namespace kolv;

namespace {

class CmPrintView : public viewprog::ViewProgram {
protected:
    // Chooses File > Print in the menu bar of the main window.
    static void choosePrint() {
        QWidget* bkgnd = rt::qt::panelWidget(BkgndPanel);
        ASSERT_NE(bkgnd, nullptr);
        auto* bar = bkgnd->findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->isVisible());
        QAction* print = nullptr;
        for (QMenu* m : bar->findChildren<QMenu*>())
            for (QAction* a : m->actions())
                if (a->text() == "Print") print = a;
        ASSERT_NE(print, nullptr);
        ASSERT_TRUE(print->isEnabled());
        print->trigger();
    }
    // Time and date are hidden, in the model and on the screen.
    static void expectHidden() {
        for (int ctrl : {MainTimeText, MainDateText}) {
            int v = -1;
            GetCtrlAttribute(MainPanel, ctrl, ATTR_VISIBLE, &v);
            EXPECT_EQ(v, 0) << "control " << ctrl;
            QWidget* w = rt::qt::controlWidget(MainPanel, ctrl);
            ASSERT_NE(w, nullptr);
            EXPECT_FALSE(w->isVisible()) << "control " << ctrl;
        }
    }
    static std::string text(int ctrl) {
        char buf[64] = {};
        GetCtrlVal(MainPanel, ctrl, buf);
        return buf;
    }
};

TEST_F(CmPrintView, PdfHoldsDateAndTimeAndTheyAreHiddenAgain) {
    testutil::TempDir out;
    const std::string pdf = out.file("main.pdf");
    testutil::ScopedEnv printTo("KOLVDESK_PRINT_TO", pdf.c_str());
    bool checked = false;
    then([&] {
        expectHidden();
        choosePrint();
    });
    then([&] {
        ASSERT_TRUE(std::filesystem::exists(pdf));
        const std::string date = text(MainDateText), time = text(MainTimeText);
        ASSERT_EQ(date.size(), 10u) << date;   // dd.mm.yyyy
        ASSERT_EQ(time.size(), 8u) << time;    // hh:mm:ss
        const std::string printed = sh("pdftotext '" + pdf + "' - 2>&1");
        EXPECT_NE(printed.find(date), std::string::npos) << date << " not in\n" << printed;
        EXPECT_NE(printed.find(time), std::string::npos) << time << " not in\n" << printed;
        expectHidden();
        checked = true;
    });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(checked);
}

TEST_F(CmPrintView, CancelledPrintDialogHidesThemToo) {
    ::unsetenv("KOLVDESK_PRINT_TO");
    bool dialogSeen = false, checked = false, shownDuringDialog = false;
    QTimer cancel;
    cancel.setInterval(20);
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        dialogSeen = true;
        // While the dialog is up the time and date are shown for the print.
        int v = 0;
        GetCtrlAttribute(MainPanel, MainDateText, ATTR_VISIBLE, &v);
        shownDuringDialog = v == 1;
        dlg->reject();
    });
    then([&] {
        expectHidden();
        cancel.start();
        choosePrint();
    });
    then([&] {
        cancel.stop();
        EXPECT_TRUE(dialogSeen);
        EXPECT_TRUE(shownDuringDialog);
        expectHidden();
        checked = true;
    });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(checked);
}

}  // namespace
