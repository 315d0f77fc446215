#pragma once
// Shared by the Xvfb tests of whole pages: the four languages and a
// screenshot of a panel's window as it is on the screen.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <string>

#include "runtime/qt/view.h"

namespace viewprog {

struct Language {
    int index;  // the "Language" setting
    const char* name;
};
inline const Language kLanguages[] = {{0, "deu"}, {1, "eng"}, {2, "ned"}, {3, "fra"}};

// Saves the window of panel as the screen shows it to
// tests/viewprog/xvfb-<name>.png in the build folder.
inline void SaveWindowShot(int panel, const std::string& name) {
    QCoreApplication::processEvents();
    QWidget* w = rt::qt::panelWidget(panel)->window();
    QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(
        QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    shot.save(QString(KOLV_BINARY_DIR) + QString::fromStdString("/tests/viewprog/xvfb-" + name + ".png"));
}

}  // namespace viewprog
