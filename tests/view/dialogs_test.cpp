// File and message dialogs through the view.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "support.h"

namespace {

using viewtest::ViewTest;

TEST(FileFilter, MatchesRegardlessOfCase) {
    EXPECT_EQ(rt::qt::caseInsensitiveFilter("*.KoD"), "*.[kK][oO][dD]");
    EXPECT_EQ(rt::qt::caseInsensitiveFilter("*.kod;*.TXT"), "*.[kK][oO][dD] *.[tT][xX][tT]");
    EXPECT_EQ(rt::qt::caseInsensitiveFilter("*.*"), "*");
    EXPECT_EQ(rt::qt::caseInsensitiveFilter(""), "*");
    EXPECT_EQ(rt::qt::caseInsensitiveFilter("log[1].dat"), "[lL][oO][gG][[]1[]].[dD][aA][tT]");

    auto dir = std::filesystem::temp_directory_path() / ("kolv-filter-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const char* n : {"x.kod", "Y.KOD", "z.KoD", "w.txt", "kod"}) std::ofstream(dir / n) << "1";
    QDir d(QString::fromStdString(dir.string()));
    QStringList got = d.entryList(rt::qt::caseInsensitiveFilter("*.KoD").split(' '), QDir::Files, QDir::Name);
    EXPECT_EQ(got, (QStringList{"Y.KOD", "x.kod", "z.KoD"}));
    std::filesystem::remove_all(dir);
}

class Dialogs : public ViewTest {};

// Answers the next modal dialog from inside its own event loop.
template <class F>
void whenModal(F answer) {
    auto* t = new QTimer;
    QObject::connect(t, &QTimer::timeout, [t, answer] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            t->stop();
            t->deleteLater();
            answer(w);
        }
    });
    t->start(10);
}

TEST_F(Dialogs, FileSelectShowsLowerCaseFilesForAnUpperCaseFilter) {
    auto dir = std::filesystem::temp_directory_path() / ("kolv-fsel-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "meter.kod") << "1";
    std::ofstream(dir / "notes.txt") << "1";
    QStringList offered;
    whenModal([&](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        offered = dlg->nameFilters();
        dlg->selectFile(QString::fromStdString((dir / "meter.kod").string()));
        QMetaObject::invokeMethod(dlg, "accept");
    });
    std::string path;
    int r = FileSelectPopupStr(dir.string().c_str(), "*.KoD", "*.KoD", "Open configuration", VAL_LOAD_BUTTON, 0, 0, 1,
                               0, path);
    EXPECT_EQ(r, VAL_EXISTING_FILE_SELECTED);
    EXPECT_EQ(path, (dir / "meter.kod").string());
    ASSERT_EQ(offered.size(), 2);
    EXPECT_TRUE(offered[0].contains("*.[kK][oO][dD]")) << offered[0].toStdString();
    EXPECT_EQ(offered[1], "All files (*)");   // a file of another name can be opened too

    // Cancelled: nothing selected, no path.
    whenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    path = "old";
    EXPECT_EQ(FileSelectPopupStr(dir.string().c_str(), "", "*.kod", "Save", VAL_SAVE_BUTTON, 0, 0, 1, 0, path),
              VAL_NO_FILE_SELECTED);
    EXPECT_TRUE(path.empty());

    // Saving with the extension restricted: a name typed without it gets it; a new file.
    whenModal([&](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        auto* name = dlg->findChild<QLineEdit*>("fileNameEdit");   // where the user types the name
        ASSERT_NE(name, nullptr);
        name->setText("newconfig");
        QMetaObject::invokeMethod(dlg, "accept");
        if (dlg->isVisible()) dlg->reject();   // never left hanging
    });
    EXPECT_EQ(FileSelectPopupStr(dir.string().c_str(), "", "*.KoD", "Save", VAL_SAVE_BUTTON, 0, 1, 1, 0, path),
              VAL_NEW_FILE_SELECTED);
    EXPECT_EQ(path, (dir / "newconfig.KoD").string());
    std::filesystem::remove_all(dir);
}

// The save dialog proposes the current name as it stands and gives a name
// typed without an extension the filter's one.
TEST_F(Dialogs, SaveKeepsTheProposedNameAndAddsTheFilterExtension) {
    auto dir = std::filesystem::temp_directory_path() / ("kolv-fsave-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "cfg-a.Ko0") << "1";
    // An existing file's overwrite question is answered yes.
    QTimer overwrite;
    QObject::connect(&overwrite, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
    });
    overwrite.start(10);
    struct Case {
        const char* proposed;   // the current name the program passes
        const char* typed;      // what the user types over it; nullptr: accepts the proposal
        const char* types;
        const char* shown;      // the name the dialog shows first
        const char* saved;      // the file name it answers
        int result;
    } cases[] = {
        {"cfg-a.Ko0", nullptr, "*.Ko0", "cfg-a.Ko0", "cfg-a.Ko0", VAL_EXISTING_FILE_SELECTED},
        {"cfg-a.Ko0", "cfg-b", "*.Ko0", "cfg-a.Ko0", "cfg-b.Ko0", VAL_NEW_FILE_SELECTED},
        {"*.kod", "meter", "*.kod", "", "meter.kod", VAL_NEW_FILE_SELECTED},
        {"*.LFX", "log.2026", "*.LFX", "", "log.2026", VAL_NEW_FILE_SELECTED},
    };
    for (const Case& c : cases) {
        QString shown;
        whenModal([&](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dlg, nullptr);
            auto* name = dlg->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            shown = name->text();
            if (c.typed) {
                // Typed over the proposal: the file it named is no longer the choice.
                QApplication::setActiveWindow(dlg);
                name->setFocus();
                ASSERT_TRUE(name->hasFocus());
                name->selectAll();
                QTest::keyClicks(name, c.typed);
            }
            QMetaObject::invokeMethod(dlg, "accept");
            if (dlg->isVisible()) dlg->reject();   // never left hanging
        });
        std::string path;
        std::string proposed = c.proposed[0] == '*' ? c.proposed : (dir / c.proposed).string();
        int r = FileSelectPopupStr(dir.string().c_str(), proposed.c_str(), c.types, "Save", VAL_SAVE_BUTTON, 0, 0, 1, 1,
                                   path);
        EXPECT_EQ(shown.toStdString(), c.shown) << c.proposed;
        EXPECT_EQ(r, c.result) << c.proposed;
        EXPECT_EQ(path, (dir / c.saved).string()) << c.proposed;
    }

    std::filesystem::remove_all(dir);
}

TEST_F(Dialogs, MessagePopupIsAMessageBox) {
    QString title, text;
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        box->accept();
    });
    MessagePopup("Communication error", "Data transmission failure");
    EXPECT_EQ(title, "Communication error");
    EXPECT_EQ(text, "Data transmission failure");
}

}  // namespace
