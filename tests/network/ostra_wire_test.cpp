// The module record on the wire: which datagrams a scan or an exchange
// accepts, what they become, and the configuration record sent.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "network/OstraWire.h"

namespace kolv {
namespace {

// Offsets the cases rely on: MAC at 0 (12 hex digits), DHCP at 13, IP at 16, mask at 25, gateway
// at 34 (8 digits each), name at 43 (32 characters, blank padded). Single blanks at 12, 15, 24, 33
// and 42 separate them, 75 bytes in all.
const std::string Good = "02A9C4E60001 00 C0A80105 FFFFFF00 C0A80101 My Box                          ";

// Overwrites in place: as many characters go out as come in, so the length stays 75 while the part
// fits. The string is taken by value, so Good itself is untouched.
std::string with(std::string s, std::size_t at, const std::string& part) { return s.replace(at, part.size(), part); }

struct Case {
    const char* what;
    std::string data;
    bool accepted;
};

TEST(OstraDatagram, AcceptsOnlyWellFormedRecords) {
    // Every offset and length below assumes 75 bytes, so the test stops here if the sample
    // differs.
    ASSERT_EQ(Good.size(), 75u);
    // The literal for byte 0x80 is split because a hex escape would otherwise swallow the F digits
    // after it. The NUL is built with a count, since a string made from a literal would end before
    // it and replace nothing.
    const Case cases[] = {
        {"good", Good, true},
        {"lowercase hex", with(Good, 0, "02a9c4e6abcd 01 c0a80105 ffffff00 c0a80101"), true},
        {"another prefix", with(Good, 0, "02A9C4E7"), false},
        {"scan request echoed", with(Good, 8, "FFFF"), false},
        {"74 bytes", Good.substr(0, 74), false},
        {"76 bytes", Good + " ", false},
        {"non-hex in MAC", with(Good, 10, "G1"), false},
        {"non-hex in IP", with(Good, 16, "C0A8-105"), false},
        {"non-hex in gateway", with(Good, 34, "C0A8010Z"), false},
        {"byte 0x80 in mask", with(Good, 25, "\x80" "FFFFF00"), false},
        {"control character in name", with(Good, 50, "\x01"), false},
        {"Windows-1252 letter in name", with(Good, 50, "\xfc"), true},
        {"DHCP 02", with(Good, 13, "02"), false},
        {"separator not blank", with(Good, 24, "-"), false},
        {"NUL inside", with(Good, 43, std::string(1, '\0')), false},
    };
    for (const Case& c : cases) {
        OstraboxRecord rec;
        std::memset(&rec, 0x5A, sizeof rec);  // no stale bytes survive
        // The length is passed separately: a datagram has no terminator and may hold a NUL.
        EXPECT_EQ(ParseOstraboxDatagram(c.data.data(), static_cast<int>(c.data.size()), rec), c.accepted ? 1 : 0)
            << c.what;
        // A refused datagram must leave the record all zero, not merely unchanged, so none of the
        // 0x5A bytes may remain.
        if (!c.accepted) {
            const OstraboxRecord zero{};
            EXPECT_EQ(std::memcmp(&rec, &zero, sizeof rec), 0) << c.what;
        }
    }
}

TEST(OstraDatagram, FieldsOfAnAcceptedRecord) {
    OstraboxRecord rec;
    ASSERT_EQ(ParseOstraboxDatagram(Good.data(), 75, rec), 1);
    EXPECT_STREQ(rec.MAC, "02-A9-C4-E6-00-01");
    EXPECT_STREQ(rec.DHCP, "00");
    // Each hex pair becomes one decimal part: C0 A8 01 05 is 192.168.1.5.
    EXPECT_STREQ(rec.IP, "192.168.1.5");
    EXPECT_STREQ(rec.SubMask, "255.255.255.0");
    EXPECT_STREQ(rec.Gateway, "192.168.1.1");
    EXPECT_STREQ(rec.Name, "My Box");  // inner blank kept
    EXPECT_EQ(rec.Online, 1);

    const std::string five = with(Good, 43, "Abcde" + std::string(27, ' '));
    ASSERT_EQ(ParseOstraboxDatagram(five.data(), 75, rec), 1);
    EXPECT_STREQ(rec.Name, "Abcde");
    // A name that fills all 32 characters has no blank to cut at, so the record needs room for a
    // terminator after it.
    const std::string full = with(Good, 43, std::string(32, 'N'));
    ASSERT_EQ(ParseOstraboxDatagram(full.data(), 75, rec), 1);
    EXPECT_EQ(std::string(rec.Name), std::string(32, 'N'));

    // The new text covers the first 24 characters only; mask, gateway and name remain those of
    // Good. Lowercase MAC digits are stored in upper case.
    const std::string lower = with(Good, 0, "02a9c4e6abcd 01 ffffffff");
    ASSERT_EQ(ParseOstraboxDatagram(lower.data(), 75, rec), 1);
    EXPECT_STREQ(rec.MAC, "02-A9-C4-E6-AB-CD");
    EXPECT_STREQ(rec.IP, "255.255.255.255");
    EXPECT_STREQ(rec.DHCP, "01");
}

TEST(OstraDatagram, ShorterReplyAfterALongOneLeavesNoStaleBytes) {
    // A slot reused: 75 good bytes, then a 20-byte datagram read over them.
    char slot[80];
    std::memcpy(slot, Good.data(), 75);
    // Exactly 20 bytes are copied, without the terminator, so the slot still looks like a full
    // record. Only the length of 20 tells the parser to refuse it.
    std::memcpy(slot, "02A9C4E60009 00 0A01", 20);
    OstraboxRecord rec;
    EXPECT_EQ(ParseOstraboxDatagram(slot, 20, rec), 0);
}

TEST(OstraDatagram, ConfigurationRecord) {
    OstraboxRecord rec{};
    std::strcpy(rec.MAC, "02-A9-C4-E6-00-0A");
    std::strcpy(rec.IP, "10.1.1.100");
    std::strcpy(rec.SubMask, "255.255.255.0");
    std::strcpy(rec.Gateway, "10.1.2.4");
    std::strcpy(rec.DHCP, "00");
    std::strcpy(rec.Name, "My Box");
    char out[OstraDatagramLen + 1];
    ASSERT_EQ(BuildOstraboxDatagram(rec, out), 75);
    EXPECT_EQ(std::string(out), "02A9C4E6000A 00 0a010164 ffffff00 0a010204 My Box" + std::string(26, ' '));
    // The module reads it back as it was sent.
    OstraboxRecord back;
    ASSERT_EQ(ParseOstraboxDatagram(out, 75, back), 1);
    EXPECT_STREQ(back.IP, "10.1.1.100");
    EXPECT_STREQ(back.Name, "My Box");

    const struct {
        const char* field;
        void (*spoil)(OstraboxRecord&);
    } bad[] = {
        {"MAC", [](OstraboxRecord& r) { std::strcpy(r.MAC, "02-a9-C4-E6-00-0A"); }},
        {"IP", [](OstraboxRecord& r) { std::strcpy(r.IP, "10.1.1.256"); }},
        {"mask", [](OstraboxRecord& r) { std::strcpy(r.SubMask, "255.255.255"); }},
        {"DHCP", [](OstraboxRecord& r) { std::strcpy(r.DHCP, "1"); }},
    };
    for (const auto& b : bad) {
        // A fresh copy of the good record each time, so a refusal comes from the one spoiled
        // field. The MAC must be in upper case here, although the parser takes either case.
        OstraboxRecord r = rec;
        b.spoil(r);
        EXPECT_EQ(BuildOstraboxDatagram(r, out), -1) << b.field;
    }
}

TEST(OstraDatagram, HexPairsAndMacEntries) {
    // Room for the longest result, 255, and its terminator.
    char out[4];
    const struct {
        const char* in;
        const char* out;
    } pairs[] = {{"FF", "255"}, {"0A", "10"}, {"0a", "10"}, {"00", "0"}, {"G0", ""}, {"0:", ""}, {"\x80" "0", ""}};
    // The return value is the length written; a bad pair gives 0 and an empty string instead of
    // leaving the previous result in out.
    for (const auto& p : pairs) {
        EXPECT_EQ(HexStringToDecString(out, p.in), static_cast<int>(std::strlen(p.out))) << p.in;
        EXPECT_STREQ(out, p.out) << p.in;
    }
    const struct {
        const char* mac;
        int ok;
    } macs[] = {{"02-A9-C4-E6-00-01", 1}, {"02-a9-c4-e6-00-01", 0}, {"02-A9-C4-E6-00-0", 0},
                {"02-A9-C4-E6-00-011", 0}, {"02:A9:C4:E6:00:01", 0}, {"02-A9-C4-E6-00-0G", 0}};
    // Accepted are exactly 17 characters: upper-case hex pairs joined by dashes.
    for (const auto& m : macs) EXPECT_EQ(IsOstraMAC(m.mac), m.ok) << m.mac;
}

}  // namespace
}  // namespace kolv
