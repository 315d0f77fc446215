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

// Draws the panel on the page, scaled to fit it (scaling 1) or at screen size.
bool drawPanel(QPaintDevice& dev, const QPageLayout& layout, int resolution, QWidget* w, int scaling) {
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
    const QPageLayout::Orientation orient = w->width() > w->height() ? QPageLayout::Landscape : QPageLayout::Portrait;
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
