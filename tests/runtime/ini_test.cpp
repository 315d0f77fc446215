// The IniFile instrument, checked against Python's configparser.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "runtime/ini/ini.h"
#include "tests/runtime/test_util.h"

namespace {

using testutil::readAll;
using testutil::TempDir;
using testutil::writeAll;

// The script serves both directions: "dump" prints a file as configparser reads it, "write"
// creates a settings file for the reader tests.
const std::string kPeer = std::string(KOLV_SOURCE_DIR) + "/tests/runtime/peers/ini_peer.py";

// Collects what the command prints to standard output; standard error is not captured. The status
// handed back is the raw value from pclose, not an exit code, so callers compare it with 0 only.
std::string run(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // The output is read to its end first, so the child cannot stall on a full pipe while pclose
    // waits for it to finish.
    const int rc = pclose(p);
    if (status) *status = rc;
    return out;
}

// Two lowercase digits per byte. The loop variable is unsigned so that bytes from 0x80 up give
// indexes 0 to 15: 0xfc gives digits[15] and digits[12], "fc". A signed char would shift to a
// negative index.
std::string hex(const std::string& s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The file as configparser sees it: section → ordered (tag, value) pairs.
using Dump = std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;
// Expects JSON of the form [[section, [[tag, value], ...]], ...]; arrays rather than objects, so
// the order in the file survives. Tags arrive as plain text and values as hex digits, so a caller
// compares a value with hex() of the expected bytes.
Dump dumpWithPython(const std::string& path) {
    int status = 0;
    const std::string out = run("/usr/bin/python3 " + kPeer + " dump '" + path + "'", &status);
    EXPECT_EQ(status, 0) << out;
    Dump d;
    // The failure is recorded above already; the output of a failed script need not be JSON, and
    // parsing it would throw.
    if (status != 0) return d;
    for (const auto& sec : nlohmann::json::parse(out)) {
        std::vector<std::pair<std::string, std::string>> items;
        for (const auto& it : sec[1]) items.emplace_back(it[0].get<std::string>(), it[1].get<std::string>());
        d.emplace_back(sec[0].get<std::string>(), items);
    }
    return d;
}

// Byte 0 is left out because the strings go through C string parameters, where it would end the
// text. The counter is an int since a char type could not reach 256 to end the loop.
std::string allBytes() {
    std::string s;
    for (int b = 1; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

TEST(IniWriter, ExactTextInWriteOrder) {
    TempDir dir;
    IniText ini = Ini_New(1);
    // The object is created with sorting on and switched before the first put. If the switch had
    // no effect, Gateway1 would come before TCPComm in the text compared below.
    Ini_DisableSorting(ini);
    Ini_PutInt(ini, "TCPComm", "NumGate", 1);
    Ini_PutInt(ini, "TCPComm", "TCPPort", 502);
    Ini_PutString(ini, "Gateway1", "GatewayIP", "10.0.0.1");
    // Covers each kind of escape: the quote, the tab and the backslash get short forms, and the
    // control byte 1 becomes \x01. The literal backslash before the x is doubled, so it cannot be
    // taken for a hex escape when read back.
    Ini_PutString(ini, "Gateway1", "GatewayName", "Halle \"3\"\t\\x\x01");
    Ini_PutInt(ini, "Gateway1", "DevAddr1", -7);
    Ini_PutString(ini, "Gateway1", "GatewayIP", "192.168.0.5");
    Ini_PutInt(ini, "TCPComm", "NumGate", 2);  // a second put replaces in place
    // Written as they are, these tags would change the meaning of the line: "[A" looks like a
    // section header, ";A" like a comment, and a line feed would split the item in two. The exact
    // text compared at the end also proves that no refused put left anything behind.
    for (const char* tag : {"A=B", "[A", ";A", " A", "A\n", ""})
        EXPECT_EQ(Ini_PutInt(ini, "TCPComm", tag, 1), INI_ERR_PARAMETER) << tag;
    // The bracket would close the header early, as "[Bad]Section]".
    EXPECT_EQ(Ini_PutString(ini, "Bad]Section", "A", "x"), INI_ERR_PARAMETER);
    const std::string path = dir.file("KolvTCP.ini");
    ASSERT_EQ(Ini_WriteToFile(ini, path.c_str()), 0);
    Ini_Dispose(ini);
    EXPECT_EQ(readAll(path),
              "[TCPComm]\r\nNumGate = 2\r\nTCPPort = 502\r\n\r\n"
              "[Gateway1]\r\nGatewayIP = \"192.168.0.5\"\r\nGatewayName = \"Halle \\\"3\\\"\\t\\\\x\\x01\"\r\n"
              "DevAddr1 = -7\r\n");
}

TEST(IniWriter, ConfigparserReadsWhatWeWrite) {
    TempDir dir;
    const std::string hostile = allBytes();  // 255 bytes: four line items
    for (int sorted : {1, 0}) {
        SCOPED_TRACE(sorted);
        IniText ini = Ini_New(sorted);
        Ini_PutInt(ini, "Options", "Language", 1);
        Ini_PutInt(ini, "Options", "Module", 1);
        Ini_PutInt(ini, "Interface", "COMPort", 16);
        // The three DevAddr tags are put in an order that differs from the sorted one, so the two
        // modes can be told apart. Sorting goes by text, not by number: DevAddr10 comes before
        // DevAddr2 because '1' is less than '2'.
        Ini_PutInt(ini, "Interface", "DevAddr2", 5);
        Ini_PutInt(ini, "Interface", "DevAddr10", 0);
        Ini_PutInt(ini, "Interface", "DevAddr", 247);
        Ini_PutString(ini, "Device0", "Name", hostile.c_str());
        Ini_PutString(ini, "Device0", "DHCP", "01");
        const std::string path = dir.file("out.ini");
        ASSERT_EQ(Ini_WriteToFile(ini, path.c_str()), 0);
        Ini_Dispose(ini);

        const Dump d = dumpWithPython(path);
        // Must stop the test on failure, since the sections are picked by index below.
        ASSERT_EQ(d.size(), 3u);
        std::vector<std::string> sections, interfaceTags;
        for (const auto& s : d) sections.push_back(s.first);
        const auto& iface = d[1];  // "Interface" is second both ways
        for (const auto& it : iface.second) interfaceTags.push_back(it.first);
        // Device0 sorts first but was put last.
        const auto& device = sorted ? d[0] : d[2];
        if (sorted) {
            EXPECT_EQ(sections, (std::vector<std::string>{"Device0", "Interface", "Options"}));
            EXPECT_EQ(interfaceTags, (std::vector<std::string>{"COMPort", "DevAddr", "DevAddr10", "DevAddr2"}));
        } else {
            EXPECT_EQ(sections, (std::vector<std::string>{"Options", "Interface", "Device0"}));
            EXPECT_EQ(interfaceTags, (std::vector<std::string>{"COMPort", "DevAddr2", "DevAddr10", "DevAddr"}));
        }
        // The long text comes as "Name Line0001".. of at most 80 characters.
        std::string joined;
        int lines = 0;
        for (const auto& [tag, value] : device.second) {
            // True only for tags that begin with the prefix, so the DHCP item is passed over.
            if (tag.rfind("Name Line", 0) == 0) {
                // Counting along with the items checks that the numbers start at 1 and have no
                // gap. The fixed "000" is enough for up to nine items.
                EXPECT_EQ(tag, "Name Line000" + std::to_string(++lines));
                // Two hex digits per byte: 160 digits are 80 characters.
                EXPECT_LE(value.size(), 160u);
                joined += value;
            }
        }
        // Three items hold at most 240 characters, so 255 need a fourth.
        EXPECT_EQ(lines, 4);
        EXPECT_EQ(joined, hex(hostile));
    }
}

TEST(IniReader, ReadsWhatPythonWrites) {
    TempDir dir;
    const std::string path = dir.file("Kolv.ini");
    int status = 0;
    run("/usr/bin/python3 " + kPeer + " write '" + path + "'", &status);
    ASSERT_EQ(status, 0);

    IniText ini = Ini_New(0);
    ASSERT_EQ(Ini_ReadFromFile(ini, path.c_str()), 0);
    // 99 is a marker no expected value uses: where it is still there after a call, the call did
    // not write to v.
    int v = 99;
    EXPECT_EQ(Ini_GetInt(ini, "Options", "Language", &v), 1);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(Ini_GetInt(ini, "Options", "Module", &v), 1);
    EXPECT_EQ(v, 0);
    // Section and tag are found whatever their case.
    EXPECT_EQ(Ini_GetInt(ini, "options", "RATEDI", &v), 1);
    EXPECT_EQ(v, 600);
    v = 99;
    EXPECT_EQ(Ini_GetInt(ini, "Options", "DevType", &v), INI_ERR_NOT_INTEGER);
    EXPECT_EQ(Ini_GetInt(ini, "Options", "RatedU", &v), 0);  // missing tag
    EXPECT_EQ(v, 99);
    EXPECT_EQ(Ini_GetInt(ini, "Interface", "COMPort", &v), 0);  // missing section
    EXPECT_EQ(v, 99);

    std::string s;
    EXPECT_TRUE(rt::iniGetString(ini, "Gateway1", "GatewayIP", s));
    EXPECT_EQ(s, "192.168.1.10");
    EXPECT_TRUE(rt::iniGetString(ini, "Gateway1", "GatewayName", s));
    // The text stays in single bytes, \xfc being one character. The literal is split because the
    // "d" would otherwise be read as a further hex digit of the escape.
    EXPECT_EQ(s, "Werk S\xfc" "d, Halle 3");
    EXPECT_TRUE(rt::iniGetString(ini, "Gateway1", "Hostile", s));
    EXPECT_EQ(s, "q\" b\\ t\t cr\r lf\n bell\x07 esc\x1b del\x7f \\q \\x4");
    EXPECT_TRUE(rt::iniGetString(ini, "Gateway1", "Long", s));
    ASSERT_EQ(s.size(), 200u);
    // These four characters lie across the 80-character boundary, so one lost or doubled where the
    // pieces join would shift them.
    EXPECT_EQ(s.substr(78, 4), "ABCD");
    EXPECT_TRUE(rt::iniGetString(ini, "Gateway1", "Empty", s));
    EXPECT_EQ(s, "");
    EXPECT_TRUE(rt::iniGetString(ini, "Gateway1", "Bare", s));
    EXPECT_EQ(s, "");
    EXPECT_EQ(Ini_NumberOfSections(ini), 3);
    const char* name = nullptr;
    EXPECT_EQ(Ini_NthSectionName(ini, 2, &name), 1);
    EXPECT_STREQ(name, "Extra Section");
    EXPECT_EQ(Ini_NthSectionName(ini, 4, &name), 0);

    // Fixed slots take a cut copy; a missing item leaves the slot alone.
    char ip[8] = "keep";
    EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "Gateway1", "GatewayIP", ip, sizeof ip), 1);
    EXPECT_STREQ(ip, "192.168");
    char name16[16] = "keep";
    EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "Gateway1", "Nothing", name16, sizeof name16), 0);
    EXPECT_STREQ(name16, "keep");
    char* copy = nullptr;
    EXPECT_EQ(Ini_GetStringCopy(ini, "Gateway1", "Nothing", &copy), 0);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(Ini_GetStringCopy(ini, "Gateway1", "GatewayIP", &copy), 1);
    EXPECT_STREQ(copy, "192.168.1.10");
    // The caller owns the copy and releases it with free().
    free(copy);
    Ini_Dispose(ini);
}

TEST(IniRoundTrip, StringsComeBackExactly) {
    TempDir dir;
    // The position in this list becomes the tag, "Tag0" onwards. Tag7, the 81-character text, is
    // used by name further down, so a new case belongs at the end.
    const std::string cases[] = {
        "",
        " leading and trailing blanks ",
        "\"\"\"",
        "\\\\server\\share\\",
        "tab\there, CR\rLF\nand CRLF\r\n",
        allBytes(),
        std::string(80, 'x'),
        std::string(81, 'y'),
        std::string(79, 'z') + "\"\\",  // escapes at the 80-character cut
        "= ; # [not a section]",
    };
    IniText ini = Ini_New(0);
    for (size_t i = 0; i < std::size(cases); ++i)
        ASSERT_EQ(Ini_PutString(ini, "S", ("Tag" + std::to_string(i)).c_str(), cases[i].c_str()), 0);
    // The smallest int, written as a difference because 2147483648 itself does not fit an int.
    Ini_PutInt(ini, "S", "Min", -2147483647 - 1);
    const std::string path = dir.file("rt.ini");
    ASSERT_EQ(Ini_WriteToFile(ini, path.c_str()), 0);
    Ini_Dispose(ini);

    // A new object, so that whatever is found below came from the file.
    ini = Ini_New(0);
    ASSERT_EQ(Ini_ReadFromFile(ini, path.c_str()), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string got;
        EXPECT_TRUE(rt::iniGetString(ini, "S", "Tag" + std::to_string(i), got));
        EXPECT_EQ(got, cases[i]) << i;
    }
    int v = 0;
    EXPECT_EQ(Ini_GetInt(ini, "S", "Min", &v), 1);
    EXPECT_EQ(v, -2147483647 - 1);
    // A short value over a long one leaves no line items behind.
    Ini_PutString(ini, "S", "Tag7", "short");
    // The 81 characters of Tag7 needed line items. Had the short put left them in place, the tag
    // would have two competing values.
    EXPECT_EQ(Ini_ItemExists(ini, "S", "Tag7 Line0001"), 0);
    std::string got;
    rt::iniGetString(ini, "S", "Tag7", got);
    EXPECT_EQ(got, "short");
    Ini_Dispose(ini);
}

// The first text has a good Language line before its fault. The object holds 3 beforehand, so a
// reader that stored items as it went would show 1 here instead.
TEST(IniReader, SyntaxFaultsChangeNothing) {
    TempDir dir;
    const char* bad[] = {
        "[Options]\r\nLanguage = 1\r\ngarbage line\r\n",
        "Language = 1\r\n[Options]\r\n",  // an item before any section
        "[Options\r\nLanguage = 1\r\n",
        "[]\r\n",
        "[Options]\r\n = 1\r\n",
        "[Options]\r\nName = \"unterminated\r\n",
        "[Options] junk\r\n",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        const std::string path = dir.file("bad.ini");
        writeAll(path, text);
        IniText ini = Ini_New(0);
        Ini_PutInt(ini, "Options", "Language", 3);
        EXPECT_EQ(Ini_ReadFromFile(ini, path.c_str()), INI_ERR_SYNTAX);
        int v = 0;
        EXPECT_EQ(Ini_GetInt(ini, "Options", "Language", &v), 1);
        EXPECT_EQ(v, 3);
        EXPECT_EQ(Ini_NumberOfSections(ini), 1);
        Ini_Dispose(ini);
    }
    // The explicit length carries the NUL into the file; without it the string would end at "B =
    // 1", which is valid.
    writeAll(dir.file("nul.ini"), std::string("[A]\r\nB = 1\0\r\n", 12));
    IniText ini = Ini_New(0);
    EXPECT_EQ(Ini_ReadFromFile(ini, dir.file("nul.ini").c_str()), INI_ERR_SYNTAX);
    EXPECT_EQ(Ini_ReadFromFile(ini, dir.file("missing.ini").c_str()), INI_ERR_CANNOT_READ);
    // Writing does not create missing folders.
    EXPECT_EQ(Ini_WriteToFile(ini, dir.file("no/folder/x.ini").c_str()), INI_ERR_WRITE);
    Ini_Dispose(ini);
}

// Storing settings that the file holds already leaves the file alone (no
// replace: the same inode); any difference in its bytes, the line ends or a
// tail after the same text included, replaces it with the settings.
TEST(IniFiles, AFileThatHoldsTheSettingsAlreadyIsNotReplaced) {
    // Has to match the writer's output byte for byte, or the first case would count as a
    // difference.
    const std::string text = "[Options]\r\nLanguage = 2\r\n";
    const struct {
        const char* name;
        std::string before;
        bool replaced;
    } cases[] = {
        {"the same text", text, false},
        {"line feeds only", "[Options]\nLanguage = 2\n", true},
        {"another value", "[Options]\r\nLanguage = 1\r\n", true},
        {"the same text and more", text + "\r\n[Interface]\r\nCOMPort = 1\r\n", true},
        {"a shorter text", "[Options]\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("Kolv.ini");
        writeAll(path, c.before);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        IniText ini = Ini_New(0);
        Ini_PutInt(ini, "Options", "Language", 2);
        ASSERT_EQ(Ini_WriteToFile(ini, path.c_str()), 0);
        Ini_Dispose(ini);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        // A file overwritten in place would keep its inode, so this tells a replacement from a
        // rewrite as well as from no write.
        EXPECT_EQ(after.st_ino != before.st_ino, c.replaced);
        // The settings are not merged with the old content: the [Interface] section of the fourth
        // case is gone afterwards.
        EXPECT_EQ(readAll(path), text);
    }
}

TEST(IniFiles, OneFileWhateverTheCaseOfItsName) {
    TempDir dir;
    IniText ini = Ini_New(0);
    Ini_PutInt(ini, "Ostrabox", "OstraIx", 4);
    ASSERT_EQ(Ini_WriteToFile(ini, dir.file("KolvDEV.ini").c_str()), 0);
    Ini_PutInt(ini, "Ostrabox", "OstraIx", 5);
    ASSERT_EQ(Ini_WriteToFile(ini, dir.file("KolvDEV.INI").c_str()), 0);  // replaces the same file
    Ini_Dispose(ini);
    size_t files = 0;
    // Counting the entries would also reveal a temporary file left behind by the writer.
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1u);
    // The second write keeps the spelling the file was created with.
    EXPECT_TRUE(std::filesystem::exists(dir.file("KolvDEV.ini")));

    ini = Ini_New(0);
    ASSERT_EQ(Ini_ReadFromFile(ini, dir.file("kolvdev.INI").c_str()), 0);
    int v = 0;
    EXPECT_EQ(Ini_GetInt(ini, "OSTRABOX", "ostraix", &v), 1);
    EXPECT_EQ(v, 5);
    Ini_Dispose(ini);
}

}  // namespace

namespace {

// Mangled settings files: the reader either refuses them or takes them, and
// what it takes it writes back in a form that reads back the same.
TEST(IniReader, MangledFilesNeverBreakTheReader) {
    // One sample of each form the reader knows: numbers, quoted text with escapes, a comment, a
    // blank line and a long text in line items.
    const std::string seed =
        "[Options]\r\nLanguage = 1\r\nName = \"a\\\"b\\x01\\\\c\"\r\n; note\r\n\r\n[Gateway1]\r\n"
        "GatewayIP = \"10.0.0.1\"\r\nLong Line0001 = \"xyz\"\r\nLong Line0002 = \"uvw\"\r\nDevAddr5 = 12\r\n";
    // Mostly characters that mean something to the syntax, so that the edits hit its edges more
    // often than random bytes would.
    const char alphabet[] = "[]=\";#\\x\r\n \t0aZ\x01\x7f\xe4";
    // A fixed start gives the same 3000 texts on every run, so a failure can be repeated.
    unsigned state = 12345;
    auto rnd = [&](unsigned n) {
        // Unsigned arithmetic wraps by definition. The lowest bits of such a generator repeat
        // after a few steps, so they are shifted out before the remainder is taken; the result is
        // 0 to n - 1.
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    int taken = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = seed;
        const unsigned edits = 1 + rnd(6);
        for (unsigned e = 0; e < edits; ++e) {
            // The size cannot reach 0, which rnd could not divide by: six edits remove at most 24
            // of well over 100 characters.
            const size_t at = rnd(static_cast<unsigned>(text.size()));
            switch (rnd(3)) {
                // The size less one leaves out the terminator, so no NUL is put in.
                case 0: text[at] = alphabet[rnd(sizeof alphabet - 1)]; break;
                case 1: text.insert(at, 1, alphabet[rnd(sizeof alphabet - 1)]); break;
                // Near the end of the text erase takes only what is there.
                default: text.erase(at, 1 + rnd(4));
            }
        }
        rt::IniFile first(false);
        if (!first.parse(text)) continue;
        ++taken;
        const std::string written = first.toText();
        rt::IniFile second(false);
        ASSERT_TRUE(second.parse(written)) << text;
        // Compared with the first output and not with the mangled text, which may differ in
        // spacing or comments and still mean the same.
        ASSERT_EQ(second.toText(), written) << text;
    }
    EXPECT_GT(taken, 100);  // the mangling leaves enough readable files to mean something
}

}  // namespace
