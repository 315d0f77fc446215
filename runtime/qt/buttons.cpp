// Binary switches, check boxes, radio buttons, command buttons and LEDs.

#include <QCheckBox>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>

#include "runtime/qt/controls.h"

namespace rt::qt::internal {

namespace {

class Led : public QWidget {
public:
    Led(int panel, int ctrl, QWidget* parent) : QWidget(parent), panel_(panel), ctrl_(ctrl) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c) return;
        int on = 0;
        rt::ui::detail::toInt(c->value, &on);
        QPainter g(this);
        g.setRenderHint(QPainter::Antialiasing);
        int d = std::max(4, std::min(width(), height()) - 2);
        QRectF r((width() - d) / 2.0, (height() - d) / 2.0, d, d);
        const QColor onColour(0, 200, 0);
        QColor offColour = onColour.darker(300);
        QRadialGradient grad(r.center() - QPointF(d / 5.0, d / 5.0), d / 1.5);
        QColor base = on ? onColour : offColour;
        if (c->dimmed) base = QColor(Qt::gray);
        grad.setColorAt(0, base.lighter(on ? 170 : 130));
        grad.setColorAt(1, base);
        g.setBrush(grad);
        g.setPen(QPen(QColor(60, 60, 60), 1));
        g.drawEllipse(r);
    }

private:
    int panel_, ctrl_;
};
}  // namespace

QWidget* buildCheckBox(PanelWidget* pw, const Control& c) {
    const int ph = pw->handle(), id = c.id;
    auto* b = new QCheckBox(pw);
    QObject::connect(b, &QCheckBox::clicked, b, [ph, id](bool on) { postValue(Input::Commit, ph, id, on ? 1 : 0); });
    return b;
}

QWidget* buildRadioButton(PanelWidget* pw, const Control& c) {
    const int ph = pw->handle(), id = c.id;
    auto* b = new QRadioButton(pw);
    b->setAutoExclusive(false);   // the program keeps its pairs exclusive
    QObject::connect(b, &QRadioButton::clicked, b, [ph, id](bool on) { postValue(Input::Commit, ph, id, on ? 1 : 0); });
    return b;
}

void updateSwitch(PanelWidget*, const Control& c, QWidget* w) {
    const bool hot = c.mode != VAL_INDICATOR;
    auto* b = static_cast<QAbstractButton*>(w);
    QSignalBlocker block(b);
    b->setText(qs(c.label));
    int on = 0;
    rt::ui::detail::toInt(c.value, &on);
    b->setChecked(on != 0);
    b->setEnabled(!c.dimmed && hot);
    applyTextColours(b, c, false);
    if (c.attrs.count(ATTR_CHECK_COLOR)) {
        // The box in its colour (the profile window's channel boxes show their curve colour).
        QPalette pal = b->palette();
        pal.setColor(QPalette::Base, colour(intAttr(c, ATTR_CHECK_COLOR, VAL_WHITE)));
        b->setPalette(pal);
    }
}

namespace {
// Enter operates the button that has the keyboard, as the space bar does.
class CommandButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
            click();
            return;
        }
        QPushButton::keyPressEvent(e);
    }
};
}  // namespace

QWidget* buildCommandButton(PanelWidget* pw, const Control& c) {
    const int ph = pw->handle(), id = c.id;
    auto* b = new CommandButton(pw);
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, b, [ph, id] { post(Input::Commit, ph, id); });
    return b;
}

void showDefaultButton(PanelWidget* pw) {
    const int enter = rt::ui::keyButton(pw->handle(), VAL_ENTER_VKEY);
    for (auto& [id, v] : pw->ctrls)
        if (v.kind == Kind::CommandButton && v.body) static_cast<QPushButton*>(v.body.data())->setDefault(id == enter);
}

namespace {
// The picture of a picture button, read from its file once: a button is
// updated at every change of it (dimmed, label), the toolbar's often, and
// the same icon keeps the dimmed form the style made of it. A file that
// cannot be read gives the null icon (the button then shows its label).
QIcon buttonPicture(const std::string& file) {
    static QHash<QString, QIcon> loaded;
    const QString path = QString::fromStdString(file);
    auto it = loaded.find(path);
    if (it == loaded.end()) {
        QPixmap px;
        px.load(path);
        it = loaded.insert(path, px.isNull() ? QIcon() : QIcon(px));
    }
    return *it;
}
}  // namespace

void updateCommandButton(PanelWidget* pw, const Control& c, QWidget* w) {
    auto* b = static_cast<QPushButton*>(w);
    const QIcon picture = c.images.empty() ? QIcon() : buttonPicture(c.images.front());
    if (!picture.isNull()) {
        // A picture button (the toolbar's): the picture, the label as its tip.
        if (b->icon().cacheKey() != picture.cacheKey()) b->setIcon(picture);
        b->setIconSize(QSize(std::max(8, c.width - 6), std::max(8, c.height - 6)));
        b->setText(QString());
        b->setToolTip(qs(c.label));
    } else {
        b->setIcon(QIcon());
        b->setText(qs(c.label).replace("&", "&&").replace("__", "&"));
    }
    b->setDefault(rt::ui::keyButton(pw->handle(), VAL_ENTER_VKEY) == c.id);
    applyTextColours(b, c, false);
}

QWidget* buildLed(PanelWidget* pw, const Control& c) {
    return new Led(pw->handle(), c.id, pw);
}

void updateLed(PanelWidget*, const Control&, QWidget* w) {
    w->update();
}

}  // namespace rt::qt::internal
