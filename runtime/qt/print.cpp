// Printing a panel: the print dialog and QPrinter, the panel widget rendered
// onto the page. KOLVDESK_PRINT_TO=/path/file.pdf prints to that PDF file
// without a dialog (tests, CI, printing to a file).

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "runtime/qt/internal.h"
#include "runtime/qt/view.h"

namespace rt::qt::internal {

namespace {

// A panel inside another one is printed whole: while it prints it grows to
// hold every control it shows (a table printed with more visible rows than
// fit the panel on the screen), and gets its size back afterwards. A window
// keeps its size (the window manager would see it change).
class WholePanel {
public:
    // The size the panel is printed at.
    static QSize printedSize(const QWidget* w) {
        if (w->isWindow() && w->isVisible()) return w->size();
        QRect all(QPoint(0, 0), w->size());
        auto* pw = dynamic_cast<const PanelWidget*>(w);
        if (!pw) return all.size();
        // The controls themselves (a label box may reach past the panel
        // with nothing in it) and the child panels.
        for (const auto& [id, v] : pw->ctrls)
            if (v.body && v.body->isVisibleTo(w)) all |= v.body->geometry();
        for (const QWidget* ch : w->findChildren<PanelWidget*>(Qt::FindDirectChildrenOnly))
            if (ch->isVisibleTo(w)) all |= ch->geometry();
        return QSize(all.right() + 1, all.bottom() + 1);
    }
    explicit WholePanel(QWidget* w) : w_(w), size_(w->size()) {
        QSize want = printedSize(w);
        if (want == size_) return;
        pw_ = dynamic_cast<PanelWidget*>(w);
        if (pw_) pw_->applying = true;
        w_->resize(want);
        grown_ = true;
    }
    ~WholePanel() {
        if (!grown_) return;
        w_->resize(size_);
        if (pw_) pw_->applying = false;
    }
    WholePanel(const WholePanel&) = delete;
    WholePanel& operator=(const WholePanel&) = delete;

private:
    QWidget* w_;
    PanelWidget* pw_ = nullptr;
    QSize size_;
    bool grown_ = false;
};

// Draws the panel on the page, scaled to fit it (scaling 1) or at screen size.
bool drawPanel(QPaintDevice& dev, const QPageLayout& layout, int resolution, QWidget* w, int scaling) {
    WholePanel whole(w);
    QPainter g;
    if (!g.begin(&dev)) return false;
    QRectF page = layout.paintRectPixels(resolution);
    double s = std::min(page.width() / std::max(1, w->width()), page.height() / std::max(1, w->height()));
    if (!scaling) s = std::min(s, resolution / 96.0);
    g.scale(s, s);
    w->render(&g, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return g.end();
}

}  // namespace

int printPanelWidget(QWidget* w, const rt::ui::PrintRequest& req) {
    const QSize size = WholePanel::printedSize(w);
    const QPageLayout::Orientation orient = size.width() > size.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    std::string file;
    if (const char* to = std::getenv("KOLVDESK_PRINT_TO"); to && *to) file = to;
    else if (!req.fileName.empty()) file = rt::resourcePath(req.fileName);
    if (!file.empty()) {
        // A PDF writer keeps the texts as text (a QPrinter would paint the
        // widget as one large bitmap).
        QPdfWriter pdf(QString::fromLocal8Bit(file.c_str()));
        pdf.setTitle(qs(req.title));
        pdf.setCreator("Kolvdesk");
        pdf.setResolution(300);
        pdf.setPageOrientation(orient);
        if (!drawPanel(pdf, pdf.pageLayout(), pdf.resolution(), w, req.scaling)) {
            std::fprintf(stderr, "kolvdesk: cannot print to \"%s\"\n", file.c_str());
            return UIE_FILE;
        }
        return 0;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(qs(req.title));
    printer.setPageOrientation(orient);
    if (req.confirmDialog) {
        QPrintDialog dlg(&printer, w->window());
        dlg.setWindowTitle(qs(req.title));
        if (dlg.exec() != QDialog::Accepted) return kPrintCancelled;
    }
    if (!drawPanel(printer, printer.pageLayout(), printer.resolution(), w, req.scaling)) {
        std::fprintf(stderr, "kolvdesk: the printer could not be opened\n");
        return UIE_FILE;
    }
    return 0;
}

}  // namespace rt::qt::internal
