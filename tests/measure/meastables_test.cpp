// The measurements window's tables: connection index, which values and
// labels each wiring and model shows.

#include <gtest/gtest.h>

#include <set>

#include "measure/MeasTables.h"

using namespace kolv;

namespace {

TEST(AnschlIx, NetworkTypesAndUnknownCodes) {
    const std::pair<int, int> cases[] = {
        {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {19, 4}, {20, 5},
        // No column of their own: bounded to the single-phase column.
        {5, 1}, {18, 1}, {21, 1}, {31, 1}, {-1, 1}, {255, 1},
    };
    for (const auto& [type, ix] : cases) EXPECT_EQ(AnschlIx(type), ix) << type;
}

TEST(MeasTables, LookupsOutsideTheTablesShowNothing) {
    EXPECT_FALSE(MsdShown(-1, 5));
    EXPECT_FALSE(MsdShown(36, 5));
    EXPECT_FALSE(MsdShown(19, 0));
    EXPECT_FALSE(MsdShown(19, 6));
    EXPECT_FALSE(ObjVisible(69, 5, 1));
    EXPECT_FALSE(ObjVisible(0, 0, 1));
}

// A value control's own visibility row is set exactly where some value of
// Measurands is shown in it.
TEST(MeasTables, ValueControlRowsAgreeWithTheValueTable) {
    for (int r = 38; r < MeasObjRows; ++r) {
        const int control = obj[r].control;
        bool isValue = false;
        for (int ix = 1; ix <= NumConnections; ++ix) {
            bool anyShown = false;
            for (int i = 0; i < MeasValueRows; ++i)
                if (msd[i].control == control) {
                    isValue = true;
                    anyShown = anyShown || MsdShown(i, ix);
                }
            if (isValue) {
                EXPECT_EQ(ObjFlag(r, ix), anyShown) << "row " << r << " column " << ix;
            }
        }
        // Rows 63..68 mix values and unit texts; every other row from 38 on
        // is a value control.
        if (r < ObjExtendedFirst) {
            EXPECT_TRUE(isValue) << r;
        }
    }
}

struct Shown {
    int networkType;
    std::set<int> values;  // indexes of Measurands shown
};

TEST(MeasTables, ValuesShownPerWiring) {
    const std::set<int> totals = {19, 23, 27, 28, 32};  // P, Q, S, F, PF
    std::set<int> balanced = {0, 7, 11};
    balanced.insert(totals.begin(), totals.end());
    std::set<int> threeWire = {4, 5, 6, 8, 9, 10, 12, 13, 14, 33, 34};
    threeWire.insert(totals.begin(), totals.end());
    std::set<int> fourWire;
    for (int i = 0; i < MeasValueRows; ++i)
        if (i != 0 && i != 7 && i != 11) fourWire.insert(i);

    const Shown cases[] = {
        {0, balanced}, {1, balanced}, {2, balanced}, {3, threeWire},
        {19, threeWire}, {4, fourWire}, {20, fourWire},
    };
    for (const Shown& c : cases) {
        std::set<int> got;
        for (int i = 0; i < MeasValueRows; ++i)
            if (MsdShown(i, AnschlIx(c.networkType))) got.insert(i);
        EXPECT_EQ(got, c.values) << "network type " << c.networkType;
    }
}

TEST(MeasTables, ExtendedRowsStayHiddenOnTheBasicModel) {
    for (int ix = 1; ix <= NumConnections; ++ix)
        for (int r = 0; r < MeasObjRows; ++r) {
            EXPECT_EQ(ObjVisible(r, ix, 1), ObjFlag(r, ix));
            if (ObjVisible(r, ix, 0)) EXPECT_TRUE(ObjFlag(r, ix) && r < ObjExtendedFirst) << "row " << r;
        }
    // Umean (51), UNE (50) and Imean (18) are values of the extended model.
    for (int r = ObjExtendedFirst; r < MeasObjRows; ++r) EXPECT_FALSE(ObjVisible(r, 5, 0));
    EXPECT_TRUE(ObjVisible(63, 4, 1));   // Umean on three wires
    EXPECT_FALSE(ObjVisible(64, 4, 1));  // UNE needs the neutral
}

TEST(MeasTables, UnitRows) {
    int voltage = 0, current = 0;
    for (int r = 0; r < MeasObjRows; ++r) {
        if (ObjUnitOf(r) == ObjUnit::Voltage) ++voltage;
        if (ObjUnitOf(r) == ObjUnit::Current) ++current;
    }
    EXPECT_EQ(voltage, 8);
    EXPECT_EQ(current, 5);
    EXPECT_EQ(ObjUnitOf(28), ObjUnit::Voltage);
    EXPECT_EQ(ObjUnitOf(65), ObjUnit::Voltage);
    EXPECT_EQ(ObjUnitOf(37), ObjUnit::Current);
    EXPECT_EQ(ObjUnitOf(68), ObjUnit::Current);
    EXPECT_EQ(ObjUnitOf(27), ObjUnit::None);
    EXPECT_EQ(ObjUnitOf(38), ObjUnit::None);
}

}  // namespace
