/*
 * Gives each view test a started view and a reset runtime, and records what reaches Qt's widgets
 * and models. SetUp resets the runtime and its callbacks before it starts the view; TearDown
 * discards the panels and then lets Qt carry out its pending deletions. PaintCounter and Announced
 * only watch: one counts events and passes them on, the other logs signals.
 */
#pragma once
// A fixture that starts the view once per process (offscreen) and leaves no
// panel behind.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "runtime/qt/view.h"
#include "runtime/ui/loop.h"
#include "runtime/ui/userint.h"

namespace viewtest {

inline void startOnce() {
    static char name[] = "view_tests";
    static char* argv[] = {name, nullptr};
    // A failed ASSERT returns from this function only; the caller goes on.
    ASSERT_EQ(InitCVIRTEEx(0, argv, 0), 1);
}

inline void discardAll() {
    for (int h : rt::ui::panels()) DiscardPanel(h);
    rt::ui::resetAll();
    // processEvents alone can leave deleteLater deletions pending when no event loop runs, so they
    // are sent explicitly first.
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
        // False passes the event on, so the widget still paints.
        return false;
    }
};

// What a list's or table's Qt model announced (rows and columns from 0): a
// list's changed rows as "change a..b", a table's changed cells as
// "cells row,column..row,column".
struct Announced {
    std::vector<std::string> log;
    // The connections hold this object's address and have no context object to end them: it must
    // stay in place as long as the model can signal.
    void watch(QAbstractItemModel* m) {
        QObject::connect(m, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int a, int b) {
            log.push_back("insert " + std::to_string(a) + ".." + std::to_string(b));
        });
        QObject::connect(m, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int a, int b) {
            log.push_back("remove " + std::to_string(a) + ".." + std::to_string(b));
        });
        QObject::connect(m, &QAbstractItemModel::dataChanged, [this, m](const QModelIndex& a, const QModelIndex& b) {
            // The column count at the time of the signal picks the format: rows 2 to 3, columns 1
            // to 2 of a table give "cells 2,1..3,2".
            if (m->columnCount() == 1)
                log.push_back("change " + std::to_string(a.row()) + ".." + std::to_string(b.row()));
            else
                log.push_back("cells " + std::to_string(a.row()) + "," + std::to_string(a.column()) + ".." +
                              std::to_string(b.row()) + "," + std::to_string(b.column()));
        });
        QObject::connect(m, &QAbstractItemModel::headerDataChanged, [this](Qt::Orientation o, int a, int b) {
            if (o == Qt::Vertical) log.push_back("headings " + std::to_string(a) + ".." + std::to_string(b));
        });
        QObject::connect(m, &QAbstractItemModel::modelReset, [this] { log.push_back("reset"); });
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
