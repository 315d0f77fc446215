#pragma once
// The tables of the measurements window: which element of Measurands goes to
// which value control with which scaling, and which labels, units and values
// each wiring shows. A column is a connection index 1..5:
//   1, 2, 3  network types 0, 1, 2 (single-phase or balanced)
//   4        network types 3 and 19 (three-wire unbalanced)
//   5        network types 4 and 20 (four-wire unbalanced)

#include "measure/Scaling.h"

namespace kolv {

inline constexpr int NumConnections = 5;

// One element of Measurands: its value control, the connection indexes that
// show it ('1' at position k - 1 for index k) and its ScaleGroup.
struct MeasValueRow {
    int control;
    char shown[NumConnections + 1];
    int group;
};
inline constexpr int MeasValueRows = 36;
extern const MeasValueRow msd[MeasValueRows];

// One label, unit text or value control and the connection indexes that
// show it. Rows from ObjExtendedFirst on belong to the extended model only.
struct MeasObjRow {
    int control;
    char shown[NumConnections + 1];
};
inline constexpr int MeasObjRows = 69;
inline constexpr int ObjExtendedFirst = 63;
extern const MeasObjRow obj[MeasObjRows];

// Number of Measurands each model delivers.
inline constexpr int MeasCountBasic = 33;
inline constexpr int MeasCountExtended = 36;

// Connection index of a network type: 19 -> 4, 20 -> 5, 0..4 -> type + 1.
// Any other code (a hand-edited file, an unknown device) has no column of its
// own and takes column 1, like the wiring class Netzart gives it.
int AnschlIx(int networkType);

// Whether a table row's flags ("11100": '1' at position k - 1 for index k)
// show it for the connection index; false for an index outside 1..5.
bool ShownFor(const char (&shown)[NumConnections + 1], int anschlIx);

// Whether row i of msd is shown for the connection index.
bool MsdShown(int i, int anschlIx);
// Whether row r of obj has its flag set for the connection index.
bool ObjFlag(int r, int anschlIx);
// Whether row r of obj is visible: its flag is set and the row is no
// extended-model row on the basic model, nor a line that only frames one.
bool ObjVisible(int r, int anschlIx, int devType);

// The unit text a row of obj carries, if any.
enum class ObjUnit { None, Voltage, Current };
ObjUnit ObjUnitOf(int r);

// ---- applying the tables to a window (the measurements and min/max windows)

// Control text "quantity" followed by unit (a power caption: "P " + "kW").
void SetUnitCaption(int panel, int control, const char* quantity, const char* unit);

// An empty text in the value control of every row of rows[0..n) shown for
// anschlIx.
void ClearValueRows(int panel, const MeasValueRow* rows, int n, int anschlIx);

// Each row r of a visibility table rows[0..n): its control made visible when
// visible(r, anschlIx, devType), else invisible; when its flag for anschlIx
// is set (whatever the model), a voltage or current unit row (unitOf) gets
// Einh[0] or Einh[1] as its text.
void ShowObjRows(int panel, const MeasObjRow* rows, int n, int anschlIx, int devType,
                 bool (*visible)(int r, int anschlIx, int devType), ObjUnit (*unitOf)(int r));

// A refresh of a value table: ShowReading(status, i, values[i], group of row
// i, ...) for each row i < count of rows shown for anschlIx.
void ShowValueRows(int panel, const MeasValueRow* rows, int count, const float* values, int anschlIx,
                   int numbering, int status);

}  // namespace kolv
