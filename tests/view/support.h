#pragma once
// A fixture that starts the view once per process (offscreen) and leaves no
// panel behind.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "runtime/qt/view.h"
#include "runtime/ui/loop.h"
#include "runtime/ui/userint.h"

namespace viewtest {

inline void startOnce() {
    static char name[] = "view_tests";
    static char* argv[] = {name, nullptr};
    ASSERT_EQ(InitCVIRTEEx(0, argv, 0), 1);
}

inline void discardAll() {
    for (int h : rt::ui::panels()) DiscardPanel(h);
    rt::ui::resetAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt::ui::resetAll();
        rt::clearCallbackRegistry();
        startOnce();
    }
    void TearDown() override { discardAll(); }
};

}  // namespace viewtest
