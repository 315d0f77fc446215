// Graphs: XY plots, rectangles, axes, axis label items and cursors.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/ui/internal.h"

using namespace rt::ui;
using namespace rt::ui::internal;

// ---- graphs ------------------------------------------------------------------------------

static Control* graphCtrl(int panel, int ctrl, int* err) {
    // liveCtrl has already set *err when it returns null, so callers of this helper only test the
    // pointer and return err.
    Control* c = liveCtrl(panel, ctrl, err);
    if (c && c->kind != Kind::Graph) {
        *err = UIE_WRONG_KIND;
        return nullptr;
    }
    return c;
}

// Converts count elements of the caller's typed array to double, so that plots of any supported
// type are stored and scaled alike. count must not be negative, because it is cast to an unsigned
// size. The type is looked at per element: an unknown one fails on the first, and with count 0 it
// is not checked.
static bool readArray(const void* p, int type, int count, std::vector<double>& out) {
    out.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        double v = 0;
        switch (type) {
        case VAL_DOUBLE: v = static_cast<const double*>(p)[i]; break;
        case VAL_FLOAT: v = static_cast<const float*>(p)[i]; break;
        case VAL_INTEGER: v = static_cast<const int*>(p)[i]; break;
        case VAL_SHORT_INTEGER: v = static_cast<const short*>(p)[i]; break;
        case VAL_UNSIGNED_INTEGER: v = static_cast<const unsigned*>(p)[i]; break;
        // Read as signed whatever the platform's plain char is: the byte 200 becomes -56.
        case VAL_CHAR: v = static_cast<const signed char*>(p)[i]; break;
        default: return false;
        }
        out[static_cast<std::size_t>(i)] = v;
    }
    return true;
}

// Copies the points into a new plot, so the caller's arrays need not outlive the call. Returns the
// plot's handle, or an error code. A count of 0 is accepted, even with null arrays, and adds a
// plot without points.
int PlotXY(int panel, int ctrl, const void* x, const void* y, int count, int xType, int yType, int plotStyle,
           int pointStyle, int lineStyle, int pointFrequency, int color) {
    int err = 0;
    Control* c = graphCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (count < 0 || (count > 0 && (!x || !y))) return UIE_BAD_VALUE;
    Plot p;
    if (!readArray(x, xType, count, p.x) || !readArray(y, yType, count, p.y)) return UIE_BAD_VALUE;
    // The handle is taken only after both arrays were read, so a rejected call uses none up.
    p.handle = c->nextPlot++;
    p.type = Plot::XY;
    p.color = color;
    p.plotStyle = plotStyle;
    p.pointStyle = pointStyle;
    p.lineStyle = lineStyle;
    p.pointFrequency = pointFrequency;
    c->plots.push_back(std::move(p));
    notify(Change::ControlItems, panel, ctrl);
    return c->plots.back().handle;
}

int PlotRectangle(int panel, int ctrl, double x1, double y1, double x2, double y2, int color, int fillColor) {
    int err = 0;
    Control* c = graphCtrl(panel, ctrl, &err);
    if (!c) return err;
    Plot p;
    p.handle = c->nextPlot++;
    p.type = Plot::Rectangle;
    // Two opposite corners, kept in the order given. Autoscaling takes the minimum and maximum
    // over both, so x1 may be greater than x2.
    p.x = {x1, x2};
    p.y = {y1, y2};
    p.color = color;
    p.fillColor = fillColor;
    c->plots.push_back(std::move(p));
    notify(Change::ControlItems, panel, ctrl);
    return c->plots.back().handle;
}

// The last parameter is ignored.
int DeleteGraphPlot(int panel, int ctrl, int plot, int) {
    int err = 0;
    Control* c = graphCtrl(panel, ctrl, &err);
    if (!c) return err;
    // Clearing succeeds on an empty graph too, while an unknown single handle is an error.
    // nextPlot is not reset, so later plots do not reuse the deleted handles.
    if (plot == VAL_ALL_PLOTS) c->plots.clear();
    else {
        auto it = std::find_if(c->plots.begin(), c->plots.end(), [&](auto& p) { return p.handle == plot; });
        if (it == c->plots.end()) return UIE_BAD_INDEX;
        c->plots.erase(it);
    }
    notify(Change::ControlItems, panel, ctrl);
    return 0;
}

int SetAxisRange(int panel, int ctrl, int xMode, double xMin, double xMax, int yMode, double yMin, double yMax) {
    int err = 0;
    Control* c = graphCtrl(panel, ctrl, &err);
    if (!c) return err;
    // Applies one axis. VAL_NO_CHANGE ignores the limits passed; VAL_AUTOSCALE changes only the
    // mode and leaves the stored min and max as they were.
    auto set = [](Axis& a, int mode, double lo, double hi) -> int {
        if (mode == VAL_NO_CHANGE) return 0;
        if (mode == VAL_MANUAL) {
            if (!(lo < hi)) return UIE_BAD_VALUE;
            a.min = lo;
            a.max = hi;
        } else if (mode != VAL_AUTOSCALE)
            return UIE_BAD_VALUE;
        a.mode = mode;
        return 0;
    };
    // Both manual ranges are checked before either axis is touched, so a bad y range does not
    // leave x already changed. The negated comparison also rejects NaN and equal limits.
    if ((xMode == VAL_MANUAL && !(xMin < xMax)) || (yMode == VAL_MANUAL && !(yMin < yMax))) return UIE_BAD_VALUE;
    int r = set(c->xAxis, xMode, xMin, xMax);
    if (r == 0) r = set(c->yAxis, yMode, yMin, yMax);
    notify(Change::ControlAttr, panel, ctrl);
    return r;
}

// Reports the range in effect. Under autoscale it is worked out from the plots on each call and
// not written back to the axis. Each output pointer may be null.
int GetAxisScalingMode(int panel, int ctrl, int axis, int* mode, double* min, double* max) {
    int err = 0;
    Control* c = graphCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (axis != VAL_XAXIS && axis != VAL_LEFT_YAXIS) return UIE_BAD_VALUE;
    const Axis& a = axis == VAL_XAXIS ? c->xAxis : c->yAxis;
    double lo = a.min, hi = a.max;
    if (a.mode == VAL_AUTOSCALE) {
        bool any = false;
        for (auto& p : c->plots) {
            for (double v : axis == VAL_XAXIS ? p.x : p.y) {
                // The first value replaces the stored limits, which must not widen the result.
                // Plots with x values {3, 7} and {5, 12} give 3 to 12.
                if (!any) lo = hi = v, any = true;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        if (!any) lo = 0, hi = 10;
        // Keeps the range from having zero width: a single point at 5 gives 5 to 6.
        if (lo == hi) hi = lo + 1;
    }
    if (mode) *mode = a.mode;
    if (min) *min = lo;
    if (max) *max = hi;
    return 0;
}

int InsertAxisItem(int panel, int ctrl, int axis, int index, const char* label, double value) {
    int err = 0;
    Control* c = graphCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (axis != VAL_XAXIS && axis != VAL_LEFT_YAXIS) return UIE_BAD_VALUE;
    auto& items = (axis == VAL_XAXIS ? c->xAxis : c->yAxis).items;
    int n = static_cast<int>(items.size());
    // An index outside the list appends: with 3 items, -1 and 9 both become 3.
    int at = index < 0 || index > n ? n : index;
    items.insert(items.begin() + at, Axis::Label{label ? label : "", value});
    notify(Change::ControlAttr, panel, ctrl);
    return 0;
}

int DeleteAxisItem(int panel, int ctrl, int axis, int index, int count) {
    int err = 0;
    Control* c = graphCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (axis != VAL_XAXIS && axis != VAL_LEFT_YAXIS) return UIE_BAD_VALUE;
    auto& items = (axis == VAL_XAXIS ? c->xAxis : c->yAxis).items;
    int n = static_cast<int>(items.size());
    if (index < 0) index = 0;
    if (index > n) return UIE_BAD_INDEX;
    // A negative or too large count means up to the end: with 5 items and index 3, a count of -1
    // or 10 becomes 2. An index equal to n passes the check above and removes nothing.
    if (count < 0 || index + count > n) count = n - index;
    items.erase(items.begin() + index, items.begin() + index + count);
    notify(Change::ControlAttr, panel, ctrl);
    return 0;
}

int SetGraphCursor(int panel, int ctrl, int cursor, double x, double y) {
    int err = 0;
    Control* c = graphCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (cursor < 1 || cursor > 3) return UIE_BAD_INDEX;
    // Cursor numbers start at 1, the array at 0. Moving a cursor does not make it the active one.
    c->cursors[cursor - 1] = Cursor{x, y};
    notify(Change::ControlAttr, panel, ctrl);
    return 0;
}

int GetGraphCursor(int panel, int ctrl, int cursor, double* x, double* y) {
    int err = 0;
    Control* c = graphCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (cursor < 1 || cursor > 3) return UIE_BAD_INDEX;
    if (x) *x = c->cursors[cursor - 1].x;
    if (y) *y = c->cursors[cursor - 1].y;
    return 0;
}

int GetActiveGraphCursor(int panel, int ctrl, int* cursor) {
    int err = 0;
    Control* c = graphCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (cursor) *cursor = c->activeCursor;
    return 0;
}

int SetActiveGraphCursor(int panel, int ctrl, int cursor) {
    int err = 0;
    Control* c = graphCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (cursor < 1 || cursor > 3) return UIE_BAD_INDEX;
    c->activeCursor = cursor;
    notify(Change::ControlAttr, panel, ctrl);
    return 0;
}

