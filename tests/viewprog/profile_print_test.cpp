// Printing the load profile of a module logger file with the Qt view: the
// PDF holds the window's texts as text and the curves in their colours.

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Kolv.h"
#include "app/Shell.h"
#include "app/WindowCmds.h"
#include "link/Kommun.h"
#include "logger/DispProfile.h"
#include "logger/LoggerOstra.h"
#include "logger/LoggerWindow.h"
#include "program.h"
#include "tests/support/settings.h"

using namespace kolv;

namespace {

// The test prints a load profile into a temporary PDF and then examines that PDF with the poppler
// command line tools. A generated logger file goes through the parser into the program, two curves
// are ticked in the profile window, and the print command writes to the path held in
// KOLVDESK_PRINT_TO. The steps are only queued in the test body and run inside run(), each waiting
// for the state the one before it brings about. The members depend on their order: pdf is built
// from out, and printTo from pdf.
class ProfilePrint : public viewprog::ViewProgram {
protected:
    testutil::TempDir out;
    const std::string pdf = out.file("profile.pdf");
    testutil::ScopedEnv printTo{"KOLVDESK_PRINT_TO", pdf.c_str()};

    // Pixels of the page near a curve's colour.
    static int near(const QImage& page, QColor want) {
        // Each pixel adds 1 when its three channel differences sum to less than 40, which lets
        // blended edge pixels count. For a wanted 255,0,0 a pixel of 240,12,12 differs by 39 and
        // counts, while 240,12,13 differs by 40 and does not.
        int n = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                n += std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                         std::abs(c.blue() - want.blue()) < 40;
            }
        return n;
    }
};

TEST_F(ProfilePrint, PdfHoldsLabelsAndCurves) {
    // U1N and I1 of 2 March 2027 up to 10:00 (UTC, as the test runs).
    const std::string lfx = out.file("day.lfx");
    // 1803945600 is 20879 whole days after the epoch, midnight UTC of 2 March 2027, and the 36000
    // seconds added make it 10:00.
    const std::string cmd = "/usr/bin/python3 " KOLV_SOURCE_DIR "/tools/kolvsim/lfx.py --out '" + lfx +
                            "' --records 41 --end " + std::to_string(1803945600 + 10 * 3600) + " --codes 2,9";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // A failed ASSERT inside a step leaves only that lambda, so this flag proves at the end that
    // the last step ran through.
    bool checked = false;
    kolv::test::StartWith({.link = LinkOstrabox});
    then([&] {
        ui.chooseMenuOn(BkgndPanel, MenuLoggerFileOnly);
    });
    ui.then(
        [&] {
            std::string bytes = startup_test::readFile(lfx);
            LfxStore store;
            ASSERT_EQ(ParseLoggerOstra(bytes, store), 1);
            TakeLoggerOstra(std::move(store), lfx);
            ui.chooseMenuOn(BkgndPanel, LogMenuGraphic);
        },
        [&] { return logdisp > 0 && logpanel == PnlLoggerOstra; });
    ui.then(
        [&] {
            ui.commit(loadprof, MG_ctrl[0], 1);
            ui.commit(loadprof, MG_ctrl[1], 1);
        },
        [&] { return loadprof > 0; });
    ui.then([&] { ui.commit(loadprof, ProfPrint); },
            [&] { return loadprof > 0 && ui.plots(loadprof, ProfGraph).size() == 2u; });
    ui.then(
        [&] {
            const std::string text = sh("pdftotext -layout '" + pdf + "' - 2>&1");
            for (const char* want : {"U1N", "I1", "02.03.27", "00:00", "12:00", "20:00"})
                EXPECT_NE(text.find(want), std::string::npos) << want << " not in\n" << text;
            // With -singlefile pdftoppm adds just ".png" to this name and no page number, which is
            // why the image is loaded from png + ".png".
            const std::string png = out.file("page");
            ASSERT_EQ(std::system(("pdftoppm -r 100 -png -singlefile '" + pdf + "' '" + png + "'").c_str()), 0);
            const QImage page(QString::fromStdString(png + ".png"));
            ASSERT_FALSE(page.isNull());
            for (int c : {0, 1}) {
                // line_color holds 0xRRGGBB, so 0xFF8000 would unpack to 255, 128, 0.
                const QColor colour((line_color[c] >> 16) & 0xFF, (line_color[c] >> 8) & 0xFF, line_color[c] & 0xFF);
                EXPECT_GT(near(page, colour), 100) << "curve " << c << " " << colour.name().toStdString();
            }
            // The graph is drawn as vectors: no picture of it (only the buttons' small ones).
            const std::string images = sh("pdfimages -list '" + pdf + "'");
            // pdfimages prints two heading lines, skipped by NR > 2, and the width in column 4.
            // Only images at least 300 pixels wide are counted.
            EXPECT_EQ(sh("pdfimages -list '" + pdf + "' | awk 'NR > 2 && $4 >= 300' | wc -l"), "0\n") << images;
            checked = true;
            ui.commit(loadprof, ProfClose);
        },
        [&] { return std::filesystem::exists(pdf); });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(checked);
}

}  // namespace
