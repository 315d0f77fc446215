// Fmt: the forms the program uses, bounded targets, '.' in every locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "runtime/files/fmt.h"
#include "tests/runtime/test_util.h"

namespace {

TEST(Fmt, FixedPointForms) {
    struct {
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {"%s<%f[p2]", 230.456, "230.46"},   {"%s<%f[p3]", 0.0005, "0.001"}, {"%s<%f[p4]", -1.5, "-1.5000"},
        {"%s<%f[p1]", 49.96, "50.0"},       {"%s<%f[p1]", 0.04, "0.0"},     {"%s<%f[p0]", 2.5, "2"},
        {"%s<%f[p2]", 99999999.9, "99999999.90"},
        {"%s<%f", 1.0, "1.000000"},         {"%s<%f[w8p2]", 3.14159, "    3.14"},
        {"%s<%f[p2]", 1.0f / 3.0f, "0.33"},  // a float argument
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        char out[32];
        EXPECT_EQ(Fmt(out, c.format, c.value), static_cast<int>(std::string(c.text).size()));
        EXPECT_STREQ(out, c.text);
    }
}

TEST(Fmt, ConcatenationForms) {
    char title[64] = "Measurements";
    char copy[64];
    std::snprintf(copy, sizeof copy, "%s", title);
    EXPECT_EQ(Fmt(title, "%s<%s (%s %d)", copy, "Address", 17), 25);
    EXPECT_STREQ(title, "Measurements (Address 17)");
    // The target may also be a source.
    Fmt(title, "%s<%s [%d]", title, 2);
    EXPECT_STREQ(title, "Measurements (Address 17) [2]");
    // The same without the target part, as the program writes it.
    std::string t;
    Fmt(t, "%s (%s %d)", std::string("Min/Max"), "Unit", 247);
    EXPECT_EQ(t, "Min/Max (Unit 247)");
    EXPECT_EQ(rt::fmt("%d", 10000), "10000");  // a row count in decimal
    EXPECT_EQ(rt::fmt("%s<%d rows", 3u), "3 rows");
    EXPECT_EQ(rt::fmt("%02d:%02d:%02d", 7, 5, 0), "07:05:00");
    EXPECT_EQ(rt::fmt("%-5s|%5s|%x|%X|%c|%%", "ab", "cd", 255, 255, 'Z'), "ab   |   cd|ff|FF|Z|%");
    EXPECT_EQ(rt::fmt("%d[w4z]", 42), "0042");
    EXPECT_EQ(rt::fmt("%u", -1), "4294967295");
    // Appending to what the target holds.
    char buf[16] = "abc";
    EXPECT_EQ(Fmt(buf, "%s[a]<%d", 12), 5);
    EXPECT_STREQ(buf, "abc12");
}

TEST(Fmt, WrongTypesAreConvertedAndFaultsReported) {
    EXPECT_EQ(rt::fmt("%d", 12.9), "12");
    EXPECT_EQ(rt::fmt("%s<%f[p2]", 7), "7.00");
    EXPECT_EQ(rt::fmt("%s", 5), "5");
    char out[16];
    EXPECT_EQ(Fmt(out, "%s %d", "x"), -1);  // more conversions than arguments
    EXPECT_STREQ(out, "x ");
    EXPECT_EQ(Fmt(out, "%q", 1), -1);
    EXPECT_EQ(Fmt(out, "%d[p", 1), -1);
}

TEST(Fmt, TheTargetIsNeverOverrun) {
    char small[6];
    EXPECT_EQ(Fmt(small, "%s<%s (%s %d)", "Measurements", "Address", 17), 5);
    EXPECT_STREQ(small, "Measu");
    char buf[8] = "abcdef";
    EXPECT_EQ(Fmt(buf, "%s[a]<%d", 12345), 7);
    EXPECT_STREQ(buf, "abcdef1");
    char exact[4];
    EXPECT_EQ(FmtN(exact, sizeof exact, "%d", 1234), 3);
    EXPECT_STREQ(exact, "123");
}

// A German LC_NUMERIC writes "1,50" with the C library. The system's own
// locale if it has one, else one compiled from the locale sources into a
// temporary folder.
class GermanNumbers : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::setlocale(LC_NUMERIC, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
            if (std::setlocale(LC_NUMERIC, name)) return;
        const std::string cmd = "localedef -i de_DE -f UTF-8 " + dir_.file("de_DE.UTF-8") + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0) {
            locpath_.emplace("LOCPATH", dir_.path().c_str());
            if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) return;
        }
        GTEST_SKIP() << "no German locale on this machine and none can be built";
    }
    void TearDown() override { std::setlocale(LC_NUMERIC, old_.c_str()); }

private:
    std::string old_;
    testutil::TempDir dir_;
    std::optional<testutil::ScopedEnv> locpath_;
};

TEST_F(GermanNumbers, FmtKeepsThePoint) {
    char c[16];
    std::snprintf(c, sizeof c, "%.2f", 1.5);
    ASSERT_STREQ(c, "1,50") << "the locale is not in effect";
    char out[16];
    Fmt(out, "%s<%f[p2]", 1.5);
    EXPECT_STREQ(out, "1.50");
    EXPECT_EQ(rt::fmt("%e|%g|%s", 12345.678, 0.5, 2.25), "1.234568e+04|0.5|2.25");
}

}  // namespace
