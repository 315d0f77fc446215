// Numerics (a spin box that takes any number typed and clamps it when
// committed) and sliders.

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <optional>

#include "runtime/qt/controls.h"

namespace rt::qt::internal {

namespace {

// A typed number: '.' or, where the panel's language writes decimals with a
// comma, ',' as the one decimal separator; no grouping, no other text.
std::optional<double> typedNumber(QString t, bool decimalComma) {
    t = t.trimmed();
    if (decimalComma && t.count(QLatin1Char(',')) == 1 && !t.contains(QLatin1Char('.'))) t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    double v = c.toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

class NumericBox : public QDoubleSpinBox {
public:
    NumericBox(int panel, int ctrl, QWidget* parent) : QDoubleSpinBox(parent), panel_(panel), ctrl_(ctrl) {
        setLocale(QLocale::c());
        setKeyboardTracking(false);
        // Typed input outside the range becomes the nearest bound.
        setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
        setAccelerated(true);
        connect(this, &QAbstractSpinBox::editingFinished, this, [this] { commit(); });
        // What the user types, before the widget holds it to its own range.
        connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) { typed_ = t; });
    }
    void stepBy(int steps) override {
        QDoubleSpinBox::stepBy(steps);
        typed_ = textFromValue(value());
        commit();
    }
    // The control's range; the widget's may be wider to show a value of a
    // control that does not coerce (its range limits typed input only).
    void setModelRange(double lo, double hi) {
        lo_ = lo;
        hi_ = hi;
    }
    // The value as the user left it, clamped to the range.
    void commit() {
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c || isReadOnly()) return;
        double cur = 0;
        rt::ui::detail::toDouble(c->value, &cur);
        const bool typedSomething = !typed_.trimmed().isEmpty();
        std::optional<double> read = typedNumber(typed_, comma());
        typed_.clear();
        interpretText();
        // Nothing typed: the value stays as shown, also one outside the range
        // of a control that does not coerce. What cannot be read as a number
        // is refused: the old value stays, with a beep.
        if (!read) {
            if (typedSomething) QApplication::beep();
            setValue(cur);
            return;
        }
        double typed = *read;
        // What the widget made of it (rounded to the precision) unless it was
        // beyond the widget's range.
        if (typed >= minimum() && typed <= maximum()) typed = value();
        double v = std::clamp(typed, lo_, hi_);
        if (v == cur) {
            setValue(v);   // shows the clamped value again
            return;
        }
        if (c->dataType == rt::ui::DataType::Int) postValue(Input::Commit, panel_, ctrl_, static_cast<int>(std::lround(v)));
        else postValue(Input::Commit, panel_, ctrl_, v);
    }
    QString textFromValue(double v) const override {
        return QString::number(v, 'f', decimals());
    }
    // Anything may be typed: a number is clamped to the range when committed,
    // anything else is refused then.
    QValidator::State validate(QString& text, int&) const override {
        return typedNumber(text, comma()) ? QValidator::Acceptable : QValidator::Intermediate;
    }
    void fixup(QString&) const override {}
    double valueFromText(const QString& text) const override {
        std::optional<double> v = typedNumber(text, comma());
        return v ? std::clamp(*v, minimum(), maximum()) : value();
    }

private:
    bool comma() const {
        const rt::ui::Panel* p = rt::ui::panel(panel_);
        return p && p->decimalComma;
    }
    int panel_, ctrl_;
    double lo_ = -1e15, hi_ = 1e15;
    QString typed_;
};
}  // namespace

static double rangeMin(const Control& c) { return c.hasRange ? c.minValue : -1e15; }
static double rangeMax(const Control& c) { return c.hasRange ? c.maxValue : 1e15; }

QWidget* buildNumeric(PanelWidget* pw, const Control& c) {
    return new NumericBox(pw->handle(), c.id, pw);
}

void updateNumeric(PanelWidget*, const Control& c, QWidget* w) {
    const bool hot = c.mode != VAL_INDICATOR;
    auto* n = static_cast<NumericBox*>(w);
    QSignalBlocker block(n);
    int dec = c.dataType == rt::ui::DataType::Int ? 0 : std::clamp(c.precision, 0, 15);
    n->setDecimals(dec);
    double d = 0;
    rt::ui::detail::toDouble(c.value, &d);
    const double lo = rangeMin(c), hi = rangeMax(c);
    n->setModelRange(lo, hi);
    if (c.coerce) n->setRange(lo, hi);
    else n->setRange(std::min(lo, d), std::max(hi, d));
    n->setValue(d);
    n->setReadOnly(!hot);
    n->setButtonSymbols(hot ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
    applyTextColours(n, c, true);
}

QWidget* buildSlider(PanelWidget* pw, const Control& c) {
    const int ph = pw->handle(), id = c.id;
    auto* s = new QSlider(Qt::Horizontal, pw);
    s->setTickPosition(QSlider::TicksBelow);
    QObject::connect(s, &QSlider::actionTriggered, s, [s, ph, id](int) {
        const Control* m = modelCtrl(ph, id);
        if (!m) return;
        int cur = 0;
        rt::ui::detail::toInt(m->value, &cur);
        if (s->sliderPosition() != cur) postValue(Input::Commit, ph, id, s->sliderPosition());
    });
    return s;
}

void updateSlider(PanelWidget*, const Control& c, QWidget* w) {
    const bool hot = c.mode != VAL_INDICATOR;
    auto* s = static_cast<QSlider*>(w);
    QSignalBlocker block(s);
    double lo = c.hasRange ? c.minValue : 0, hi = c.hasRange ? c.maxValue : 10;
    s->setRange(static_cast<int>(std::lround(lo)), static_cast<int>(std::lround(hi)));
    s->setTickInterval(std::max(1, (s->maximum() - s->minimum()) / 10));
    double d = 0;
    rt::ui::detail::toDouble(c.value, &d);
    s->setValue(static_cast<int>(std::lround(d)));
    s->setEnabled(!c.dimmed && hot);
}

}  // namespace rt::qt::internal
