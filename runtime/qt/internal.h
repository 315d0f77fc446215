#pragma once
// Shared by the view's source files; not for use outside runtime/qt.

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <vector>
#include <string>

#include "runtime/files/files.h"
#include "runtime/ui/model.h"
#include "runtime/ui/resources.h"
#include "runtime/ui/userint.h"

class QAction;
class QLabel;
class QMenuBar;

namespace rt::qt::internal {

using rt::ui::Control;
using rt::ui::Kind;
using rt::ui::Panel;
using rt::ui::Value;

// Windows-1252 text of the model <-> the view's UTF-8.
inline QString qs(const std::string& s) { return QString::fromStdString(rt::cp1252ToUtf8(s)); }
inline std::string cs(const QString& s) { return rt::utf8ToCp1252(s.toStdString()); }

// 0xRRGGBB.
inline QColor colour(int rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// An attribute kept by number, or def.
int intAttr(const std::map<int, Value>& attrs, int attr, int def);
std::string textAttr(const std::map<int, Value>& attrs, int attr);
inline int intAttr(const Control& c, int attr, int def) { return intAttr(c.attrs, attr, def); }

// The font of a control's text: size 686 (in pixels, as the resource gives
// it), bold 687, face 682.
QFont textFont(const std::map<int, Value>& attrs, const QFont& base);

// One control's widgets: the body at the resource's geometry and, for kinds
// that carry one outside the body, its label.
struct CtrlView {
    Kind kind = Kind::Decoration;
    QPointer<QWidget> body;
    QPointer<QLabel> label;
};

// A panel: a window (top level or popup) or a frame inside its parent.
class PanelWidget : public QWidget {
public:
    explicit PanelWidget(int handle);
    int handle() const { return handle_; }
    std::map<int, CtrlView> ctrls;
    QPointer<QMenuBar> menu;
    int menuHandle = 0;                           // the model's menu bar it shows
    std::vector<QPointer<QAction>> menuActions;   // one per model item, in order
    bool asWindow = false;     // shown as its own window
    bool applying = false;     // geometry being set from the model
    bool modal = false;
    int appliedZoom = 0;       // the panel's zoom the window was last given

protected:
    void closeEvent(QCloseEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void changeEvent(QEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    int handle_;
};

// Controls (controls.cpp).
CtrlView buildControl(PanelWidget* pw, const Control& c);
void updateControl(PanelWidget* pw, const Control& c, CtrlView& v);
void destroyControl(CtrlView& v);
// Draws the button that Enter operates on the panel as its default button.
void showDefaultButton(PanelWidget* pw);
// Tells a list box's widget where the model's rows changed (list.cpp).
void listRowsChanged(QWidget* w, rt::ui::View::Rows what, int first, int count);
// Tells a table's widget where the model's rows changed, or which cell
// (column 0: the row's heading) changed (table.cpp).
void tableRowsChanged(QWidget* w, rt::ui::View::Rows what, int first, int count);
void tableCellChanged(QWidget* w, int row, int col);
// Key codes of the model (character or VAL_*_VKEY) from a Qt key event; 0 when none.
int modelKey(const class QKeyEvent* e);

// Graph drawing (graph.cpp), shared by the widget and printing.
void paintGraph(class QPainter& p, const QRect& area, const Control& c);

// The print (print.cpp).
int printPanelWidget(QWidget* w, const rt::ui::PrintRequest& req);

// The view object (view.cpp).
PanelWidget* panelWidgetOf(int panel);
rt::ui::View* qtView();

}  // namespace rt::qt::internal
