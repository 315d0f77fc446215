// The loop waits in Qt's event loop: user input, readable fds and timers wake it.

#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support.h"

namespace {

using Clock = std::chrono::steady_clock;

int gCommits = 0, gTicks = 0;
int OnCommit(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) ++gCommits;
    return 0;
}
int OnTick(int, int, int event, void*, int, int) {
    if (event == EVENT_TIMER_TICK) ++gTicks;
    return 0;
}

class Pump : public viewtest::ViewTest {};

// A pipe whose read end the loop watches, counting each byte it reads.
struct WatchedPipe {
    int fds[2] = {-1, -1};
    int reads = 0;
    int id = 0;
    WatchedPipe() {
        if (::pipe(fds) != 0) return;
        id = rt::watchFd(fds[0], [this] {
            char c;
            if (::read(fds[0], &c, 1) == 1) ++reads;
        });
    }
    bool ok() const { return fds[0] >= 0; }
    // Writes one byte to the write end after ms milliseconds.
    void writeAfter(int ms) const {
        QTimer::singleShot(ms, [w = fds[1]] { (void)!::write(w, "x", 1); });
    }
};

TEST_F(Pump, ClickDuringTheWaitRunsItsCallbackAtOnce) {
    gCommits = 0;
    int h = NewPanel(0, "Wait", 50, 50, 100, 200);
    int btn = NewCtrl(h, CTRL_COMMAND_BUTTON, "OK", 20, 20);
    InstallCtrlCallback(h, btn, OnCommit, nullptr);
    DisplayPanel(h);
    auto* b = qobject_cast<QPushButton*>(rt::qt::controlWidget(h, btn));
    QTimer::singleShot(50, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
    auto t0 = Clock::now();
    EXPECT_TRUE(rt::runFor(5.0, [] { return gCommits > 0; }));
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(gCommits, 1);
}

TEST_F(Pump, ReadableFdAndTimersWakeTheLoop) {
    WatchedPipe p;
    ASSERT_TRUE(p.ok());
    p.writeAfter(50);
    auto t0 = Clock::now();
    EXPECT_TRUE(rt::runFor(5.0, [&] { return p.reads > 0; }));
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
    rt::unwatchFd(p.id);
    rt::closeWatchedFd(p.fds[0]);
    ::close(p.fds[1]);

    // A timer control ticks while the loop waits in Qt.
    gTicks = 0;
    int h = NewPanel(0, "Timer", 50, 50, 100, 200);
    int tm = NewCtrl(h, CTRL_TIMER, "", 0, 0);
    InstallCtrlCallback(h, tm, OnTick, nullptr);
    SetCtrlAttribute(h, tm, ATTR_INTERVAL, 0.05);
    SetCtrlAttribute(h, tm, ATTR_ENABLED, 1);
    t0 = Clock::now();
    EXPECT_TRUE(rt::runFor(5.0, [] { return gTicks >= 3; }));
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
}

// The fds a Qt wait saw readable are handed to their watchers without a
// second look, and only those: with two pipes written at once, each watcher
// (reading one byte a call, non-blocking) runs once for every byte and never
// for a pipe that has nothing, in a few loop passes.
TEST_F(Pump, EveryFdTheWaitSawReadableIsDispatchedAndNoOther) {
    struct Pipe {
        int fds[2] = {-1, -1};
        int id = 0, reads = 0, empty = 0;
    } pipes[3];
    for (Pipe& p : pipes) {
        ASSERT_EQ(::pipe2(p.fds, O_NONBLOCK), 0);
        p.id = rt::watchFd(p.fds[0], [&p] {
            char c;
            if (::read(p.fds[0], &c, 1) == 1) ++p.reads;
            else ++p.empty;
        });
    }
    // pipes[2] stays silent.
    QTimer::singleShot(30, [&pipes] {
        for (int i = 0; i < 2; ++i) (void)!::write(pipes[i].fds[1], "abc", 3);
    });
    const auto t0 = Clock::now();
    EXPECT_TRUE(rt::runFor(5.0, [&] { return pipes[0].reads == 3 && pipes[1].reads == 3; }));
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
    rt::runFor(0.05);
    for (Pipe& p : pipes) {
        EXPECT_EQ(p.empty, 0) << "a watcher ran for an fd with nothing to read";
        rt::unwatchFd(p.id);
        rt::closeWatchedFd(p.fds[0]);
        ::close(p.fds[1]);
    }
    EXPECT_EQ(pipes[2].reads, 0);
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::string gWarnings;
void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (type == QtWarningMsg) gWarnings += msg.toStdString() + "\n";
}

// The pump keeps watching an fd from one wait to the next. Data the model's
// loop leaves unread (the fd no longer watched) does not make a Qt loop that
// runs meanwhile (a modal dialog's) spin; an fd closed through the loop is
// let go of first, so Qt never polls a closed fd.
TEST_F(Pump, AnFdKeptWatchedNeitherSpinsQtNorOutlivesItsClose) {
    WatchedPipe p;
    ASSERT_TRUE(p.ok());
    const int* fds = p.fds;
    p.writeAfter(20);
    ASSERT_TRUE(rt::runFor(5.0, [&] { return p.reads > 0; }));
    rt::unwatchFd(p.id);
    (void)!::write(fds[1], "y", 1);   // readable now, and nobody reads it
    const double cpu0 = cpuSeconds();
    const auto t0 = Clock::now();
    QEventLoop modal;
    QTimer::singleShot(300, &modal, &QEventLoop::quit);
    modal.exec();
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    EXPECT_LT(cpuSeconds() - cpu0, 0.25 * wall) << "Qt's loop spun on the unread fd";

    gWarnings.clear();
    QtMessageHandler before = qInstallMessageHandler(keepWarnings);
    rt::closeWatchedFd(fds[0]);
    ::close(fds[1]);
    QCoreApplication::processEvents();
    rt::runFor(0.05);
    qInstallMessageHandler(before);
    EXPECT_EQ(gWarnings.find("Invalid socket"), std::string::npos) << gWarnings;
}

}  // namespace
