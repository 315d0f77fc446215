#pragma once
// Shared by the control kinds' source files; not for use outside runtime/qt.
//
// Each kind has its own file with its widget, a build function that makes
// the widget and an update function that copies the model into it (signals
// blocked: a change made by code never comes back as input). controls.cpp
// chooses them by kind and keeps what all kinds share (geometry, visibility,
// dimming, the label outside the body).

#include <QColor>

#include "runtime/qt/internal.h"

namespace rt::qt::internal {

using rt::ui::Input;

// Input for the model, from a user action.
void post(Input::Type type, int panel, int ctrl);
void postValue(Input::Type type, int panel, int ctrl, Value v);
void postIndex(Input::Type type, int panel, int ctrl, int index);
void postKey(int panel, int ctrl, int key);

inline const Control* modelCtrl(int panel, int ctrl) { return rt::ui::control(panel, ctrl); }

// The bar behind a selected row of a list or tree box without the focus.
inline const QColor kUnfocusedSelection{200, 200, 200};

// The control's text colour (ATTR_VALUE_TEXT_COLOR before ATTR_TEXT_COLOR),
// with background its ATTR_TEXT_BGCOLOR, and its font.
void applyTextColours(QWidget* w, const Control& c, bool background);

// The plot area of a graph drawn into area (graph.cpp): its left margin
// follows the widest y label.
QRectF graphPlotArea(const QRect& area, const Control& c);

// One pair per kind: the widget (a child of the panel's) and its update.
QWidget* buildNumeric(PanelWidget* pw, const Control& c);      // numeric.cpp
void updateNumeric(PanelWidget* pw, const Control& c, QWidget* w);
QWidget* buildSlider(PanelWidget* pw, const Control& c);
void updateSlider(PanelWidget* pw, const Control& c, QWidget* w);
QWidget* buildString(PanelWidget* pw, const Control& c);       // string.cpp
void updateString(PanelWidget* pw, const Control& c, QWidget* w);
QWidget* buildTextBox(PanelWidget* pw, const Control& c);
void updateTextBox(PanelWidget* pw, const Control& c, QWidget* w);
QWidget* buildTextMsg(PanelWidget* pw, const Control& c);
void updateTextMsg(PanelWidget* pw, const Control& c, QWidget* w);
QWidget* buildRing(PanelWidget* pw, const Control& c);         // ring.cpp
void updateRing(PanelWidget* pw, const Control& c, QWidget* w);
QWidget* buildListBox(PanelWidget* pw, const Control& c);      // list.cpp
void updateListBox(PanelWidget* pw, const Control& c, QWidget* w);
QWidget* buildTree(PanelWidget* pw, const Control& c);         // tree.cpp
void updateTree(PanelWidget* pw, const Control& c, QWidget* w);
QWidget* buildTable(PanelWidget* pw, const Control& c);        // table.cpp
void updateTable(PanelWidget* pw, const Control& c, QWidget* w);
QWidget* buildGraph(PanelWidget* pw, const Control& c);        // graph.cpp
void updateGraph(PanelWidget* pw, const Control& c, QWidget* w);
QWidget* buildCheckBox(PanelWidget* pw, const Control& c);     // buttons.cpp (binary switches too)
QWidget* buildRadioButton(PanelWidget* pw, const Control& c);
void updateSwitch(PanelWidget* pw, const Control& c, QWidget* w);
QWidget* buildCommandButton(PanelWidget* pw, const Control& c);
void updateCommandButton(PanelWidget* pw, const Control& c, QWidget* w);
QWidget* buildLed(PanelWidget* pw, const Control& c);
void updateLed(PanelWidget* pw, const Control& c, QWidget* w);
QWidget* buildPicture(PanelWidget* pw, const Control& c);      // picture.cpp
void updatePicture(PanelWidget* pw, const Control& c, QWidget* w);
QWidget* buildDecoration(PanelWidget* pw, const Control& c);
void updateDecoration(PanelWidget* pw, const Control& c, QWidget* w);

}  // namespace rt::qt::internal
