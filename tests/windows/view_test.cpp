// The min/max and meters windows as the Qt view draws them, in the four
// languages, for the wirings and models that change them: no text is cut and
// no two shown texts or fields overlap. Under Xvfb (ctest
// windows_xvfb_screenshots) each is also saved as a screenshot in the build
// tree (tests/windows/minmax-<lang>-<model>-<type>.png, meters-<lang>-<model>.png).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <filesystem>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/DeviceConfig.h"
#include "app/PanelIds.h"
#include "app/Shell.h"
#include "link/Kommun.h"
#include "link/Telegrams.h"
#include "measure/Meters.h"
#include "measure/MinMax.h"
#include "runtime/qt/view.h"
#include "tests/support/layout.h"
#include "tests/support/meter_record.h"
#include "runtime/ui/loop.h"
#include "runtime/ui/model.h"
#include "runtime/ui/resources.h"
#include "runtime/ui/userint.h"
#include "tests/link/fake_com.h"
#include "tests/runtime/test_util.h"
#include "tests/support/settings.h"

namespace {

using namespace kolv;
using kolvtest::Bytes;
using kolvtest::FakeCom;
using kolvtest::RegisterImage;

// The three letters at offset 9, after "lang/kolv", become the language code in failure texts and
// screenshot names, so "lang/kolvdeu.lwl" gives "deu". A path added here must keep that shape.
const char* const Languages[] = {"lang/kolvdeu.lwl", "lang/kolveng.lwl", "lang/kolvned.lwl", "lang/kolvfra.lwl"};

// One visible control as Check compares it: its drawn area, held against the panel's own
// rectangle, and the class name and text that identify it in a failure.
struct Shown {
    QRect r;
    std::string what;
};

using kolv::test::contentRect;

// Loads the real panels and answers the serial requests from a register image in memory, so the
// windows run their own init and refresh code without a meter. Each test loads a panel, publishes
// its handle in the window's global, shows it, fills the meter record and only then calls the
// window's init function.
class WindowsView : public ::testing::Test {
protected:
    FakeCom com;
    RegisterImage device;
    testutil::ScopedEnv project{"KOLVDESK_PROJECT_DIR", KOLV_SOURCE_DIR "/resources"};
    testutil::TempDir homeDir;
    // Declared after homeDir because it takes its path from it. Both environment variables are set
    // when the fixture is constructed, before SetUp starts the runtime.
    testutil::ScopedEnv home{"KOLVDESK_HOME", homeDir.path().c_str()};

    void SetUp() override {
        rt::ui::resetAll();
        rt::clearCallbackRegistry();
        // Static, so the argument vector outlives SetUp.
        static char name[] = "windows_view";
        static char* argv[] = {name, nullptr};
        ASSERT_EQ(InitCVIRTEEx(0, argv, 0), 1);
        // Must follow clearCallbackRegistry, which would drop these registrations again.
        RegisterMinMaxCallbacks();
        RegisterMetersCallbacks();
        // In place before InitInterface, so a request finds its answer from the moment the port is
        // open.
        com.responder = [this](const Bytes& req) { return device.answer(req); };
        kolv::test::StartWith({.link = LinkRS232, .port = 1});
        ASSERT_EQ(InitInterface(CommPort), 1);
    }
    // Also discards a panel that a failed ASSERT left open, since such a test returns before its
    // own DiscardPanel.
    void TearDown() override {
        CloseInterface();
        for (int h : rt::ui::panels()) DiscardPanel(h);
        rt::ui::resetAll();
        // Qt keeps objects given to deleteLater until a DeferredDelete event is delivered, and
        // processEvents alone need not deliver it here. Sending these events explicitly keeps old
        // widgets from reaching into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        minmaxdisp = meterdisp = MainPanel = 0;
    }
    // Writes the record straight into the global Lese, with no read from the device. Call it
    // before the window's init function.
    static void Device(int networkType, int devType, uint8_t dispMode = 0x10) {
        Lese = kolv::test::MeterRecord(networkType, devType, 2, dispMode);
    }
    // Every shown text or field of the panel lies inside it, none on
    // another, no button or spin box text is cut; under Xvfb a screenshot.
    void Check(int panel, const std::string& where, const std::string& file) {
        // Lets pending show and layout events run first, so the geometry measured below is the
        // final one.
        QCoreApplication::processEvents();
        QWidget* w = rt::qt::panelWidget(panel);
        // A failed ASSERT leaves only Check; the calling test goes on and still discards its
        // panel.
        ASSERT_NE(w, nullptr);
        std::vector<Shown> shown;
        // Direct children only: the inner line edit of a spin box lies on its parent and would
        // count as an overlap.
        for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Children of a hidden panel are not visible either, so without DisplayPanel
            // beforehand this loop would skip everything and the check would pass empty.
            if (!c->isVisible()) continue;
            const QRect r = contentRect(c);
            if (r.isEmpty()) continue;
            std::string what = c->metaObject()->className();
            if (auto* l = qobject_cast<QLabel*>(c)) {
                what += " \"" + l->text().toStdString() + "\"";
                // A text on one line, not broken at the control's width.
                if (l->frameStyle() == QFrame::NoFrame) {
                    EXPECT_LE(r.width(), l->width()) << where << ": broken " << what;
                }
            }
            if (auto* b = qobject_cast<QAbstractButton*>(c)) {
                what += " \"" + b->text().toStdString() + "\"";
                // The size hint covers the text plus the style's margins, so a button narrower
                // than its hint has no room for its full text.
                EXPECT_LE(b->sizeHint().width(), b->width()) << where << ": cut " << what;
            }
            if (auto* s = qobject_cast<QAbstractSpinBox*>(c)) {
                // Keeps 8 pixels beside the text: a number 60 pixels wide needs a box of at least
                // 68.
                EXPECT_LE(QFontMetrics(s->font()).horizontalAdvance(s->text()) + 8, s->width())
                    << where << ": cut " << s->text().toStdString();
            }
            EXPECT_TRUE(w->rect().contains(r)) << where << ": outside " << what;
            shown.push_back({r, what});
        }
        // Compares each pair once, so three controls give three comparisons. Rectangles that
        // merely touch share no pixel and pass.
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i].r.intersects(shown[j].r)) << where << ": " << shown[i].what << " and "
                                                                << shown[j].what;
        // The variable only has to exist; its value is not looked at.
        if (std::getenv("KOLVDESK_XVFB_TEST")) {
            QScreen* screen = QGuiApplication::primaryScreen();
            ASSERT_NE(screen, nullptr);
            const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
            // Window id 0 grabs from the whole screen, which is why the panel's corner is first
            // mapped to global coordinates.
            const QImage shot = screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
            const std::string path = std::string(KOLV_BINARY_DIR) + "/tests/windows/" + file;
            EXPECT_TRUE(shot.save(QString::fromStdString(path))) << path;
        }
    }
};

// Four languages, two models and three wirings make 24 freshly loaded panels.
TEST_F(WindowsView, MinMaxWindowNoTextIsCutAndNothingOverlaps) {
    for (const char* lang : Languages) {
        for (int devType : {0, 1}) {
            for (int type : {0, 3, 4}) {
                int p = 0;
                ASSERT_EQ(LoadLocalizedPanel(0, "MainPan.uir", PnlMinMax, lang, &p), 0) << rt::lastResourceError();
                // InitMinMaxDisp takes no arguments, so it depends on this handle and on the
                // record that Device fills.
                minmaxdisp = p;
                DisplayPanel(p);
                Device(type, devType);
                InitMinMaxDisp();
                // Otherwise a refresh during Check's event processing could replace the wide
                // values set below.
                SetCtrlAttribute(p, MM_TIMER, ATTR_ENABLED, 0);
                // The widest values: every shown value field filled.
                for (int i = 0; i < MinMaxValueRows; ++i) SetCtrlVal(p, mdsp[i].control, "-1234.56");
                SetCtrlVal(p, MM_P_CAPTION, "Pmax [Mvar]");
                const std::string code = std::string(lang).substr(9, 3);
                Check(p, code + " model " + std::to_string(devType) + " type " + std::to_string(type),
                      "minmax-" + code + "-" + (devType ? "extended" : "basic") + "-" + std::to_string(type) + ".png");
                DiscardPanel(p);
            }
        }
    }
}

TEST_F(WindowsView, MetersWindowNoTextIsCutAndNothingOverlaps) {
    device.regs[320] = 1;  // kWh with two decimals
    // Eight 32-bit counters in registers 300 to 315, low word first: 0x05F5E0FF is 99999999, which
    // two decimals show as 999999.99.
    for (int r = 300; r < 316; r += 2) {
        device.regs[r] = 0xE0FF;  // 99999999 counts: the widest field
        device.regs[r + 1] = 0x05F5;
    }
    for (const char* lang : Languages) {
        // The two modes differ only in bit 0x80, which selects the inc/out meter names on the
        // extended model.
        for (uint8_t dispMode : {0x10, 0x90}) {
            int p = 0;
            ASSERT_EQ(LoadLocalizedPanel(0, "MainPan.uir", PnlMeters, lang, &p), 0) << rt::lastResourceError();
            meterdisp = p;
            DisplayPanel(p);
            Device(4, 1, dispMode);
            InitMetersDisp();
            ASSERT_TRUE(rt::ui::panel(p)) << "the window did not open";
            // Calls the timer's callback by hand, so one refresh runs now instead of after the
            // interval. The timer is switched off afterwards to keep the values still while they
            // are measured.
            CmReadMeters(p, MTR_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0);
            SetCtrlAttribute(p, MTR_TIMER, ATTR_ENABLED, 0);
            // Shows that the refresh really took its resolution from the register image; the
            // layout check would mean little with unread fields.
            EXPECT_EQ(rt::ui::displayText(p, mdisp[0].unit), "kWh");
            const std::string code = std::string(lang).substr(9, 3);
            Check(p, code + " DispMode " + std::to_string(dispMode),
                  "meters-" + code + (dispMode & 0x80 ? "-incout" : "") + ".png");
            DiscardPanel(p);
        }
    }
}

// The print button: the PDF (KOLVDESK_PRINT_TO) holds the date and time,
// which are hidden again afterwards, and the print button is shown again.
TEST_F(WindowsView, MinMaxPrintHoldsDateAndTime) {
    testutil::TempDir out;
    const std::string pdf = out.file("minmax.pdf");
    testutil::ScopedEnv printTo("KOLVDESK_PRINT_TO", pdf.c_str());
    int p = 0;
    ASSERT_EQ(LoadLocalizedPanel(0, "MainPan.uir", PnlMinMax, "lang/kolveng.lwl", &p), 0);
    minmaxdisp = p;
    DisplayPanel(p);
    Device(4, 1);
    InitMinMaxDisp();
    // Stops a refresh from overwriting the 231.5 that is looked for in the PDF.
    SetCtrlAttribute(p, MM_TIMER, ATTR_ENABLED, 0);
    SetCtrlVal(p, 33, "231.5");
    auto* print = qobject_cast<QAbstractButton*>(rt::qt::controlWidget(p, MM_PRINT));
    ASSERT_NE(print, nullptr);
    // Clicks the real widget, so the path from the Qt view to the window's callback is tested as
    // well; dispatchPending then runs what the click left queued.
    QTest::mouseClick(print, Qt::LeftButton);
    rt::dispatchPending();
    ASSERT_TRUE(std::filesystem::exists(pdf)) << "nothing printed";
    const std::string date = rt::ui::displayText(p, MM_DATE), time = rt::ui::displayText(p, MM_TIME);
    // The lengths matter for the searches below: an empty date or time would be found in any text.
    ASSERT_EQ(date.size(), 10u) << date;  // dd.mm.yyyy
    ASSERT_EQ(time.size(), 8u) << time;   // hh:mm:ss
    std::string printed;
    // Standard error is merged into the output, so a missing pdftotext shows up in the failure
    // text. If popen fails, printed stays empty and the searches fail.
    if (FILE* f = ::popen(("pdftotext '" + pdf + "' - 2>&1").c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) printed.append(buf, n);
        ::pclose(f);
    }
    EXPECT_NE(printed.find(date), std::string::npos) << date << " not in\n" << printed;
    EXPECT_NE(printed.find(time), std::string::npos) << time << " not in\n" << printed;
    EXPECT_NE(printed.find("231.5"), std::string::npos);
    // Visibility is checked twice, here in the control model and at the end on the Qt widget,
    // because the view has to follow the model.
    const rt::ui::Control* button = rt::ui::control(p, MM_PRINT);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->visible) << "the print button stays hidden";
    EXPECT_FALSE(rt::ui::control(p, MM_DATE)->visible);
    EXPECT_FALSE(rt::ui::control(p, MM_TIME)->visible);
    EXPECT_TRUE(print->isVisible());
}

}  // namespace
