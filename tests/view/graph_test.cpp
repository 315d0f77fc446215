// The graph's picture: a dense curve drawn from a few points per pixel
// column looks as every point drawn would; the widget's kept picture follows
// every change of the model; y labels of any width stay inside the graph.

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <functional>
#include <vector>

#include "runtime/qt/controls.h"
#include "runtime/ui/model.h"
#include "support.h"

namespace {

using viewtest::ViewTest;

class GraphPicture : public ViewTest {
protected:
    int panel = 0, graph = 0;
    void SetUp() override {
        ViewTest::SetUp();
        panel = NewPanel(0, "Graph", 20, 20, 500, 900);
        graph = NewCtrl(panel, CTRL_GRAPH, "", 10, 10);
        SetCtrlAttribute(panel, graph, ATTR_WIDTH, 800);
        SetCtrlAttribute(panel, graph, ATTR_HEIGHT, 400);
        DisplayPanel(panel);
    }
    const rt::ui::Control& model() const { return *rt::ui::control(panel, graph); }
    // The model drawn anew, every curve from its points.
    QImage painted(const rt::ui::Control& c) const {
        QImage img(800, 400, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        rt::qt::internal::paintGraph(p, img.rect(), c);
        return img;
    }
    static int differing(const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    }
};

TEST_F(GraphPicture, DenseCurvesLookAsEveryPointDrawn) {
    // A day at 10 s (8641 points) over 800 pixels, noisy, as a thin step and
    // as a thin line, with a stretch without points (the curve crosses it).
    std::vector<double> x, y;
    for (int k = 0; k < 8641; ++k) {
        if (k > 4000 && k < 4300) continue;
        x.push_back(k);
        y.push_back(500 + 400 * std::sin(k / 900.0) + (k * 7919 % 97) - 48);
    }
    SetAxisRange(panel, graph, VAL_MANUAL, 0, 8640, VAL_MANUAL, -100, 1100);
    for (int c = 1; c <= 3; ++c) SetGraphCursor(panel, graph, c, -10, -10);  // off the plot
    for (int style : {VAL_THIN_STEP, VAL_THIN_LINE}) {
        SCOPED_TRACE(style);
        DeleteGraphPlot(panel, graph, -1, VAL_IMMEDIATE_DRAW);
        PlotXY(panel, graph, x.data(), y.data(), static_cast<int>(x.size()), VAL_DOUBLE, VAL_DOUBLE, style, VAL_NO_POINT,
               VAL_SOLID, 1, VAL_RED);
        const QImage drawn = painted(model());
        // The same curve through every point, over the empty graph.
        rt::ui::Control empty = model();
        empty.plots.clear();
        QImage every = painted(empty);
        const QRectF pa = rt::qt::internal::graphPlotArea(every.rect(), empty);
        QPainter p(&every);
        p.setClipRect(pa);
        p.setPen(QPen(QColor(255, 0, 0), 1));
        auto X = [&](double v) { return pa.left() + v / 8640.0 * pa.width(); };
        auto Y = [&](double v) { return pa.bottom() - (v + 100) / 1200.0 * pa.height(); };
        int curve = 0;
        for (std::size_t i = 1; i < x.size(); ++i) {
            if (style == VAL_THIN_STEP) {
                p.drawLine(QPointF(X(x[i - 1]), Y(y[i - 1])), QPointF(X(x[i]), Y(y[i - 1])));
                p.drawLine(QPointF(X(x[i]), Y(y[i - 1])), QPointF(X(x[i]), Y(y[i])));
            } else {
                p.drawLine(QPointF(X(x[i - 1]), Y(y[i - 1])), QPointF(X(x[i]), Y(y[i])));
            }
        }
        p.end();
        for (int yy = 0; yy < every.height(); ++yy)
            for (int xx = 0; xx < every.width(); ++xx) curve += every.pixel(xx, yy) == QColor(255, 0, 0).rgb();
        ASSERT_GT(curve, 10000);
        // Single pixels at the ends of vertical runs may differ.
        EXPECT_LT(differing(drawn, every), curve / 50) << "of " << curve << " curve pixels";
    }
}

TEST_F(GraphPicture, StepCurvesSetIntoAnImageLookAsThePainterDrawsThem) {
    // Curves that meet every case of the pixel rule: dense noise, levels
    // held over many columns (lines of no length), changes too small to
    // draw, sparse points crossing columns, stretches above and below the
    // y range and outside the x range, overlapping in drawing order.
    SetAxisRange(panel, graph, VAL_MANUAL, 0, 8640, VAL_MANUAL, -100, 1100);
    for (int c = 1; c <= 3; ++c) SetGraphCursor(panel, graph, c, -10, -10);  // off the plot
    const int colours[] = {VAL_RED, VAL_BLUE, 0x00A000, VAL_BLACK, 0xC08000};
    for (int curve = 0; curve < 5; ++curve) {
        std::vector<double> x, y;
        for (int k = -200; k < 8900; k += curve == 3 ? 37 : 1) {
            double v = 500 + 700 * std::sin(k / (700.0 + 90 * curve) + curve) + (k * 7919 % 97) - 48;
            if (curve == 1) v = 200 + 100 * (k / 400) + 1e-4 * (k % 3);  // levels, changes far below a pixel
            if (curve == 2 && k % 1000 < 500) v = std::floor(v / 100) * 100;
            x.push_back(k + 0.37 * curve);
            y.push_back(v);
        }
        PlotXY(panel, graph, x.data(), y.data(), static_cast<int>(x.size()), VAL_DOUBLE, VAL_DOUBLE, VAL_THIN_STEP,
               VAL_NO_POINT, VAL_SOLID, 1, colours[curve]);
    }
    // At the image's origin and moved by whole pixels.
    for (const QPoint shift : {QPoint(0, 0), QPoint(13, -5)}) {
        SCOPED_TRACE(shift.x());
        // Into a 32-bit image the curves are set into its pixels; a 24-bit
        // one the painter draws, by the rule being matched.
        auto draw = [&](QImage::Format format) {
            QImage img(800, 400, format);
            img.fill(Qt::white);
            QPainter p(&img);
            p.translate(shift);
            rt::qt::internal::paintGraph(p, QRect(0, 0, 800, 400), model());
            p.end();
            return img.convertToFormat(QImage::Format_RGB32);
        };
        const QImage set = draw(QImage::Format_ARGB32_Premultiplied), drawn = draw(QImage::Format_RGB888);
        int curvePixels = 0;
        for (int yy = 0; yy < drawn.height(); ++yy)
            for (int xx = 0; xx < drawn.width(); ++xx) curvePixels += QColor(drawn.pixel(xx, yy)).saturation() > 0;
        ASSERT_GT(curvePixels, 20000);
        EXPECT_EQ(differing(set, drawn), 0);
    }
}

TEST_F(GraphPicture, BarsNarrowerThanAPixelKeepTheirColour) {
    std::vector<double> x, y;
    for (int k = 0; k < 8641; ++k) x.push_back(k), y.push_back(100 + k % 50);
    SetAxisRange(panel, graph, VAL_MANUAL, 0, 8640, VAL_MANUAL, 0, 200);
    for (int c = 1; c <= 3; ++c) SetGraphCursor(panel, graph, c, -10, -10);  // off the plot
    PlotXY(panel, graph, x.data(), y.data(), 8641, VAL_DOUBLE, VAL_DOUBLE, VAL_BASE_ZERO_VERTICAL_BAR, VAL_SOLID_SQUARE,
           VAL_SOLID, 1, 0x00A000);
    const QImage img = painted(model());
    int green = 0, other = 0;
    for (int yy = 0; yy < img.height(); ++yy)
        for (int xx = 0; xx < img.width(); ++xx) {
            const QColor c = img.pixelColor(xx, yy);
            green += c == QColor(0, 0xA0, 0);
            other += c.saturation() > 0 && c != QColor(0, 0xA0, 0);
        }
    EXPECT_GT(green, 100000);  // half the plot area and more
    EXPECT_EQ(other, 0);
}

TEST_F(GraphPicture, WidgetFollowsEveryChangeOfTheModel) {
    QWidget* w = rt::qt::controlWidget(panel, graph);
    ASSERT_NE(w, nullptr);
    std::vector<double> x = {0, 1, 2, 3, 4}, y = {1, 3, 2, 4, 0};
    auto shown = [&] {
        rt::ui::flushView();
        return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const std::function<void()> steps[] = {
        [&] { PlotXY(panel, graph, x.data(), y.data(), 5, VAL_DOUBLE, VAL_DOUBLE, VAL_THIN_STEP, VAL_NO_POINT,
                     VAL_SOLID, 1, VAL_BLUE); },
        [&] { SetGraphCursor(panel, graph, 2, 2.5, 1.5); },
        [&] { SetActiveGraphCursor(panel, graph, 3); },
        [&] {  // another curve of as many points in place of the first
            DeleteGraphPlot(panel, graph, -1, VAL_DELAYED_DRAW);
            PlotXY(panel, graph, y.data(), x.data(), 5, VAL_DOUBLE, VAL_DOUBLE, VAL_THIN_STEP, VAL_NO_POINT, VAL_SOLID,
                   1, VAL_BLACK);
        },
        [&] { SetAxisRange(panel, graph, VAL_MANUAL, 0, 4, VAL_MANUAL, -1, 9); },
        [&] { SetCtrlAttribute(panel, graph, ATTR_DIMMED, 1); },
        [&] { SetGraphCursor(panel, graph, 1, 1.0, 8.0); },
    };
    int n = 0;
    for (const auto& step : steps) {
        step();
        EXPECT_EQ(differing(shown(), painted(model())), 0) << "after step " << n;
        ++n;
    }
}

TEST_F(GraphPicture, WideYLabelsStayInsideTheGraph) {
    // y ranges whose labels need 1 to 8 digits and a sign.
    const std::pair<double, double> ranges[] = {{0, 5}, {0, 9999999}, {0, 99999999}, {-9999999, 0}};
    for (auto [lo, hi] : ranges) {
        SCOPED_TRACE(hi - lo);
        SetAxisRange(panel, graph, VAL_MANUAL, 0, 10, VAL_MANUAL, lo, hi);
        // Drawn 20 pixels in from the image's left edge: nothing of it lies left of that.
        QImage img(840, 400, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            rt::qt::internal::paintGraph(p, QRect(20, 0, 800, 400), model());
        }
        int outside = 0;
        for (int yy = 0; yy < img.height(); ++yy)
            for (int xx = 0; xx < 20; ++xx) outside += img.pixel(xx, yy) != QColor(Qt::white).rgb();
        EXPECT_EQ(outside, 0);
        const QRectF pa = rt::qt::internal::graphPlotArea(QRect(20, 0, 800, 400), model());
        EXPECT_GE(pa.width(), 600);  // the margin grows only as far as the labels need
    }
}

}  // namespace
