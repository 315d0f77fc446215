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
// extended-model row on the basic model.
bool ObjVisible(int r, int anschlIx, int devType);

// The unit text a row of obj carries, if any.
enum class ObjUnit { None, Voltage, Current };
ObjUnit ObjUnitOf(int r);

}  // namespace kolv
