// Graphs drawn with QPainter: XY plots (thin line, thin step, base-zero
// vertical bars; square points or none), filled rectangles, the axes with
// their label items, and the three cursors; and the graph control, whose
// cursors are dragged with the mouse (the move ends in a commit). Into an
// image at pixel size, thin steps are set straight into its pixels, the
// same pixels the painter would draw.

#include <QMouseEvent>
#include <QPainter>
#include <QHash>
#include <QPaintEngine>
#include <QStaticText>
#include <QImage>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

#include "runtime/qt/controls.h"

namespace rt::qt::internal {

namespace {
constexpr int kLeftMargin = 48, kRightMargin = 20, kTopMargin = 10, kBottomMargin = 26;
constexpr int kLabelGap = 4;  // between a y label and the plot area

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

const QColor kGridColour(215, 215, 215);

// A dotted grid line (one dot in three pixels), drawn as points: a dash
// pattern costs the painter far more per pixel.
void gridLine(QPainter& g, QPointF from, QPointF to) {
    const double len = std::hypot(to.x() - from.x(), to.y() - from.y());
    const int n = static_cast<int>(len / 3) + 1;
    std::vector<QPointF> dots;
    dots.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = n > 1 ? 3.0 * i / len : 0;
        dots.emplace_back(from.x() + t * (to.x() - from.x()), from.y() + t * (to.y() - from.y()));
    }
    g.setPen(QPen(kGridColour, 0));
    g.drawPoints(dots.data(), static_cast<int>(dots.size()));
}

// Axis labels laid out once and kept (the same few texts come back on every
// paint; laying a text out costs more than drawing it).
void drawLabel(QPainter& g, QPointF at, const QString& text) {
    static QHash<QString, QStaticText> kept;
    auto it = kept.find(text);
    if (it == kept.end()) {
        if (kept.size() > 512) kept.clear();
        QStaticText t(text);
        t.setTextFormat(Qt::PlainText);
        t.setPerformanceHint(QStaticText::AggressiveCaching);
        it = kept.insert(text, t);
    }
    g.drawStaticText(at - QPointF(0, QFontMetricsF(g.font()).ascent()), *it);
}

const QColor kCursorColours[3] = {QColor(220, 160, 0), QColor(0, 170, 0), QColor(0, 120, 220)};

QFont labelFont() {
    QFont f;
    f.setPixelSize(10);
    return f;
}

void axisRange(const Control& c, bool xAxis, double& lo, double& hi) {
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

// Where a graph drawn into an area puts its plot area, its ranges and its y
// labels: the left margin is as wide as the widest y label needs.
struct Frame {
    QRectF pa;
    double xmin = 0, xmax = 1, ymin = 0, ymax = 1;
    struct Tick { double y; QString text; int width; };
    std::vector<Tick> yTicks;
    double X(double x) const { return pa.left() + (x - xmin) / (xmax - xmin) * pa.width(); }
    double Y(double y) const { return pa.bottom() - (y - ymin) / (ymax - ymin) * pa.height(); }
};

Frame frameOf(const QRect& area, const Control& c) {
    Frame f;
    axisRange(c, true, f.xmin, f.xmax);
    axisRange(c, false, f.ymin, f.ymax);
    const double height = std::max(10, area.height() - kTopMargin - kBottomMargin);
    const double ys = tickStep(f.ymin, f.ymax, std::max(2, static_cast<int>(height / 30)));
    const QFontMetrics fm(labelFont());
    int widest = 0;
    for (double y = std::ceil(f.ymin / ys) * ys; y <= f.ymax + ys * 1e-9; y += ys) {
        QString t = tickText(y, ys);
        const int w = fm.horizontalAdvance(t);
        f.yTicks.push_back({y, std::move(t), w});
        widest = std::max(widest, w);
    }
    const int left = std::max(kLeftMargin, widest + 2 * kLabelGap);
    f.pa = QRectF(area.left() + left, area.top() + kTopMargin, std::max(10, area.width() - left - kRightMargin), height);
    return f;
}

// The pixel column of x, counted from the plot area's left edge.
inline long columnOf(double x, double xmin, double perColumn) {
    const double c = (x - xmin) * perColumn;
    return c >= 0 ? static_cast<long>(c) : static_cast<long>(std::floor(c));
}

// A curve as a painter at this pixel width draws it: of each run of points
// within one pixel column, the first, lowest, highest and last (in their
// order), so the picture stays the same at a fraction of the points.
QPolygonF columnPoints(const Frame& f, const rt::ui::Plot& p, std::size_t n, double pixel) {
    QPolygonF out;
    const double perColumn = f.pa.width() / (f.xmax - f.xmin) / pixel;
    std::size_t i = 0;
    while (i < n) {
        const long col = columnOf(p.x[i], f.xmin, perColumn);
        std::size_t first = i, lo = i, hi = i, last = i;
        for (++i; i < n && columnOf(p.x[i], f.xmin, perColumn) == col; ++i) {
            if (p.y[i] < p.y[lo]) lo = i;
            if (p.y[i] > p.y[hi]) hi = i;
            last = i;
        }
        std::size_t keep[4] = {first, std::min(lo, hi), std::max(lo, hi), last};
        std::size_t prev = n;
        for (std::size_t k : keep) {
            if (k == prev) continue;
            out << QPointF(f.X(p.x[k]), f.Y(p.y[k]));
            prev = k;
        }
    }
    return out;
}

// A thin-step curve as a painter at this pixel width draws it: in each
// pixel column one vertical line over every level the curve takes there
// (the level it comes in at included), then the level it leaves at across
// to the next column.
std::vector<QLineF> stepLines(const Frame& f, const rt::ui::Plot& p, std::size_t n, double pixel) {
    std::vector<QLineF> out;
    const double perColumn = f.pa.width() / (f.xmax - f.xmin) / pixel;
    std::size_t i = 0;
    bool entered = false;
    double level = 0;  // the level the curve comes in at
    while (i < n) {
        const long col = columnOf(p.x[i], f.xmin, perColumn);
        const double x = f.X(p.x[i]);
        double lo = p.y[i], hi = p.y[i];
        if (entered) lo = std::min(lo, level), hi = std::max(hi, level);
        for (++i; i < n && columnOf(p.x[i], f.xmin, perColumn) == col; ++i)
            lo = std::min(lo, p.y[i]), hi = std::max(hi, p.y[i]);
        level = p.y[i - 1];
        entered = true;
        out.emplace_back(x, f.Y(lo), x, f.Y(hi));
        // Across to the next column; when that is the neighbouring one,
        // its vertical line starts at this level already.
        if (i < n && columnOf(p.x[i], f.xmin, perColumn) != col + 1)
            out.emplace_back(x, f.Y(level), f.X(p.x[i]), f.Y(level));
    }
    return out;
}

// Where the plots may be set straight into the pixels of the image the
// painter draws on: a 32-bit image of its own, painted at pixel size with a
// whole-pixel offset, no clip but the plot area's, full opacity. There the
// lines of a thin step (all parallel to an axis) are written as the
// painter would draw them, without its cost for every pixel.
struct PixelTarget {
    QRgb* bits = nullptr;  // none: the painter draws
    qsizetype stride = 0;  // pixels per row
    int dx = 0, dy = 0;    // device pixels of the painter's origin
    QRect clip;            // device pixels the plots may cover
};

PixelTarget pixelTargetOf(QPainter& g, const QRectF& pa) {
    PixelTarget t;
    QPaintDevice* d = g.device();
    if (!d || d->devType() != QInternal::Image || g.hasClipping() || g.opacity() != 1.0 ||
        g.compositionMode() != QPainter::CompositionMode_SourceOver || g.testRenderHint(QPainter::Antialiasing))
        return t;
    auto* img = static_cast<QImage*>(d);
    const QImage::Format fmt = img->format();
    if ((fmt != QImage::Format_RGB32 && fmt != QImage::Format_ARGB32 && fmt != QImage::Format_ARGB32_Premultiplied) ||
        !img->isDetached())
        return t;
    const QTransform m = g.deviceTransform();
    if (m.type() > QTransform::TxTranslate || m.dx() != std::floor(m.dx()) || m.dy() != std::floor(m.dy()) ||
        std::abs(m.dx()) > 1e6 || std::abs(m.dy()) > 1e6)
        return t;
    const QRect area = pa.toRect();
    if (QRectF(area) != pa) return t;
    t.dx = static_cast<int>(m.dx());
    t.dy = static_cast<int>(m.dy());
    t.clip = area.translated(t.dx, t.dy) & img->rect();
    t.stride = img->bytesPerLine() / 4;
    t.bits = reinterpret_cast<QRgb*>(img->bits());  // the image is the painter's own: no copy
    return t;
}

// The pixels the painter sets for a line parallel to an axis, in a solid
// pen 1 pixel wide without antialiasing: every pixel from the one holding
// one end to the one holding the other; for a line of no length the pixel
// nearest its point; none for one shorter than the painter's 1/64 pixel.
void setLinePixels(const PixelTarget& t, const QLineF& l, QRgb colour) {
    const double x1 = l.x1() + t.dx, y1 = l.y1() + t.dy, x2 = l.x2() + t.dx, y2 = l.y2() + t.dy;
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
    const QRect& c = t.clip;
    if (x1 == x2 && y1 == y2) {
        const double px = std::floor(x1 + 0.5), py = std::floor(y1 + 0.5);
        if (px >= c.left() && px <= c.right() && py >= c.top() && py <= c.bottom())
            t.bits[static_cast<qsizetype>(py) * t.stride + static_cast<qsizetype>(px)] = colour;
        return;
    }
    auto fixed = [](double v) { return static_cast<long long>(std::clamp(v, -1e15, 1e15) * 64); };
    if (fixed(x1) == fixed(x2) && fixed(y1) == fixed(y2)) return;
    // Both ends clamped to just outside the clip, so only pixels in it are set.
    auto span = [](double a, double b, int lo, int hi, int& from, int& to) {
        from = static_cast<int>(std::floor(std::clamp(std::min(a, b), lo - 1.0, hi + 1.0)));
        to = static_cast<int>(std::floor(std::clamp(std::max(a, b), lo - 1.0, hi + 1.0)));
        from = std::max(from, lo), to = std::min(to, hi);
    };
    int from = 0, to = -1;
    if (x1 == x2) {
        const double x = std::floor(x1);
        if (x < c.left() || x > c.right()) return;
        span(y1, y2, c.top(), c.bottom(), from, to);
        for (int y = from; y <= to; ++y) t.bits[y * t.stride + static_cast<int>(x)] = colour;
    } else if (y1 == y2) {
        const double y = std::floor(y1);
        if (y < c.top() || y > c.bottom()) return;
        span(x1, x2, c.left(), c.right(), from, to);
        std::fill(t.bits + static_cast<int>(y) * t.stride + from, t.bits + static_cast<int>(y) * t.stride + to + 1, colour);
    }
}

void drawCurve(QPainter& g, const Frame& f, const rt::ui::Plot& p, double pixel, const PixelTarget& target) {
    const QColor col = colour(p.color);
    const std::size_t n = std::min(p.x.size(), p.y.size());
    if (n == 0) return;
    g.setPen(QPen(col, 1, p.lineStyle == VAL_SOLID ? Qt::SolidLine : Qt::DashLine));
    if (p.plotStyle == VAL_BASE_ZERO_VERTICAL_BAR) {
        // One bar from zero to each point, as wide as the spacing of the
        // points; bars narrower than a pixel merge into one per column.
        double w = n > 1 ? std::abs(f.X(p.x[1]) - f.X(p.x[0])) * 0.8 : 6;
        w = std::max(1.0, w);
        const double zero = f.Y(0);
        std::size_t i = 0;
        while (i < n) {
            double left = f.X(p.x[i]) - w / 2, right = left + w, top = f.Y(p.y[i]), bottom = top;
            const double column = std::floor(left / pixel);
            for (++i; w < pixel && i < n && std::floor((f.X(p.x[i]) - w / 2) / pixel) == column; ++i) {
                const double y = f.Y(p.y[i]);
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, f.X(p.x[i]) - w / 2), right = std::max(right, f.X(p.x[i]) + w / 2);
            }
            g.fillRect(QRectF(QPointF(left, std::min(top, zero)), QPointF(right, std::max(bottom, zero))), col);
        }
        return;
    }
    if (p.plotStyle == VAL_THIN_STEP) {
        const std::vector<QLineF> lines = stepLines(f, p, n, pixel);
        if (target.bits && p.lineStyle == VAL_SOLID && col.alpha() == 255) {
            const QRgb rgb = col.rgba();
            for (const QLineF& l : lines) setLinePixels(target, l, rgb);
        } else {
            g.drawLines(lines.data(), static_cast<int>(lines.size()));
        }
    } else {
        g.drawPolyline(columnPoints(f, p, n, pixel));
    }
    if (p.pointStyle != VAL_NO_POINT) {
        const int every = std::max(1, p.pointFrequency);
        for (std::size_t i = 0; i < n; i += static_cast<std::size_t>(every))
            g.fillRect(QRectF(f.X(p.x[i]) - 2, f.Y(p.y[i]) - 2, 4, 4), col);
    }
}

// Everything but the cursors and the dimming: what the widget keeps as its
// picture while only a cursor moves.
void paintGraphBase(QPainter& g, const QRect& area, const Control& c, const Frame& f) {
    g.save();
    g.setRenderHint(QPainter::Antialiasing, false);
    const QRectF& pa = f.pa;
    // The margins grey, the plot area white: each pixel filled once.
    const QRectF all(area);
    const QColor margin(240, 240, 240);
    g.fillRect(QRectF(all.topLeft(), QPointF(all.right() + 1, pa.top())), margin);
    g.fillRect(QRectF(QPointF(all.left(), pa.bottom()), QPointF(all.right() + 1, all.bottom() + 1)), margin);
    g.fillRect(QRectF(QPointF(all.left(), pa.top()), pa.bottomLeft()), margin);
    g.fillRect(QRectF(pa.topRight(), QPointF(all.right() + 1, pa.bottom())), margin);
    g.fillRect(pa, Qt::white);

    // Grid and axis labels.
    g.setFont(labelFont());
    QFontMetrics fm(g.font());
    const double middle = (fm.ascent() - fm.descent()) / 2.0;
    for (const auto& t : f.yTicks) {
        gridLine(g, QPointF(pa.left(), f.Y(t.y)), QPointF(pa.right(), f.Y(t.y)));
        g.setPen(Qt::black);
        drawLabel(g, QPointF(pa.left() - kLabelGap - t.width, f.Y(t.y) + middle), t.text);
    }
    bool labelItems = intAttr(c, ATTR_XUSE_LABEL_STRINGS, 0) != 0 && !c.xAxis.items.empty();
    if (labelItems) {
        for (const auto& it : c.xAxis.items) {
            if (it.value < f.xmin - 1e-9 || it.value > f.xmax + 1e-9) continue;
            gridLine(g, QPointF(f.X(it.value), pa.top()), QPointF(f.X(it.value), pa.bottom()));
            g.setPen(Qt::black);
            QString t = qs(it.text);
            int w = fm.horizontalAdvance(t);
            drawLabel(g, QPointF(f.X(it.value) - w / 2.0, pa.bottom() + 4 + fm.ascent()), t);
        }
    } else {
        double xs = tickStep(f.xmin, f.xmax, std::max(2, static_cast<int>(pa.width() / 60)));
        for (double x = std::ceil(f.xmin / xs) * xs; x <= f.xmax + xs * 1e-9; x += xs) {
            gridLine(g, QPointF(f.X(x), pa.top()), QPointF(f.X(x), pa.bottom()));
            g.setPen(Qt::black);
            QString t = tickText(x, xs);
            drawLabel(g, QPointF(f.X(x) - fm.horizontalAdvance(t) / 2.0, pa.bottom() + 4 + fm.ascent()), t);
        }
    }

    // Plots, clipped to the plot area, at the pixel size of the device.
    const double scale = std::abs(g.deviceTransform().m11());
    const double pixel = scale > 1e-9 ? 1.0 / scale : 1.0;
    const PixelTarget target = pixelTargetOf(g, pa);
    g.setClipRect(pa);
    for (const auto& p : c.plots) {
        if (p.type == rt::ui::Plot::Rectangle) {
            if (p.x.size() < 2 || p.y.size() < 2) continue;
            QRectF r(QPointF(f.X(p.x[0]), f.Y(p.y[1])), QPointF(f.X(p.x[1]), f.Y(p.y[0])));
            g.setPen(QPen(colour(p.color), 1));
            g.setBrush(colour(p.fillColor));
            g.drawRect(r.normalized());
            g.setBrush(Qt::NoBrush);
            continue;
        }
        drawCurve(g, f, p, pixel, target);
    }
    g.setClipping(false);
    g.setPen(QPen(Qt::black, 1));
    g.drawRect(pa);
    if (!c.label.empty()) {
        g.drawText(QRectF(pa.left(), area.top(), pa.width(), kTopMargin + 2), Qt::AlignCenter, qs(c.label));
    }
    g.restore();
}

// The cursors (crosshairs, the active one solid) and the dimming.
void paintGraphTop(QPainter& g, const QRect& area, const Control& c, const Frame& f) {
    g.save();
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setClipRect(f.pa);
    for (int k = 0; k < 3; ++k) {
        const auto& cu = c.cursors[k];
        if (cu.x < f.xmin || cu.x > f.xmax) continue;
        bool active = c.activeCursor == k + 1;
        g.setPen(QPen(kCursorColours[k], active ? 2 : 1, active ? Qt::SolidLine : Qt::DashLine));
        g.drawLine(QPointF(f.X(cu.x), f.pa.top()), QPointF(f.X(cu.x), f.pa.bottom()));
        if (cu.y >= f.ymin && cu.y <= f.ymax) {
            g.drawLine(QPointF(f.pa.left(), f.Y(cu.y)), QPointF(f.pa.right(), f.Y(cu.y)));
            g.drawRect(QRectF(f.X(cu.x) - 3, f.Y(cu.y) - 3, 6, 6));
        }
    }
    g.setClipping(false);
    if (c.dimmed) g.fillRect(area, QColor(255, 255, 255, 110));
    g.restore();
}

// What the widget's kept picture was drawn from: the plots (handles are
// never reused, so the next handle, the count and the handles' sum name a
// set of plots), the axes, the label and the size.
struct BaseKey {
    QSize size;
    qreal dpr = 0;
    int nextPlot = 0;
    std::size_t plots = 0;
    long long handles = 0;
    int xMode = 0, yMode = 0;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    std::vector<std::pair<std::string, double>> items;
    int labelStrings = 0;
    std::string label;
    bool operator==(const BaseKey&) const = default;
};

BaseKey baseKeyOf(const Control& c, QSize size, qreal dpr) {
    BaseKey k;
    k.size = size;
    k.dpr = dpr;
    k.nextPlot = c.nextPlot;
    k.plots = c.plots.size();
    for (const auto& p : c.plots) k.handles += p.handle;
    k.xMode = c.xAxis.mode, k.yMode = c.yAxis.mode;
    k.xMin = c.xAxis.min, k.xMax = c.xAxis.max, k.yMin = c.yAxis.min, k.yMax = c.yAxis.max;
    for (const auto& it : c.xAxis.items) k.items.emplace_back(it.text, it.value);
    k.labelStrings = intAttr(c, ATTR_XUSE_LABEL_STRINGS, 0);
    k.label = c.label;
    return k;
}
}  // namespace

QRectF graphPlotArea(const QRect& area, const Control& c) { return frameOf(area, c).pa; }

void paintGraph(QPainter& g, const QRect& area, const Control& c) {
    const Frame f = frameOf(area, c);
    paintGraphBase(g, area, c, f);
    paintGraphTop(g, area, c, f);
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
        // A printer or PDF gets the vectors; the screen a kept picture of
        // the plots with the cursors drawn over it, so a moving cursor
        // repaints only itself.
        if (g.paintEngine()->type() != QPaintEngine::Raster) {
            paintGraph(g, rect(), *c);
            return;
        }
        const qreal dpr = devicePixelRatioF();
        BaseKey key = baseKeyOf(*c, size(), dpr);
        if (base_.isNull() || !(key == baseKey_)) {
            frame_ = frameOf(rect(), *c);
            base_ = QImage(size() * dpr, QImage::Format_RGB32);  // opaque: copied, not blended
            base_.setDevicePixelRatio(dpr);
            QPainter b(&base_);
            paintGraphBase(b, rect(), *c, frame_);
            baseKey_ = std::move(key);
        }
        g.drawImage(0, 0, base_);
        paintGraphTop(g, rect(), *c, frame_);
        shownCursors_ = cursorsOf(*c);
    }

public:
    // What the model changed: the kept picture still holds when only the
    // cursors moved, and then only their old and new crosshairs repaint.
    void changed(const Control& c) {
        const Cursors now = cursorsOf(c);
        if (base_.isNull() || !(baseKeyOf(c, size(), devicePixelRatioF()) == baseKey_) || now.dimmed != shownCursors_.dimmed) {
            update();
            return;
        }
        if (now == shownCursors_) return;
        QRegion r;
        for (int k = 0; k < 3; ++k) {
            if (now.at[k] == shownCursors_.at[k] && (now.active == k + 1) == (shownCursors_.active == k + 1)) continue;
            r += crosshair(shownCursors_.at[k]);
            r += crosshair(now.at[k]);
        }
        update(r);
    }

protected:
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
    // The cursors as last painted.
    struct Cursors {
        std::pair<double, double> at[3];
        int active = 0;
        bool dimmed = false;
        bool operator==(const Cursors&) const = default;
    };
    static Cursors cursorsOf(const Control& c) {
        Cursors k;
        for (int i = 0; i < 3; ++i) k.at[i] = {c.cursors[i].x, c.cursors[i].y};
        k.active = c.activeCursor;
        k.dimmed = c.dimmed;
        return k;
    }
    // The pixels a cursor's crosshair at (x, y) covers, with its marker.
    QRegion crosshair(std::pair<double, double> at) const {
        const double x = frame_.X(at.first), y = frame_.Y(at.second);
        const QRect pa = frame_.pa.toAlignedRect();
        QRegion r(QRect(static_cast<int>(std::floor(x)) - 4, pa.top(), 9, pa.height() + 1));
        r += QRect(pa.left(), static_cast<int>(std::floor(y)) - 4, pa.width() + 1, 9);
        return r;
    }

    int panel_, ctrl_;
    int dragging_ = 0;
    QImage base_;  // an image: its curves are set straight into its pixels
    BaseKey baseKey_;
    Frame frame_;
    Cursors shownCursors_;
};
}  // namespace

QRectF Graph::plotArea() const {
    const Control* c = modelCtrl(panel_, ctrl_);
    return c ? graphPlotArea(rect(), *c) : QRectF(rect());
}

QWidget* buildGraph(PanelWidget* pw, const Control& c) {
    return new Graph(pw->handle(), c.id, pw);
}

void updateGraph(PanelWidget*, const Control& c, QWidget* w) {
    static_cast<Graph*>(w)->changed(c);
}

}  // namespace rt::qt::internal
