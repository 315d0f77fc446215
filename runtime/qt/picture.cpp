// Pictures and decorations.

#include <QLabel>
#include <QPixmap>

#include "runtime/qt/controls.h"

namespace rt::qt::internal {

namespace {

class Picture : public QLabel {
public:
    using QLabel::QLabel;
};
}  // namespace

QWidget* buildPicture(PanelWidget* pw, const Control&) {
    auto* l = new Picture(pw);
    l->setAlignment(Qt::AlignCenter);
    // updatePicture scales the pixmap itself; QLabel's own scaling would stretch it and lose the
    // aspect ratio.
    l->setScaledContents(false);
    return l;
}

void updatePicture(PanelWidget*, const Control& c, QWidget* w) {
    auto* l = static_cast<QLabel*>(w);
    // A picture holds the name of its image file as its value, when it has one.
    const std::string* sv = std::get_if<std::string>(&c.value);
    // The first listed image wins over the value; a value that is not a string gives no file.
    std::string file = !c.images.empty() ? c.images.front() : sv ? rt::resourcePath(*sv) : "";
    QPixmap px;
    if (!file.empty()) px.load(QString::fromStdString(file));
    // Fitted to the label's size at this call: a 200x100 image in a 50x50 label becomes 50x25. If
    // loading fails, setText also drops the earlier pixmap.
    if (!px.isNull()) l->setPixmap(px.scaled(l->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else l->setText(qs(c.label));
}

QWidget* buildDecoration(PanelWidget* pw, const Control&) {
    auto* f = new QLabel(pw);
    f->setFrameStyle(QFrame::Box | QFrame::Sunken);
    f->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return f;
}

void updateDecoration(PanelWidget*, const Control& c, QWidget* w) {
    auto* l = static_cast<QLabel*>(w);
    l->setText(qs(c.label));
    // Goes beneath its sibling widgets, so the controls it frames stay visible and clickable.
    l->lower();
}

}  // namespace rt::qt::internal
