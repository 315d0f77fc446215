// Under Xvfb (ctest viewprog_xvfb_meanharm): the mean-value windows (extended
// and basic) and both harmonics windows as a person sees them in each
// language, opened from the menu against the demonstration's simulated
// meters and refreshed once: every text is whole, inside its window and
// apart from the others; the harmonics table is headed by the orders and
// "THD" and the bars are drawn. The screenshots are left as
// tests/viewprog/xvfb-<window>-<language>.png.

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTableView>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/Kolv.h"
#include "app/Shell.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"
#include "measure/Harmonic.h"
#include "measure/MeanVal.h"
#include "panel_texts.h"
#include "program.h"
#include "tests/support/peer.h"

using namespace kolv;

namespace {

struct Language {
    int index;
    const char* name;
};
const Language kLanguages[] = {{0, "deu"}, {1, "eng"}, {2, "ned"}, {3, "fra"}};

enum : int { MenuMean = 18, MenuHarmU = 27, MenuHarmI = 29 };

bool ShowsNumber(int panel, int ctrl) {
    const std::string t = rt::ui::displayText(panel, ctrl);
    char* end = nullptr;
    std::strtod(t.c_str(), &end);
    return !t.empty() && end != t.c_str() && *end == '\0';
}

class XvfbMeanHarm : public viewprog::ViewProgram, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override {
        if (!std::getenv("KOLVDESK_XVFB_TEST")) GTEST_SKIP() << "runs under xvfb-run (ctest viewprog_xvfb_meanharm)";
        ViewProgram::SetUp();
        sim = kolv::test::Peer::simulator({"--config", KOLV_SOURCE_DIR "/tools/demo/demo-meters.json", "--tcp", "0"});
        ASSERT_TRUE(sim->ready()) << sim->error();
        storeDemoSettings(sim->port(), GetParam().index);
    }
    void TearDown() override { CloseTCPConnection(AllTCPSlots); }
    void Shot(int panel, const std::string& window) {
        QCoreApplication::processEvents();
        QWidget* w = rt::qt::panelWidget(panel);
        QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(
            QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
        shot.save(QString(KOLV_BINARY_DIR) +
                  QString::fromStdString("/tests/viewprog/xvfb-" + window + "-" + GetParam().name + ".png"));
    }
    // Runs step once the window's first refresh has filled it.
    void When(std::function<bool()> ready, std::function<void()> step) { ui.then(std::move(step), std::move(ready)); }
    std::unique_ptr<kolv::test::Peer> sim;
};

TEST_P(XvfbMeanHarm, WindowsShowTheirTextsWhole) {
    const std::string lang = GetParam().name;
    int checked = 0;
    then([&] { ui.chooseMenuOn(BkgndPanel, MenuMean); });
    When([] { return meandisp > 0 && ShowsNumber(meandisp, pdsp[0]) && ShowsNumber(meandisp, mval[0]); },
         [&] {
             viewprog::ExpectAllTextsWholeAndApart(meandisp, "mean values, " + lang);
             Shot(meandisp, "mean");
             ++checked;
             ui.commit(meandisp, 67);
             ui.chooseMenuOn(BkgndPanel, MenuHarmU);
         });
    for (int item : {MenuHarmU, MenuHarmI}) {
        When([] { return harmonics > 0 && rt::ui::control(harmonics, HARM_GRAPH) && !rt::ui::control(harmonics, HARM_GRAPH)->plots.empty(); },
             [&, item] {
                 const std::string window = item == MenuHarmU ? "harm-u" : "harm-i";
                 // Title, table title, three buttons; the voltage window also the unbalance group.
                 viewprog::ExpectAllTextsWholeAndApart(harmonics, window + ", " + lang, item == MenuHarmU ? 8 : 4);
                 auto* t = widget<QTableView>(harmonics, HARM_TABLE);
                 ASSERT_NE(t, nullptr);
                 EXPECT_EQ(t->model()->headerData(0, Qt::Horizontal).toString(), "2");
                 EXPECT_EQ(t->model()->headerData(14, Qt::Horizontal).toString(), "THD");
                 EXPECT_EQ(t->model()->headerData(0, Qt::Vertical).toString(), item == MenuHarmU ? "U1" : "I1");
                 QWidget* pw = rt::qt::panelWidget(harmonics);
                 EXPECT_TRUE(pw->rect().contains(QRect(t->mapTo(pw, QPoint(0, 0)), t->size()))) << "table cut";
                 Shot(harmonics, window);
                 ++checked;
                 ui.commit(harmonics, 2);
                 if (item == MenuHarmU) ui.chooseMenuOn(BkgndPanel, MenuHarmI);
             });
    }
    then([&] {
        TCPDevAddr = 2;  // the basic meter
        ui.chooseMenuOn(BkgndPanel, MenuMean);
    });
    When([] { return meandisp > 0 && ShowsNumber(meandisp, adsp[0]); },
         [&] {
             viewprog::ExpectAllTextsWholeAndApart(meandisp, "basic mean values, " + lang);
             Shot(meandisp, "mean-basic");
             ++checked;
             ui.commit(meandisp, 2);
         });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(checked, 4);
}

INSTANTIATE_TEST_SUITE_P(Languages, XvfbMeanHarm, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
