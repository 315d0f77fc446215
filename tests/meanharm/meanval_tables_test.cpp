// The mean-value tables and the texts the mean-value window, the main panel
// and the device logger take from ring 6 of the background panel.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/PanelIds.h"
#include "measure/MeanVal.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"

using namespace kolv;

namespace {

// A name only where the wiring offers the code: a named code that pmgr lacks
// would be shown for a quantity the device never measures.
TEST(MeanTables, NamesOnlyForCodesTheWiringOffers) {
    for (int w = 0; w < 3; ++w)
        for (int m = 0; m < MeanNameRows; ++m)
            if (mt1[m].name[w][0] != '\0') EXPECT_TRUE(pmgr[w][m]) << "class " << w << " code " << m;
    // Every available code below the per-phase powers has a group the window can scale with.
    for (int w = 0; w < 3; ++w)
        for (int m = 0; m < MeanPhasePowerRow; ++m)
            if (pmgr[w][m]) EXPECT_TRUE(mt1[m].group >= 0 && mt1[m].group <= 7) << m;
    EXPECT_EQ(mt1[MeanPhasePowerRow].group, 2);
    EXPECT_STREQ(mt1[32].name[2], "Imean ");  // the device's own spelling, trailing blank kept
}

class MeanRingTexts : public ::testing::TestWithParam<const char*> {
protected:
    rt::test::Driver ui;
};

// Items 0..11 are read by index, the per-phase names by value; the phase
// digit goes into the second character of those.
TEST_P(MeanRingTexts, HeadersQuantitiesAndPhaseNames) {
    int bkgnd = 0;
    ASSERT_GE(LoadLocalizedPanel(0, "MainPan.uir", PnlBackground, GetParam(), &bkgnd), 0);
    char label[64];
    for (int i = 0; i < 12; ++i) {
        ASSERT_GE(GetLabelFromIndex(bkgnd, 6, i, label), 0) << i;
        EXPECT_GT(std::strlen(label), 0u) << i;
        int value = -1;
        GetValueFromIndex(bkgnd, 6, i, &value);
        EXPECT_EQ(value, i);
    }
    for (int v : {50, 54, 58, 59, 62, 63}) {
        int index = -1;
        ASSERT_GE(GetIndexFromValue(bkgnd, 6, &index, v), 0) << v;
        ASSERT_GE(GetLabelFromIndex(bkgnd, 6, index, label), 0);
        ASSERT_GE(std::strlen(label), 2u) << v;
        EXPECT_EQ(label[1], '1') << v << " " << label;
    }
    DiscardPanel(bkgnd);
}

INSTANTIATE_TEST_SUITE_P(Languages, MeanRingTexts,
                         ::testing::Values("lang/kolvdeu.lwl", "lang/kolveng.lwl", "lang/kolvned.lwl",
                                           "lang/kolvfra.lwl"));

}  // namespace
