// Numerics (a spin box that takes any number typed and clamps it when
// committed) and sliders.

#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

#include "runtime/qt/controls.h"

namespace rt::qt::internal {

namespace {

class NumericBox : public QDoubleSpinBox {
public:
    NumericBox(int panel, int ctrl, QWidget* parent) : QDoubleSpinBox(parent), panel_(panel), ctrl_(ctrl) {
        setLocale(QLocale::c());
        setKeyboardTracking(false);
        // Typed input outside the range becomes the nearest bound.
        setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
        setAccelerated(true);
        connect(this, &QAbstractSpinBox::editingFinished, this, [this] { commit(); });
    }
    void stepBy(int steps) override {
        QDoubleSpinBox::stepBy(steps);
        commit();
    }
    // The value as the user left it, clamped to the range.
    void commit() {
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c || isReadOnly()) return;
        interpretText();
        double v = std::clamp(value(), minimum(), maximum());
        double cur = 0;
        rt::ui::detail::toDouble(c->value, &cur);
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
    // Any number may be typed; it is clamped to the range when committed.
    QValidator::State validate(QString& text, int&) const override {
        QString t = text.trimmed();
        if (t.isEmpty() || t == "-" || t == "+" || t == "." || t == "-.") return QValidator::Intermediate;
        bool ok = false;
        t.toDouble(&ok);
        return ok ? QValidator::Acceptable : QValidator::Invalid;
    }
    double valueFromText(const QString& text) const override {
        bool ok = false;
        double v = text.trimmed().toDouble(&ok);
        return ok ? std::clamp(v, minimum(), maximum()) : value();
    }

private:
    int panel_, ctrl_;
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
    n->setRange(rangeMin(c), rangeMax(c));
    double d = 0;
    rt::ui::detail::toDouble(c.value, &d);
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
