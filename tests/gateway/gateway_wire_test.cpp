// The texts of the gateway exchanges: scan replies read by position and
// within what was received, the configuration text byte for byte, and the
// dotted-address check with its canonical form.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "network/GatewayWire.h"

namespace {

using kolv::GatewayRecord;

// A reply of 12 fields with these values at positions 3..11 (keys of any name).
std::string reply(const std::vector<std::string>& v) {
    // Three filler fields take positions 0 to 2, so v[i] lands at position i + 3. At most nine
    // values fit, one for each key below.
    std::string out = "A = x;B = y;C = z;";
    const char* keys[] = {"MAC", "IP", "SN", "GW", "DHCP", "P", "HN", "DNS1", "DNS2"};
    for (std::size_t i = 0; i < v.size(); ++i) out += std::string(keys[i]) + " = " + v[i] + ";";
    return out;
}

// The base reply that the cases below alter one value at a time. The host name, index 6, is at
// position 9 of the text.
const std::vector<std::string> kGood = {"02-00-00-00-00-01", "10.77.0.2", "255.255.255.0", "10.77.0.1", "ON", "502",
                                        "gw1", "8.8.8.8", "0.0.0.0"};

TEST(GatewayReply, FieldsAreTakenByPositionWhateverTheirKeys) {
    // The last field is keyed MAC but sits at position 11, so its value must land in DNS2 and
    // leave the MAC from position 3 alone.
    const std::string r = "Q = a;W = b;E = c;zzz = 02-00-00-00-00-01;k = 10.1.1.9;k = 255.0.0.0;k = 10.1.1.1;"
                          "k = OFF;k = 9;name = gw1;k = 1.1.1.1;MAC = 0.0.0.0;";
    GatewayRecord rec;
    ASSERT_EQ(kolv::ParseGatewayReply(r.data(), static_cast<int>(r.size()), rec), 1);
    EXPECT_STREQ(rec.MAC, "02-00-00-00-00-01");
    EXPECT_STREQ(rec.IP, "10.1.1.9");
    EXPECT_STREQ(rec.SN, "255.0.0.0");
    EXPECT_STREQ(rec.GW, "10.1.1.1");
    EXPECT_STREQ(rec.DHCP, "OFF");
    EXPECT_STREQ(rec.HN, "gw1");
    EXPECT_STREQ(rec.DNS1, "1.1.1.1");
    EXPECT_STREQ(rec.DNS2, "0.0.0.0");
    // The parser itself marks the record online; nothing here sets the flag beforehand.
    EXPECT_EQ(rec.Online, 1);
}

// Only the MAC and the IP decide whether a reply counts. A bad mask or a missing last field leaves
// that one member empty and the reply is still accepted.
TEST(GatewayReply, EdgeCasesOfTheText) {
    struct Case {
        const char* what;
        std::string text;
        int ok;
        std::string hn, dns2, sn;
    };
    // Takes the position in the reply, not the index: with(9, "") empties v[6], the host name.
    auto with = [](int pos, const std::string& value) {
        auto v = kGood;
        v[pos - 3] = value;
        return v;
    };
    std::string eleven = reply(kGood);
    // Cuts the text right after the ";" that ends DNS1, so position 11 does not exist at all,
    // unlike a field with an empty value.
    eleven.erase(eleven.rfind("DNS2"));
    const std::string name40(40, 'n');
    std::string big = reply(kGood);
    // The padding follows the last ";" and so changes no field. Only the length is tested: 1066
    // bytes pass, and one space more is refused.
    big += std::string(1066 - big.size(), ' ');
    const std::vector<Case> cases = {
        {"empty value", reply(with(9, "")).replace(reply(kGood).find("HN = gw1"), 8, "HN =;"), 1, "", "0.0.0.0",
         "255.255.255.0"},
        {"eleven fields", eleven, 1, "gw1", "", "255.255.255.0"},
        {"name of 40 characters cut to 29", reply(with(9, name40)), 1, name40.substr(0, 29), "0.0.0.0",
         "255.255.255.0"},
        {"1066 bytes", big, 1, "gw1", "0.0.0.0", "255.255.255.0"},
        {"1067 bytes", big + " ", 0, "", "", ""},
        {"bad mask stays empty", reply(with(5, "255.255.0")), 1, "gw1", "0.0.0.0", ""},
        {"hand-made mark", reply(with(3, "00-00-00-00-00-00")), 0, "", "", ""},
        {"MAC not six pairs", reply(with(3, "02-00-00-00-01")), 0, "", "", ""},
        {"MAC not hex", reply(with(3, "02-00-00-00-00-0g")), 0, "", "", ""},
        {"IP not dotted", reply(with(4, "10.77.0")), 0, "", "", ""},
        {"IP with trailing text", reply(with(4, "10.77.0.2x")), 0, "", "", ""},
        {"nothing", "", 0, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GatewayRecord rec;
        // The fill holds no zero byte, so a member the parser left untouched would read as a run
        // of X. The empty strings expected below therefore prove that it clears the record, even
        // when it refuses the reply.
        std::memset(&rec, 'X', sizeof rec);
        EXPECT_EQ(kolv::ParseGatewayReply(c.text.data(), static_cast<int>(c.text.size()), rec), c.ok);
        EXPECT_EQ(rec.HN, c.hn);
        EXPECT_EQ(rec.DNS2, c.dns2);
        EXPECT_EQ(rec.SN, c.sn);
        // Entries are merged by MAC, so a refused reply must not leave one behind.
        if (!c.ok) EXPECT_STREQ(rec.MAC, "");
    }
}

// Only the bytes received count: a short reply in a slot that held a longer
// one reads nothing of the old one.
TEST(GatewayReply, OnlyTheReceivedBytesAreRead) {
    char slot[1100];
    std::memset(slot, 0, sizeof slot);
    const std::string longer = reply(kGood);
    std::memcpy(slot, longer.data(), longer.size());
    const std::string shorter = "A = x;B = y;C = z;MAC = 02-00-00-00-00-05;IP = 10.0.0.5;";
    std::memcpy(slot, shorter.data(), shorter.size());
    GatewayRecord rec;
    ASSERT_EQ(kolv::ParseGatewayReply(slot, static_cast<int>(shorter.size()), rec), 1);
    EXPECT_STREQ(rec.IP, "10.0.0.5");
    EXPECT_STREQ(rec.SN, "");
    EXPECT_STREQ(rec.HN, "");
}

TEST(GatewayReply, CanonicalAddressesAreStored) {
    auto v = kGood;
    // Leading zeros are dropped and the digits read as decimal: 010 becomes 10, not octal 8.
    v[1] = "010.077.000.002";
    const std::string r = reply(v);
    GatewayRecord rec;
    ASSERT_EQ(kolv::ParseGatewayReply(r.data(), static_cast<int>(r.size()), rec), 1);
    EXPECT_STREQ(rec.IP, "10.77.0.2");
}

// The digits are limited as well as the value: 0000000001 is refused although it equals 1, and
// 4294967297, which is 2^32 + 1, must not wrap round to 1.
TEST(CheckIP, DottedAddresses) {
    struct Case { const char* text; int ok; const char* canonical; };
    const Case cases[] = {
        {"10.1.1.1", 1, "10.1.1.1"},      {"010.001.1.1", 1, "10.1.1.1"}, {"0.0.0.0", 1, "0.0.0.0"},
        {"255.255.255.255", 1, "255.255.255.255"},
        {"1.2.3", 0, ""},                 {"1.2.3.4.5", 0, ""},           {"1..2.3", 0, ""},
        {".1.2.3", 0, ""},                {"1.2.3.", 0, ""},              {"1.2.3.256", 0, ""},
        {"0000000001.1.1.1", 0, ""},      {"4294967297.1.1.1", 0, ""},    {"1.2.3.4;x", 0, ""},
        {"1.2.3.-4", 0, ""},              {"", 0, ""},                    {" 1.2.3.4", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Sixteen bytes hold the longest address, 15 characters, and its terminator.
        char out[16] = "";
        EXPECT_EQ(kolv::CheckIP(c.text, out), c.ok);
        if (c.ok) EXPECT_STREQ(out, c.canonical);
    }
    // A null text is refused like a malformed one, and the output buffer may be left out.
    EXPECT_EQ(kolv::CheckIP(nullptr), 0);
}

TEST(GatewayConfigText, ByteForByte) {
    GatewayRecord rec{};
    std::strcpy(rec.MAC, "02-00-00-00-00-07");
    std::strcpy(rec.IP, "10.77.0.4");
    std::strcpy(rec.SN, "255.255.255.0");
    std::strcpy(rec.GW, "10.77.0.1");
    std::strcpy(rec.DHCP, "OFF");
    std::strcpy(rec.HN, "moved");
    std::strcpy(rec.DNS1, "1.1.1.1");
    std::strcpy(rec.DNS2, "8.8.8.8");
    char out[256];
    const int n = kolv::BuildGatewayConfigText(rec, "pw", out, sizeof out);
    const std::string expect = "Configure: 02-00-00-00-00-07;Password: pw;IP = 10.77.0.4;SN = 255.255.255.0;"
                               "GW = 10.77.0.1;DHCP = OFF;HN = moved;DNS1 = 1.1.1.1;DNS2 = 8.8.8.8;";
    // The returned length excludes the terminator, so n + 1 takes it into the comparison. It
    // matters because the datagram a gateway receives ends with that zero byte.
    EXPECT_EQ(std::string(out, n + 1), expect + '\0');
    std::strcpy(rec.DHCP, "ON");
    kolv::BuildGatewayConfigText(rec, "pw", out, sizeof out);
    EXPECT_NE(std::string(out).find(";DHCP = ON;HN = "), std::string::npos);
    // The text up to the password's ";" already needs 42 characters, so 40 bytes cannot hold it.
    // The result is -1, not the length of a shortened text.
    EXPECT_EQ(kolv::BuildGatewayConfigText(rec, "pw", out, 40), -1);
}

}  // namespace
