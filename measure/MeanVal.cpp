// Tables of the mean values (see MeanVal.h).

#include "measure/MeanVal.h"

#include <initializer_list>

namespace kolv {

namespace {
struct MeanAvail {
    uint8_t t[3][65] = {};
    constexpr MeanAvail() {
        for (int m : {0, 6, 25, 29, 40, 43}) t[0][m] = 1;
        for (int m : {3, 4, 5, 6, 7, 8, 25, 29, 31, 32, 40, 41, 42, 43, 44, 45}) t[1][m] = 1;
        for (int m = 0; m <= 8; ++m) t[2][m] = 1;
        for (int m : {12, 21, 22, 23, 25, 26, 27, 28, 29, 31, 32, 33, 39, 40, 41, 42, 43, 44, 45, 50, 51, 52, 54, 55,
                      56, 58, 59, 60, 62, 63, 64})
            t[2][m] = 1;
    }
};
constexpr MeanAvail meanAvail;
}  // namespace

const uint8_t (&pmgr)[3][65] = meanAvail.t;
unsigned short ResetMinMaxSave[3];

}  // namespace kolv
