// Files of the run-time: text lines, atomic replace, paths, Windows-1252.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "runtime/files/files.h"
#include "tests/runtime/test_util.h"

namespace {

using testutil::readAll;
using testutil::TempDir;
using testutil::writeAll;

using testutil::ScopedFileSizeLimit;

// Counts the entries of a folder. A result of 1 after a save means that the target is there alone,
// with no temporary beside it.
std::size_t filesIn(const std::string& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

// The result is the number of characters stored, so an empty line gives 0 and the end of the file
// needs a value of its own, -2, which repeats on further calls. Text and binary handles must split
// the lines alike.
TEST(ReadLine, LineEndsLongLinesAndTheEnd) {
    TempDir dir;
    const std::string path = dir.file("lines.txt");
    writeAll(path, "abc\r\ndef\n\nlonglonglong\r\nnext\nabcde\r\nX\rY\nlast");
    struct {
        int result;
        const char* text;
    } expected[] = {
        {3, "abc"},   {3, "def"},  {0, ""},      {5, "longl"},  // the rest of the long line is dropped
        {4, "next"},  {5, "abcde"},                              // CR LF right after maxChars
        {3, "X\rY"},                                             // a lone CR is text
        {4, "last"},                                             // no final line end
        {-2, ""},     {-2, ""},
    };
    for (int type : {VAL_ASCII, VAL_BINARY}) {
        SCOPED_TRACE(type);
        const int h = OpenFile(path.c_str(), VAL_READ_ONLY, VAL_OPEN_AS_IS, type);
        ASSERT_GT(h, 0);
        for (const auto& e : expected) {
            // maxChars leaves out the terminating NUL, so reading up to 5 characters needs 6
            // bytes.
            char buf[6];
            EXPECT_EQ(ReadLine(h, buf, 5), e.result);
            EXPECT_STREQ(buf, e.text);
        }
        EXPECT_EQ(CloseFile(h), 0);
    }
}

// A text handle translates line ends both ways: a lone LF gains a CR on writing, a CR LF is not
// doubled, and reading turns each pair into LF. A binary handle does neither.
TEST(TextFiles, WriteCrLfAndReadBackEitherEnd) {
    TempDir dir;
    const std::string path = dir.file("t.txt");
    int h = OpenFile(path.c_str(), VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_ASCII);
    ASSERT_GT(h, 0);
    // A length of -1 takes the whole string. The result counts the text without the line end that
    // is added, here 11 characters.
    EXPECT_EQ(WriteLine(h, "first\tfield", -1), 11);
    EXPECT_EQ(WriteLine(h, "second line, cut", 6), 6);
    // The result counts the caller's bytes, not those in the file: these 6 take 7 there, because
    // the first LF becomes CR LF.
    EXPECT_EQ(WriteFile(h, "a\nb\r\nc", -1), 6);
    EXPECT_EQ(CloseFile(h), 0);
    EXPECT_EQ(readAll(path), "first\tfield\r\nsecond\r\na\r\nb\r\nc");

    h = OpenFile(path.c_str(), VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII);
    // Zeroed, so the text read below ends in a NUL whether or not ReadFile adds one.
    char buf[64] = {};
    // The file has 28 bytes. Its four CR LF pairs each shrink to one character, which leaves 24.
    EXPECT_EQ(ReadFile(h, buf, 63), 24);
    EXPECT_STREQ(buf, "first\tfield\nsecond\na\nb\nc");
    // At the end of the file ReadFile gives 0, where ReadLine gives -2.
    EXPECT_EQ(ReadFile(h, buf, 63), 0);
    CloseFile(h);

    // Binary files keep every byte.
    const std::string bin = dir.file("b.bin");
    h = OpenFile(bin.c_str(), VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_BINARY);
    const char bytes[] = {'\r', '\n', '\0', '\n', '\xff'};
    EXPECT_EQ(WriteFile(h, bytes, 5), 5);
    // On a binary handle WriteLine ends the line with LF alone, so the file comes to 5 + 2 = 7
    // bytes.
    EXPECT_EQ(WriteLine(h, "z", 1), 1);
    EXPECT_EQ(CloseFile(h), 0);
    EXPECT_EQ(readAll(bin), std::string("\r\n\0\n\xff" "z\n", 7));
    h = OpenFile(bin.c_str(), VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_BINARY);
    EXPECT_EQ(ReadFile(h, buf, 63), 7);
    EXPECT_EQ(std::string(buf, 7), std::string("\r\n\0\n\xff" "z\n", 7));
    CloseFile(h);
}

// A truncating open leaves the old file in place until CloseFile swaps in the new contents, so a
// reader in between sees the old ones whole. The replacement must also take over the permissions
// of the file it replaces.
TEST(AtomicReplace, TruncatingWriteReplacesOnlyAtClose) {
    TempDir dir;
    const std::string path = dir.file("Kolv.ini");
    writeAll(path, "old contents\r\n");
    chmod(path.c_str(), 0640);

    for (int mode : {VAL_WRITE_ONLY, VAL_READ_WRITE}) {
        SCOPED_TRACE(mode);
        const int h = OpenFile(path.c_str(), mode, VAL_TRUNCATE, VAL_ASCII);
        ASSERT_GT(h, 0);
        WriteLine(h, mode == VAL_READ_WRITE ? "rw" : "new", -1);
        // The first three characters tell which contents are on disk: "old" during the first pass,
        // and during the second the "new" that the first pass left.
        EXPECT_EQ(readAll(path).substr(0, 3), mode == VAL_READ_WRITE ? "new" : "old");  // not yet replaced
        if (mode == VAL_READ_WRITE) {
            // The handle reads back what it wrote, not the old file.
            EXPECT_EQ(SetFilePtr(h, 0, 0), 0);
            char buf[16];
            EXPECT_EQ(ReadLine(h, buf, 15), 2);
            EXPECT_STREQ(buf, "rw");
            EXPECT_EQ(ReadLine(h, buf, 15), -2);
        }
        EXPECT_EQ(CloseFile(h), 0);
    }
    EXPECT_EQ(readAll(path), "rw\r\n");
    struct stat st;
    stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the permissions stay
    EXPECT_EQ(filesIn(dir.path()), 1u);   // no temporary left behind
}

// The size limit of 1024 bytes makes a write of 4096 fail as a full disk might. It ends with its
// block, and the same write then succeeds.
TEST(AtomicReplace, FailedWriteKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("config.Ko0");
    const std::string old = "the good configuration\r\n";
    writeAll(path, old);
    const std::string big(4096, 'x');
    {
        ScopedFileSizeLimit limit(1024);
        const int h = OpenFile(path.c_str(), VAL_READ_WRITE, VAL_TRUNCATE, VAL_ASCII);
        ASSERT_GT(h, 0);
        // The result is left unchecked here: the failure has to come out at CloseFile, which
        // decides whether the old file is replaced.
        WriteLine(h, big.c_str(), -1);
        EXPECT_EQ(CloseFile(h), -1);  // the failure is reported ...

        std::string why;
        EXPECT_FALSE(rt::writeFileAtomic(path, big, &why));
        EXPECT_NE(why.find("cannot write"), std::string::npos) << why;
    }
    EXPECT_EQ(readAll(path), old);  // ... and the old file is as it was
    EXPECT_EQ(filesIn(dir.path()), 1u);

    EXPECT_TRUE(rt::writeFileAtomic(path, big));
    EXPECT_EQ(readAll(path), big);
    // Missing parent folders are not created; the write fails.
    EXPECT_FALSE(rt::writeFileAtomic(dir.file("no/such/folder/x"), "data"));
}

// Renaming a temporary onto the link's own path would put a plain file in place of the link, so
// the write has to follow the link and replace its target.
TEST(AtomicReplace, ASymbolicLinkStaysALink) {
    TempDir dir;
    writeAll(dir.file("real.ini"), "old");
    std::filesystem::create_symlink(dir.file("real.ini"), dir.file("link.ini"));
    ASSERT_TRUE(rt::writeFileAtomic(dir.file("link.ini"), "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.ini")));
    EXPECT_EQ(readAll(dir.file("real.ini")), "new");
}

// Without VAL_TRUNCATE nothing is replaced at close: the writes go to the existing file, at its
// end or at the current position.
TEST(InPlace, AppendAndOpenAsIsWorkOnTheFileItself) {
    TempDir dir;
    const std::string path = dir.file("log.txt");
    writeAll(path, "hello\r\nworld\r\n");

    int h = OpenFile(path.c_str(), VAL_WRITE_ONLY, VAL_APPEND, VAL_ASCII);
    WriteLine(h, "more", -1);
    EXPECT_EQ(CloseFile(h), 0);
    EXPECT_EQ(readAll(path), "hello\r\nworld\r\nmore\r\n");

    // Read a line, then overwrite the next one where the reader stands.
    h = OpenFile(path.c_str(), VAL_READ_WRITE, VAL_OPEN_AS_IS, VAL_ASCII);
    char buf[16];
    EXPECT_EQ(ReadLine(h, buf, 15), 5);
    // The write must land at byte 7, just behind "hello" and its CR LF, even if the reader has
    // fetched more of the file. The new text is as long as the old, so the line after it stays
    // whole.
    EXPECT_EQ(WriteLine(h, "WORLD", -1), 5);
    EXPECT_EQ(ReadLine(h, buf, 15), 4);
    EXPECT_STREQ(buf, "more");
    EXPECT_EQ(CloseFile(h), 0);
    EXPECT_EQ(readAll(path), "hello\r\nWORLD\r\nmore\r\n");

    // Open as is creates a missing file.
    h = OpenFile(dir.file("new.txt").c_str(), VAL_READ_WRITE, VAL_OPEN_AS_IS, VAL_BINARY);
    EXPECT_GT(h, 0);
    EXPECT_EQ(CloseFile(h), 0);
    // GetFileInfo gives 1 for a file that exists, and the size pointer may be null.
    EXPECT_EQ(GetFileInfo(dir.file("new.txt").c_str(), nullptr), 1);
}

// A failed open gives -1 and a good handle is above 0. The opens that must fail are a missing
// file, a missing folder, a folder in place of a file, an unknown mode and a null name.
TEST(Handles, FailuresAndClosedHandles) {
    TempDir dir;
    EXPECT_EQ(OpenFile(dir.file("missing").c_str(), VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII), -1);
    EXPECT_EQ(OpenFile(dir.file("no/dir/x").c_str(), VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_ASCII), -1);
    EXPECT_EQ(OpenFile(dir.path().c_str(), VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII), -1);
    EXPECT_EQ(OpenFile(dir.file("x").c_str(), 7, VAL_TRUNCATE, VAL_ASCII), -1);
    EXPECT_EQ(OpenFile(nullptr, VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII), -1);

    const int h = OpenFile(dir.file("a").c_str(), VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_ASCII);
    ASSERT_GT(h, 0);
    char buf[8];
    EXPECT_EQ(ReadLine(h, buf, 7), -1);  // write-only
    EXPECT_EQ(CloseFile(h), 0);
    EXPECT_EQ(CloseFile(h), -1);
    EXPECT_EQ(WriteLine(h, "x", -1), -1);
    EXPECT_EQ(ReadFile(h, buf, 1), -1);
    // A handle kept after CloseFile therefore fails instead of reaching a file that was opened
    // later.
    const int h2 = OpenFile(dir.file("a").c_str(), VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII);
    EXPECT_GT(h2, h);  // handles are not reused
    CloseFile(h2);

    EXPECT_EQ(DeleteFile(dir.file("a").c_str()), 0);
    EXPECT_EQ(DeleteFile(dir.file("a").c_str()), -1);
    // Preset to a value other than 0, to show that the size is set to 0 for a missing file too.
    long size = 99;
    EXPECT_EQ(GetFileInfo(dir.file("a").c_str(), &size), 0);
    EXPECT_EQ(size, 0);
}

// Names written with backslashes must work in the functions that open and query files as well, not
// only when a path is put together.
TEST(Paths, BackslashesBecomeSlashes) {
    TempDir dir;
    char out[MAX_PATHNAME_LEN];
    EXPECT_EQ(MakePathname(dir.path().c_str(), "lang\\kolvdeu.lwl", out), 0);
    EXPECT_EQ(std::string(out), dir.path() + "/lang/kolvdeu.lwl");
    // Exactly one slash joins the two parts, whether or not the folder already ends in one.
    EXPECT_EQ(rt::makePathname("/a/b/", "c"), "/a/b/c");
    EXPECT_EQ(rt::makePathname("/", "c"), "/c");
    EXPECT_EQ(rt::makePathname("C:\\x", "help\\Kolv_E.chm"), "C:/x/help/Kolv_E.chm");

    std::filesystem::create_directory(dir.file("help"));
    writeAll(dir.file("help/Kolv_D.chm"), "12345");
    long size = 0;
    const std::string winPath = dir.path() + "\\help\\Kolv_D.chm";
    EXPECT_EQ(GetFileInfo(winPath.c_str(), &size), 1);
    EXPECT_EQ(size, 5);
    const int h = OpenFile(winPath.c_str(), VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_BINARY);
    EXPECT_GT(h, 0);
    CloseFile(h);

    // The name alone fills the buffer and leaves no room for the NUL. The call fails and leaves an
    // empty string, since a path cut short could name a different file.
    const std::string tooLong(MAX_PATHNAME_LEN, 'a');
    EXPECT_EQ(MakePathname("/x", tooLong.c_str(), out), -1);
    EXPECT_STREQ(out, "");
}

// KOLVDESK_PROJECT_DIR goes before the built-in project folder, and KOLVDESK_HOME before
// .config/kolvdesk under HOME. Each case has its own block, so its environment ends before the
// next one begins.
TEST(Paths, ProjectAndUserFolders) {
    TempDir dir;
    char out[MAX_PATHNAME_LEN];
    {
        testutil::ScopedEnv env("KOLVDESK_PROJECT_DIR", dir.path().c_str());
        EXPECT_EQ(GetProjectDir(out), 0);
        EXPECT_EQ(std::string(out), dir.path());
    }
    {
        testutil::ScopedEnv env("KOLVDESK_PROJECT_DIR", nullptr);
        EXPECT_EQ(GetProjectDir(out), 0);
        EXPECT_EQ(std::string(out), std::string(KOLV_DEFAULT_PROJECT_DIR));
    }
    {
        // Neither of the two levels exists yet, so the parent folder has to be created as well.
        const std::string home = dir.file("deep/kolvdesk");
        testutil::ScopedEnv env("KOLVDESK_HOME", home.c_str());
        EXPECT_EQ(rt::userDir(), home);
        EXPECT_TRUE(std::filesystem::is_directory(home));  // created on demand
        EXPECT_EQ(rt::userFile("Kolv$$$$.tmp"), home + "/Kolv$$$$.tmp");
    }
    {
        testutil::ScopedEnv env("KOLVDESK_HOME", nullptr);
        // HOME points into the temporary folder, so the test creates nothing in the real home of
        // whoever runs it.
        testutil::ScopedEnv home("HOME", dir.path().c_str());
        EXPECT_EQ(rt::userDir(), dir.path() + "/.config/kolvdesk");
        EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/.config/kolvdesk"));
    }
}

// The arguments after the range are the pattern, a flag for matching case and a flag for searching
// from the end. The blank line occurs at 21 and at 29, so the direction decides which is found.
// The result is an offset from the start of the buffer, or -1.
TEST(FindPattern, RangesCaseAndDirection) {
    const char reply[] = "HTTP/1.1 200 OK\r\nX: y\r\n\r\nBODY\r\n\r\n";
    const int n = static_cast<int>(sizeof reply - 1);
    EXPECT_EQ(FindPattern(reply, 0, n, "\r\n\r\n", 1, 0), 21);
    EXPECT_EQ(FindPattern(reply, 0, n, "\r\n\r\n", 1, 1), 29);
    EXPECT_EQ(FindPattern(reply, 0, 15, "200", 1, 0), 9);
    // "200" takes bytes 9 to 11. A range of 11 bytes ends at byte 10, one short, and the search
    // below starts at 10, one too late.
    EXPECT_EQ(FindPattern(reply, 0, 11, "200", 1, 0), -1);  // the range ends inside the text
    EXPECT_EQ(FindPattern(reply, 10, -1, "200", 1, 0), -1);
    EXPECT_EQ(FindPattern(reply, 0, n, "body", 1, 0), -1);
    EXPECT_EQ(FindPattern(reply, 0, n, "body", 0, 0), 25);
    // An empty pattern counts as not found, rather than as a match at the start.
    EXPECT_EQ(FindPattern(reply, 0, n, "", 1, 0), -1);
    const char bytes[] = {'a', '\0', 'b', 'c'};
    EXPECT_EQ(FindPattern(bytes, 0, 4, "bc", 1, 0), 2);  // NUL inside the range is data
}

// A valid character outside the code page costs one '?', malformed input one for each byte. The
// lone lead byte gives one, the encoded surrogate (ed a0 80) three and the overlong form (c0 af)
// two.
TEST(Cp1252, ConversionsBothWays) {
    EXPECT_EQ(rt::cp1252ToUtf8("Me\xdf" "ger\xe4t \x80 \x96"), "Me\xc3\x9f" "ger\xc3\xa4t \xe2\x82\xac \xe2\x80\x93");
    EXPECT_EQ(rt::utf8ToCp1252("Me\xc3\x9f" "ger\xc3\xa4t \xe2\x82\xac"), "Me\xdf" "ger\xe4t \x80");
    // Characters outside the code page and malformed bytes become '?'.
    EXPECT_EQ(rt::utf8ToCp1252("\xe4\xb8\xad|\xc3|\xed\xa0\x80|\xc0\xaf"), "?|?|???|??");
    // All 256 byte values must survive the round trip, also NUL and those for which Windows-1252
    // defines no character, so that text is not altered by being converted and saved again.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(rt::utf8ToCp1252(rt::cp1252ToUtf8(all)), all);
}

}  // namespace

namespace {

// What is not a regular file is refused at once, never waited on.
TEST(Hardening, OnlyRegularFilesAreRead) {
    TempDir dir;
    const std::string fifo = dir.file("fifo.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.file("folder.Ko0");
    std::filesystem::create_directory(folder);
    // Each of these would trouble a plain read in its own way: opening a FIFO for reading waits
    // for a writer, a folder can be opened but not read, and /dev/zero has no end.
    for (const std::string& path : {fifo, folder, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        EXPECT_LT(OpenFile(path.c_str(), VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII), 0);
        EXPECT_LT(OpenFile(path.c_str(), VAL_READ_WRITE, VAL_OPEN_AS_IS, VAL_ASCII), 0);
        std::string data;
        EXPECT_FALSE(rt::readWholeFile(path, data));
    }
}

// ReadLine drops the rest of a line that is merely too long for the buffer, but not without limit.
// For this line of 3 MiB it returns -1 instead of 499 and the first part of the text.
TEST(Hardening, AnEndlessLineIsAnErrorNotAnEndlessSkip) {
    TempDir dir;
    const std::string path = dir.file("long.txt");
    writeAll(path, "short\r\n" + std::string(3u << 20, 'x') + "\r\nnext\r\n");
    const int f = OpenFile(path.c_str(), VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII);
    ASSERT_GE(f, 0);
    char line[500];
    EXPECT_EQ(ReadLine(f, line, 499), 5);
    EXPECT_EQ(ReadLine(f, line, 499), -1);
    CloseFile(f);
}

// Both files can exist side by side where names are case-sensitive. The second name asked for
// matches neither exactly, and "KolvDEV.INI" is taken because 'K' sorts before 'k'.
TEST(Hardening, TwoSpellingsGiveTheExactNameElseTheFirstInNameOrder) {
    TempDir dir;
    writeAll(dir.file("KolvDEV.INI"), "a");
    writeAll(dir.file("kolvdev.ini"), "b");
    EXPECT_EQ(rt::findCaseInsensitive(dir.file("kolvdev.ini")), dir.file("kolvdev.ini"));
    EXPECT_EQ(rt::findCaseInsensitive(dir.file("KolvDEV.ini")), dir.file("KolvDEV.INI"));
}

// Mode 0240 lets the owner write but not read. The rewrite keeps those bits and adds 0400, which
// gives 0640.
TEST(Hardening, ARewriteKeepsTheFileReadableToItsOwner) {
    TempDir dir;
    const std::string path = dir.file("Kolv.ini");
    writeAll(path, "old");
    chmod(path.c_str(), 0240);
    ASSERT_TRUE(rt::writeFileAtomic(path, "new"));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A save that is killed leaves its temporary behind, and the next save of the same file clears it
// away. Both name and age must fit: a dot, the target's name and a random ending, and a time far
// enough back that no running save can still own it.
TEST(Hardening, StaleTemporariesOfTheSameFileGoWhenItIsWrittenAgain) {
    TempDir dir;
    const std::string target = dir.file("Kolv.ini");
    // old sets the file's time back before the save; removed is what is expected after it.
    struct Case {
        const char* name;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {".Kolv.ini.a1B2c3", true, true},     // ours, from a killed save
        {".Kolv.ini.x9Y8z7", false, false},   // ours, but a save may be under way
        {".Kolv.ini.bak", true, false},       // not our pattern
        {".KolvTCP.ini.a1B2c3", true, false}, // another file's
        {"Kolv.ini.a1B2c3", true, false},     // no leading dot
    };
    for (const Case& c : cases) {
        writeAll(dir.file(c.name), "x");
        if (c.old) {
            // The first entry is the access time, which is left alone. The second is the
            // modification time, set back 3600 seconds so that the file counts as left over.
            const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
            utimensat(AT_FDCWD, dir.file(c.name).c_str(), times, 0);
        }
    }
    ASSERT_TRUE(rt::writeFileAtomic(target, "settings"));
    for (const Case& c : cases)
        EXPECT_EQ(std::filesystem::exists(dir.file(c.name)), !c.removed) << c.name;
    EXPECT_EQ(readAll(target), "settings");
}

}  // namespace
