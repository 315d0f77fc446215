#pragma once
// The whole program (start-up to shutdown) with the Qt view, driven through
// the test driver's steps: the steps act on the widgets as a person would
// (QTest mouse and key events), and the program's loop dispatches what they
// post.

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <string>

#include "runtime/qt/view.h"
#include "runtime/ui/model.h"
#include "tests/runtime/test_util.h"
#include "tests/startup/program_fixture.h"
#include "tests/support/peer.h"

namespace viewprog {

class ViewProgram : public startup_test::ProgramTest {
protected:
    // The first step gives the message boxes back to the driver (the view
    // installs its own at start-up), so an unexpected one cannot block.
    void then(std::function<void()> step) {
        ui.then([this, step = std::move(step)] {
            rt::ui::setDialogs(&ui);
            step();
        });
    }
    template <class W>
    static W* widget(int panel, int ctrl) {
        return qobject_cast<W*>(rt::qt::controlWidget(panel, ctrl));
    }
    // Output of a shell command.
    static std::string sh(const std::string& cmd) { return testutil::commandOutput(cmd); }
    // The demonstration's meters with their values held still, and the
    // demonstration's settings for them in the given language.
    void startFrozenDemo(int language) {
        demo = kolv::test::Peer::simulator(
            {"--config", KOLV_SOURCE_DIR "/tools/demo/demo-meters.json", "--tcp", "0", "--freeze"});
        ASSERT_TRUE(demo->ready()) << demo->error();
        storeDemoSettings(demo->port(), language);
    }
    std::unique_ptr<kolv::test::Peer> demo;
};

}  // namespace viewprog
