#pragma once
// The widget of a list box: one row per model item, a check mark before its
// label, drawn straight from the model's items (no copy of the texts).
//
// Every row is as high as the others, so what a change costs never depends on
// how many rows the list has: a row's place is its number times the row
// height, and a paint draws only the rows inside the region it covers. The
// model tells the widget where rows were inserted, removed or changed; when
// the view next shows the control, the widget repaints only those of them
// that are on the screen. Lines appended below the last row shown move only
// the scroll bar. The current row is the model's index: drawn selected, and
// scrolled into view whenever it moves.
//
// Clicking a row and the keys Up, Down, Page Up, Page Down, Home and End
// choose a row: the model gets a value-changed input with its index (the row
// shown selected follows when the model has taken it). Typing characters
// chooses the next line that starts with them, as in any list. Left and
// Right scroll across; every other key (Enter, Escape, shortcuts) goes on to
// the panel.

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QStyleOptionViewItem>
#include <QString>

#include <climits>
#include <utility>

#include "runtime/ui/model.h"

namespace rt::qt {

class ListBox : public QAbstractScrollArea {
public:
    ListBox(int panel, int ctrl, QWidget* parent);

    // What the widget shows (for the view's tests): its rows as last told
    // the model's count, the first row at the top, the row shown selected
    // (-1: none), the height of a row, where a row lies in the viewport, which
    // row lies at a point of the viewport (-1: none) and a row's text.
    int rows() const { return rows_; }
    int topRow() const;
    int shownRow() const { return shown_; }
    int rowHeight() const { return rowHeight_; }
    QRect rowRect(int row) const;
    int rowAt(QPoint viewportPoint) const;
    QString rowText(int row) const;

    // The view's side: where the model's rows changed, and the model's state
    // to show (called with the control when the view paints what changed).
    void rowsChanged(rt::ui::View::Rows what, int first, int count);
    void sync(const rt::ui::Control& c, const QFont& panelFont);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    const rt::ui::Control* control() const;
    QStyleOptionViewItem rowOption() const;
    int fullRows() const;          // rows that fit whole in the viewport (at least 1)
    int contentWidth() const;      // a row as wide as the widest line needs
    void layoutRows();             // row height and the parts of a row from the font
    void setRanges();              // the scroll bars from the rows and the widest line
    void repaintRows(int first, int last);   // those of the rows that are on the screen
    void scrollTo(int row);        // the row in view, the least scrolling that does it
    void choose(int row);          // the user's choice, for the model
    int findTyped(const QString& typed, int from);   // the line typed characters lead to (-1: none)

    int panel_, ctrl_;
    int rows_ = 0;                 // the model's rows as last shown
    int shown_ = -1;               // the row drawn selected (the model's index as last shown)
    int rowHeight_ = 16;
    bool fixedLines_ = false;      // sized in lines: rows as high as the model counts them
    int points_ = 0;               // text size the row height was taken for
    QRect checkRect_;              // the check mark in a row at the origin
    int textLeft_ = 0;             // where a row's text starts
    int textMargin_ = 0;           // the style's space around a text
    void noteLengths(int first, int count);   // of new or changed rows, for the widest line

    // The model's control as the last sync was given it: it lives as long as
    // this widget (the view deletes the widget when the control goes), so
    // the rows told of are read while they are fresh in the cache.
    const rt::ui::Control* model_ = nullptr;
    // Rows whose pixels changed since the last sync (an insert or removal
    // moves every row after it).
    int dirtyFrom_ = INT_MAX, dirtyTo_ = -1;
    bool rescan_ = false;          // rows went: the widest line is looked for again
    bool measure_ = false;         // the widest line is another one, or the font changed
    int widestRow_ = -1;
    bool reset_ = false;           // the rows were replaced: back to the top
    std::size_t widestChars_ = 0;  // the longest label (a fixed-pitch font: the widest)
    int widestPx_ = 0;
    int told_ = 0;                 // the model's rows by what the widget was told
    int pressed_ = -1;             // the row a mouse button went down on
    int chosen_ = -1;              // the row the user chose last
    int chosenFrom_ = -1;          // the model's index when it was chosen
    QString typed_;                // the characters typed in a row, looked for
    QElapsedTimer typedAt_;        // since the last of them
};

}  // namespace rt::qt
