// Calendar time on the 1900 base, local time with daylight saving.
#include <gtest/gtest.h>

#include "runtime/clock.h"
#include "tests/runtime/test_util.h"

namespace {

std::tm localTm(int year, int month, int day, int hour, int minute, int second, int isdst = -1) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = isdst;
    return tm;
}

class BerlinTime : public ::testing::Test {
protected:
    testutil::ScopedEnv tz{"TZ", "Europe/Berlin"};
};

struct Moment {
    const char* what;
    int year, month, day, hour, minute, second;
    rt::time1900_t since1900;  // expected, from an independent calculation
    int isdst;
};

// Expected counts: Unix time of the Berlin wall-clock moment + 2208988800.
const Moment kMoments[] = {
    {"last second of winter time", 2026, 3, 29, 1, 59, 59, 3983734799LL, 0},
    {"summer time", 2026, 7, 1, 12, 0, 0, 3991888800LL, 1},
    {"last second of summer time", 2026, 10, 25, 2, 59, 59, 4001878799LL, 1},
    {"summer after 2038", 2040, 6, 15, 12, 0, 0, 4432356000LL, 1},
    {"winter after 2038", 2040, 12, 24, 18, 30, 0, 4448971800LL, 0},
};

TEST_F(BerlinTime, MktimeAndLocaltimeAgreeOnThe1900Base) {
    for (const Moment& m : kMoments) {
        SCOPED_TRACE(m.what);
        std::tm tm = localTm(m.year, m.month, m.day, m.hour, m.minute, m.second);
        EXPECT_EQ(rt::mktime(&tm), m.since1900);
        EXPECT_EQ(tm.tm_isdst, m.isdst);

        std::tm back{};
        ASSERT_TRUE(rt::localtime(m.since1900, back));
        EXPECT_EQ(back.tm_year + 1900, m.year);
        EXPECT_EQ(back.tm_mon + 1, m.month);
        EXPECT_EQ(back.tm_mday, m.day);
        EXPECT_EQ(back.tm_hour, m.hour);
        EXPECT_EQ(back.tm_min, m.minute);
        EXPECT_EQ(back.tm_sec, m.second);
        EXPECT_EQ(back.tm_isdst, m.isdst);
    }
}

TEST_F(BerlinTime, OneSecondAcrossEachChange) {
    // Spring: 01:59:59 winter time is followed by 03:00:00 summer time.
    const rt::time1900_t spring = 3983734799LL + 1;
    const std::tm* tm = rt::localtime(&spring);
    ASSERT_NE(tm, nullptr);
    EXPECT_EQ(tm->tm_hour, 3);
    EXPECT_EQ(tm->tm_min, 0);
    EXPECT_EQ(tm->tm_isdst, 1);
    // Autumn: 02:59:59 summer time is followed by 02:00:00 winter time.
    const rt::time1900_t autumn = 4001878799LL + 1;
    tm = rt::localtime(&autumn);
    ASSERT_NE(tm, nullptr);
    EXPECT_EQ(tm->tm_hour, 2);
    EXPECT_EQ(tm->tm_min, 0);
    EXPECT_EQ(tm->tm_isdst, 0);
}

TEST_F(BerlinTime, DaylightFlagResolvesTheRepeatedHourAndTheMissingOne) {
    // 02:30 on the autumn day exists twice: the flag picks one, an hour apart.
    std::tm summer = localTm(2026, 10, 25, 2, 30, 0, 1);
    std::tm winter = localTm(2026, 10, 25, 2, 30, 0, 0);
    EXPECT_EQ(rt::mktime(&winter) - rt::mktime(&summer), 3600);

    // 02:30 on the spring day does not exist; asking the library moves it
    // on to summer time and reports that in the record.
    std::tm gap = localTm(2026, 3, 29, 2, 30, 0);
    const rt::time1900_t t = rt::mktime(&gap);
    EXPECT_EQ(t, 3983736600LL);  // 03:30 summer time
    EXPECT_EQ(gap.tm_hour, 3);
    EXPECT_EQ(gap.tm_isdst, 1);
}

TEST_F(BerlinTime, MktimeNormalisesFieldsLikeTheCLibrary) {
    // The logger steps back by whole intervals: a negative minute rolls the
    // hour and the day over.
    std::tm tm = localTm(2027, 1, 1, 0, -15, 0);
    const rt::time1900_t t = rt::mktime(&tm);
    EXPECT_EQ(tm.tm_year + 1900, 2026);
    EXPECT_EQ(tm.tm_mon, 11);
    EXPECT_EQ(tm.tm_mday, 31);
    EXPECT_EQ(tm.tm_hour, 23);
    EXPECT_EQ(tm.tm_min, 45);
    EXPECT_EQ(tm.tm_wday, 4);  // a Thursday
    std::tm midnight = localTm(2027, 1, 1, 0, 0, 0);
    EXPECT_EQ(rt::mktime(&midnight) - t, 900);
}

// A zone named between two calls is the one used, also when nothing else
// told the C library of the change.
TEST(Time1900, LocalTimeFollowsTheZoneTZNamesAtEachCall) {
    testutil::ScopedEnv keep("TZ", "UTC");
    const rt::time1900_t noon = 3991888800LL + 2 * 3600;   // 2026-07-01 12:00 UTC
    struct Step {
        const char* tz;   // nullptr: TZ unset
        int hour;         // -1: as the C library gives it for the system's zone
    };
    const Step steps[] = {{"UTC", 12}, {"Asia/Tokyo", 21}, {"America/New_York", 8}, {nullptr, -1}, {"UTC", 12}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.tz ? s.tz : "unset");
        if (s.tz) setenv("TZ", s.tz, 1);
        else unsetenv("TZ");
        std::tm tm{};
        ASSERT_TRUE(rt::localtime(noon, tm));
        int want = s.hour;
        if (want < 0) {
            tzset();
            const std::time_t unix = static_cast<std::time_t>(noon - rt::kUnixTo1900);
            std::tm sys{};
            localtime_r(&unix, &sys);
            want = sys.tm_hour;
        }
        EXPECT_EQ(tm.tm_hour, want);
        std::tm again = localTm(2026, 7, 1, tm.tm_hour, 0, 0);
        EXPECT_EQ(rt::mktime(&again), noon);
    }
}

TEST(Time1900, EpochsAreTheRunTimesBase) {
    testutil::ScopedEnv tz("TZ", "UTC");
    std::tm tm = localTm(1900, 1, 1, 0, 0, 0);
    EXPECT_EQ(rt::mktime(&tm), 0);
    tm = localTm(1970, 1, 1, 0, 0, 0);
    EXPECT_EQ(rt::mktime(&tm), rt::kUnixTo1900);
    // A moment before 1970 is positive on this base.
    tm = localTm(1969, 12, 31, 23, 59, 59);
    EXPECT_EQ(rt::mktime(&tm), rt::kUnixTo1900 - 1);
}

TEST_F(BerlinTime, NowAndTheSystemDateComeFromTheClock) {
    // 2026-10-25 00:30:00 UTC = 02:30 summer time, half an hour before the change.
    rt::ScopedFakeClock fake(1792889999.0 - 1799.0);
    rt::time1900_t stored = 0;
    EXPECT_EQ(rt::time(&stored), 1792888200LL + rt::kUnixTo1900);
    EXPECT_EQ(stored, rt::time(nullptr));

    int month = 0, day = 0, year = 0, h = 0, m = 0, s = 0;
    GetSystemDate(&month, &day, &year);
    GetSystemTime(&h, &m, &s);
    EXPECT_EQ(year, 2026);
    EXPECT_EQ(month, 10);
    EXPECT_EQ(day, 25);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(m, 30);
    EXPECT_EQ(s, 0);

    fake->advance(3600.0);  // the clock goes back an hour: 02:30 again, winter time
    GetSystemTime(&h, &m, &s);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(m, 30);
    std::tm now{};
    ASSERT_TRUE(rt::localtime(rt::time(nullptr), now));
    EXPECT_EQ(now.tm_isdst, 0);
}

}  // namespace
