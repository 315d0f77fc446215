// Graphs drawn with QPainter: XY plots (thin line, thin step, base-zero
// vertical bars; square points or none), filled rectangles, the axes with
// their label items, and the three cursors; and the graph control, whose
// cursors are dragged with the mouse (the move ends in a commit).

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "runtime/qt/controls.h"

namespace rt::qt::internal {

namespace {
constexpr int kLeftMargin = 48, kRightMargin = 20, kTopMargin = 10, kBottomMargin = 26;

// About n "nice" tick steps over lo..hi.
double tickStep(double lo, double hi, int n) {
    double raw = (hi - lo) / std::max(1, n);
    if (!(raw > 0) || !std::isfinite(raw)) return 1;
    double mag = std::pow(10.0, std::floor(std::log10(raw)));
    double f = raw / mag;
    double nice = f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10;
    return nice * mag;
}

QString tickText(double v, double step) {
    int dec = step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step))));
    if (std::abs(v) < step * 1e-9) v = 0;
    return QString::number(v, 'f', dec);
}

const QColor kCursorColours[3] = {QColor(220, 160, 0), QColor(0, 170, 0), QColor(0, 120, 220)};
}  // namespace

QRectF graphPlotArea(const QRect& area) {
    return QRectF(area.left() + kLeftMargin, area.top() + kTopMargin,
                  std::max(10, area.width() - kLeftMargin - kRightMargin),
                  std::max(10, area.height() - kTopMargin - kBottomMargin));
}

static void axisRange(const Control& c, bool xAxis, double& lo, double& hi) {
    const rt::ui::Axis& a = xAxis ? c.xAxis : c.yAxis;
    lo = a.min;
    hi = a.max;
    if (a.mode == VAL_AUTOSCALE) {
        bool any = false;
        for (const auto& p : c.plots) {
            const auto& vals = xAxis ? p.x : p.y;
            for (double v : vals) {
                if (!std::isfinite(v)) continue;
                if (!any) lo = hi = v, any = true;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            if (!xAxis && p.type == rt::ui::Plot::XY && p.plotStyle == VAL_BASE_ZERO_VERTICAL_BAR) lo = std::min(lo, 0.0);
        }
        if (!any) lo = 0, hi = 10;
    }
    if (!(hi > lo)) hi = lo + 1;
}

void paintGraph(QPainter& g, const QRect& area, const Control& c) {
    g.save();
    g.setRenderHint(QPainter::Antialiasing, false);
    g.fillRect(area, QColor(240, 240, 240));
    QRectF pa = graphPlotArea(area);
    g.fillRect(pa, Qt::white);
    double xmin, xmax, ymin, ymax;
    axisRange(c, true, xmin, xmax);
    axisRange(c, false, ymin, ymax);
    auto X = [&](double x) { return pa.left() + (x - xmin) / (xmax - xmin) * pa.width(); };
    auto Y = [&](double y) { return pa.bottom() - (y - ymin) / (ymax - ymin) * pa.height(); };

    // Grid and axis labels.
    QFont f = g.font();
    f.setPixelSize(10);
    g.setFont(f);
    QFontMetrics fm(f);
    g.setPen(QPen(QColor(215, 215, 215), 0, Qt::DotLine));
    double ys = tickStep(ymin, ymax, std::max(2, static_cast<int>(pa.height() / 30)));
    for (double y = std::ceil(ymin / ys) * ys; y <= ymax + ys * 1e-9; y += ys) {
        g.setPen(QPen(QColor(215, 215, 215), 0, Qt::DotLine));
        g.drawLine(QPointF(pa.left(), Y(y)), QPointF(pa.right(), Y(y)));
        g.setPen(Qt::black);
        g.drawText(QRectF(area.left(), Y(y) - 7, kLeftMargin - 4, 14), Qt::AlignRight | Qt::AlignVCenter, tickText(y, ys));
    }
    bool labelItems = intAttr(c, ATTR_XUSE_LABEL_STRINGS, 0) != 0 && !c.xAxis.items.empty();
    if (labelItems) {
        for (const auto& it : c.xAxis.items) {
            if (it.value < xmin - 1e-9 || it.value > xmax + 1e-9) continue;
            g.setPen(QPen(QColor(215, 215, 215), 0, Qt::DotLine));
            g.drawLine(QPointF(X(it.value), pa.top()), QPointF(X(it.value), pa.bottom()));
            g.setPen(Qt::black);
            QString t = qs(it.text);
            int w = fm.horizontalAdvance(t);
            g.drawText(QPointF(X(it.value) - w / 2.0, pa.bottom() + 4 + fm.ascent()), t);
        }
    } else {
        double xs = tickStep(xmin, xmax, std::max(2, static_cast<int>(pa.width() / 60)));
        for (double x = std::ceil(xmin / xs) * xs; x <= xmax + xs * 1e-9; x += xs) {
            g.setPen(QPen(QColor(215, 215, 215), 0, Qt::DotLine));
            g.drawLine(QPointF(X(x), pa.top()), QPointF(X(x), pa.bottom()));
            g.setPen(Qt::black);
            QString t = tickText(x, xs);
            g.drawText(QPointF(X(x) - fm.horizontalAdvance(t) / 2.0, pa.bottom() + 4 + fm.ascent()), t);
        }
    }

    // Plots, clipped to the plot area.
    g.setClipRect(pa);
    for (const auto& p : c.plots) {
        QColor col = colour(p.color);
        if (p.type == rt::ui::Plot::Rectangle) {
            if (p.x.size() < 2 || p.y.size() < 2) continue;
            QRectF r(QPointF(X(p.x[0]), Y(p.y[1])), QPointF(X(p.x[1]), Y(p.y[0])));
            g.setPen(QPen(col, 1));
            g.setBrush(colour(p.fillColor));
            g.drawRect(r.normalized());
            g.setBrush(Qt::NoBrush);
            continue;
        }
        std::size_t n = std::min(p.x.size(), p.y.size());
        if (n == 0) continue;
        g.setPen(QPen(col, 1, p.lineStyle == VAL_SOLID ? Qt::SolidLine : Qt::DashLine));
        if (p.plotStyle == VAL_BASE_ZERO_VERTICAL_BAR) {
            // One bar from zero to each point, as wide as the spacing of the points.
            double w = n > 1 ? std::abs(X(p.x[1]) - X(p.x[0])) * 0.8 : 6;
            w = std::max(1.0, w);
            for (std::size_t i = 0; i < n; ++i)
                g.fillRect(QRectF(QPointF(X(p.x[i]) - w / 2, Y(p.y[i])), QPointF(X(p.x[i]) + w / 2, Y(0))).normalized(), col);
        } else if (p.plotStyle == VAL_THIN_STEP) {
            QPainterPath path(QPointF(X(p.x[0]), Y(p.y[0])));
            for (std::size_t i = 1; i < n; ++i) {
                path.lineTo(X(p.x[i]), Y(p.y[i - 1]));
                path.lineTo(X(p.x[i]), Y(p.y[i]));
            }
            g.drawPath(path);
        } else {
            QPainterPath path(QPointF(X(p.x[0]), Y(p.y[0])));
            for (std::size_t i = 1; i < n; ++i) path.lineTo(X(p.x[i]), Y(p.y[i]));
            g.drawPath(path);
        }
        if (p.pointStyle != VAL_NO_POINT && p.plotStyle != VAL_BASE_ZERO_VERTICAL_BAR) {
            int every = std::max(1, p.pointFrequency);
            for (std::size_t i = 0; i < n; i += static_cast<std::size_t>(every))
                g.fillRect(QRectF(X(p.x[i]) - 2, Y(p.y[i]) - 2, 4, 4), col);
        }
    }

    // Cursors: crosshairs, the active one drawn solid.
    for (int k = 0; k < 3; ++k) {
        const auto& cu = c.cursors[k];
        if (cu.x < xmin || cu.x > xmax) continue;
        bool active = c.activeCursor == k + 1;
        g.setPen(QPen(kCursorColours[k], active ? 2 : 1, active ? Qt::SolidLine : Qt::DashLine));
        g.drawLine(QPointF(X(cu.x), pa.top()), QPointF(X(cu.x), pa.bottom()));
        if (cu.y >= ymin && cu.y <= ymax) {
            g.drawLine(QPointF(pa.left(), Y(cu.y)), QPointF(pa.right(), Y(cu.y)));
            g.drawRect(QRectF(X(cu.x) - 3, Y(cu.y) - 3, 6, 6));
        }
    }
    g.setClipping(false);
    g.setPen(QPen(Qt::black, 1));
    g.drawRect(pa);
    if (!c.label.empty()) {
        g.drawText(QRectF(pa.left(), area.top(), pa.width(), kTopMargin + 2), Qt::AlignCenter, qs(c.label));
    }
    if (c.dimmed) g.fillRect(area, QColor(255, 255, 255, 110));
    g.restore();
}


// ---- the graph control ----------------------------------------------------

namespace {

class Graph : public QWidget {
public:
    Graph(int panel, int ctrl, QWidget* parent) : QWidget(parent), panel_(panel), ctrl_(ctrl) {
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c) return;
        QPainter g(this);
        paintGraph(g, rect(), *c);
    }
    void mousePressEvent(QMouseEvent* e) override {
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c || e->button() != Qt::LeftButton || c->mode == VAL_INDICATOR) return;
        // The nearest cursor (by its vertical line) becomes the active one.
        QRectF area = plotArea();
        double xmin, xmax, ymin, ymax;
        range(xmin, xmax, ymin, ymax);
        int best = 0;
        double bestD = 12;
        for (int k = 0; k < 3; ++k) {
            double px = area.left() + (c->cursors[k].x - xmin) / (xmax - xmin) * area.width();
            double d = std::abs(px - e->position().x());
            if (d < bestD) bestD = d, best = k + 1;
        }
        if (!best) return;
        dragging_ = best;
        SetActiveGraphCursor(panel_, ctrl_, best);
        move(e->position());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (dragging_) move(e->position());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!dragging_) return;
        move(e->position());
        dragging_ = 0;
        post(Input::Commit, panel_, ctrl_);
    }

private:
    QRectF plotArea() const;
    void range(double& xmin, double& xmax, double& ymin, double& ymax) const {
        int m = 0;
        GetAxisScalingMode(panel_, ctrl_, VAL_XAXIS, &m, &xmin, &xmax);
        GetAxisScalingMode(panel_, ctrl_, VAL_LEFT_YAXIS, &m, &ymin, &ymax);
        if (!(xmax > xmin)) xmax = xmin + 1;
        if (!(ymax > ymin)) ymax = ymin + 1;
    }
    void move(QPointF pos) {
        QRectF area = plotArea();
        double xmin, xmax, ymin, ymax;
        range(xmin, xmax, ymin, ymax);
        double x = xmin + (pos.x() - area.left()) / area.width() * (xmax - xmin);
        double y = ymin + (area.bottom() - pos.y()) / area.height() * (ymax - ymin);
        x = std::clamp(x, xmin, xmax);
        y = std::clamp(y, ymin, ymax);
        SetGraphCursor(panel_, ctrl_, dragging_, x, y);
    }
    int panel_, ctrl_;
    int dragging_ = 0;
};
}  // namespace

QRectF Graph::plotArea() const { return graphPlotArea(rect()); }

QWidget* buildGraph(PanelWidget* pw, const Control& c) {
    return new Graph(pw->handle(), c.id, pw);
}

void updateGraph(PanelWidget*, const Control&, QWidget* w) {
    w->update();
}

}  // namespace rt::qt::internal
