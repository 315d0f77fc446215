/*
 * Turns path names into native form, finds the project and user folders, converts text between
 * Windows-1252 and UTF-8, and gives the program handle-based file calls over POSIX descriptors.
 * OpenFile puts a record in a table, and the read, write and seek calls look it up by handle and
 * work through its two buffers until CloseFile takes it out. Truncating opens, writeFileAtomic and
 * the beginReplace/finishReplace pair share one scheme: createTempFor makes a neighbouring
 * temporary file, and commitTemp flushes it and renames it over the target. New contents therefore
 * reach the target's name only at the close or finish, whose result has to be checked.
 */
#include "runtime/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#ifndef KOLV_DEFAULT_PROJECT_DIR
// Used when the build defines no folder of its own; "." makes project files relative to the
// working directory.
#define KOLV_DEFAULT_PROJECT_DIR "."
#endif

namespace rt {

// Every backslash becomes a slash, so a file whose real name contains a backslash cannot be
// reached through these calls.
std::string nativePath(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

// Joins with exactly one slash: "a\b\" and "\c" give "a/b/c". A name with a leading slash still
// lands below dir; only an empty dir leaves it absolute. The root "/" keeps its slash, which is
// why the trimming stops at one character.
std::string makePathname(std::string_view dir, std::string_view name) {
    std::string d = nativePath(dir);
    std::string n = nativePath(name);
    if (d.empty()) return n;
    if (n.empty()) return d;
    while (d.size() > 1 && d.back() == '/' ) d.pop_back();
    size_t skip = 0;
    while (skip < n.size() && n[skip] == '/') ++skip;
    if (d.back() == '/') return d + n.substr(skip);
    return d + '/' + n.substr(skip);
}

// The environment is read on each call, and a variable set to an empty string counts as unset.
std::string projectDir() {
    const char* env = std::getenv("KOLVDESK_PROJECT_DIR");
    if (env && *env) return nativePath(env);
    return KOLV_DEFAULT_PROJECT_DIR;
}

// mkdir -p; true when the folder exists afterwards.
bool makeDirs(const std::string& dir) {
    if (dir.empty()) return false;
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = dir.find_last_of('/');
    // The result of the recursion is not needed: if a parent could not be made, the mkdir below
    // fails too. A slash at position 0 is the root, where the recursion ends.
    if (slash != std::string::npos && slash > 0) makeDirs(dir.substr(0, slash));
    if (::mkdir(dir.c_str(), 0700) == 0) return true;
    // EEXIST means that something of this name appeared since the stat above, or that the path
    // ended in a slash and the recursion made the folder. Either way it counts as success only if
    // it is a folder.
    return errno == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// HOME wins over the password database, and the working directory is the last resort, so the
// result is not empty unless the database entry itself is.
std::string homeDir() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

}  // namespace

// Creates the folder as a side effect, so userFile can be used for writing at once. A failure to
// create it is not reported here; it shows when a file in it is opened.
std::string userDir() {
    const char* env = std::getenv("KOLVDESK_HOME");
    std::string dir = (env && *env) ? nativePath(env) : homeDir() + "/.config/kolvdesk";
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    makeDirs(dir);
    return dir;
}

std::string userFile(std::string_view name) { return makePathname(userDir(), name); }

// Only the last component is matched without regard to case; the folder part must be spelled as on
// disk. If nothing matches, the path comes back in native form, so the caller can still create the
// file or fail on opening it.
std::string findCaseInsensitive(std::string_view path) {
    const std::string p = nativePath(path);
    struct stat st;
    // lstat, not stat: a symbolic link of the exact name counts as found even when it points
    // nowhere.
    if (p.empty() || ::lstat(p.c_str(), &st) == 0) return p;
    const size_t slash = p.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
    const std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return s;
    };
    // No file of that exact name: the first spelling in name order, so two
    // spellings in one folder still give one file, always the same.
    const std::string want = lower(base);
    std::string found;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            // readdir gives no fixed order, so the smallest name in byte order is kept. Capitals
            // sort first: of "Dev.ini" and "dev.ini", a search for "DEV.INI" gives "Dev.ini".
            if (lower(name) == want && (found.empty() || name < found)) found = name;
        }
        ::closedir(d);
    }
    if (found.empty()) return p;
    return slash == std::string::npos ? found : p.substr(0, slash + 1) + found;
}

// ---------------------------------------------------------------------------
// Open files.

namespace {

// write may take fewer bytes than offered, so the loop goes on from where it stopped, and a signal
// only causes a retry. On false, errno still holds the cause for the caller's message.
bool writeAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// "x" gives ".", "/x" gives "/" and "/a/x" gives "/a", so the result can always be opened as a
// folder name.
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A rename is a change to the folder, so the folder must be flushed too before the new name is
// sure to survive a power loss. This is best effort: by then the replace has already happened, and
// errors are ignored.
void syncFolder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(nativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opens path only when it is a regular file: a FIFO, a device or a folder is
// refused without blocking on it (O_NONBLOCK for the open, cleared after).
int openRegular(const std::string& path, int flags, unsigned mode) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st;
    // The check is made on the open descriptor rather than on the path, so it holds for the very
    // file that will be read or written.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after the close, which could overwrite errno.
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

namespace {

// Temporary files of ours (".<base>.XXXXXX") left by a write that never
// finished (the program was killed): removed when the same file is written
// again, once they are older than any write in progress could be.
constexpr time_t StaleTempSeconds = 600;

void removeStaleTemps(const std::string& dir, const std::string& base) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const std::string prefix = "." + base + ".";
    const time_t now = ::time(nullptr);
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // The six characters are those mkostemp puts in place of XXXXXX. For base "a.ini" the
        // prefix ".a.ini." has 7 characters, so only names of 13 are looked at.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        bool ours = true;
        for (size_t i = prefix.size(); i < name.size(); ++i)
            ours = ours && std::isalnum(static_cast<unsigned char>(name[i]));
        struct stat st;
        const std::string path = dir + "/" + name;
        if (ours && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > StaleTempSeconds)
            ::unlink(path.c_str());
    }
    ::closedir(d);
}

// A temporary file next to target, with target's permissions (or those a
// new file would get). Returns the descriptor and the temporary's path.
int createTempFor(const std::string& target, std::string& tempPath, std::string* error) {
    struct stat st;
    mode_t perms;
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            if (error) *error = target + ": not a regular file";
            return -1;
        }
        // A rewrite never leaves a file its owner cannot read or write.
        perms = (st.st_mode & 07777) | S_IRUSR | S_IWUSR;
    } else {
        // The mask can only be read by setting it, so it is set to 0 and put back at once. A mask
        // of 022 gives 0644. The fchmod below is needed because mkostemp creates the file with
        // 0600.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        perms = 0666 & ~mask;
    }
    // The temporary file must be in the target's own folder, because rename cannot move a file to
    // another file system.
    const std::string dir = folderOf(target);
    const size_t slash = target.find_last_of('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    removeStaleTemps(dir, base);
    std::string tmpl = dir + "/." + base + ".XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    const int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = dir + ": cannot create a temporary file: " + std::strerror(errno);
        return -1;
    }
    ::fchmod(fd, perms);
    tempPath.assign(buf.data());
    return fd;
}

// The file an atomic replace renames over: a symbolic link is followed so
// that the link stays and its file is replaced.
std::string replaceTarget(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string r(real);
            // realpath allocated this buffer with malloc, as it was given a null pointer, so it is
            // released with free.
            std::free(real);
            return r;
        }
    }
    return path;
}

// Finishes an atomic replace: flush, close, rename. On failure the
// temporary file is removed and the target left alone.
bool commitTemp(int fd, const std::string& temp, const std::string& target, bool ok, std::string* error) {
    // The data is flushed before the rename; otherwise a crash could leave the target's name on a
    // file whose contents never reached the disk. With ok false on entry, no message is written
    // here, so the caller's own error text stays.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        if (error) *error = target + ": cannot flush: " + std::strerror(errno);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        if (error) *error = target + ": cannot close: " + std::strerror(errno);
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        if (error) *error = target + ": cannot replace: " + std::strerror(errno);
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    syncFolder(folderOf(target));
    return true;
}

// One open file, owned by the table. At most one of its two buffers holds data: fill writes out
// wbuf before it reads, and put gives back the read-ahead before it appends. Reads and writes can
// therefore alternate on one handle without losing the position.
struct OpenFileRec {
    int fd = -1;
    bool canRead = false;
    bool canWrite = false;
    bool text = false;
    // True when fd is a temporary file that is to replace target at the close; only then does temp
    // name a file to be removed.
    bool atomic = false;
    bool failed = false;  // a write failed: the close reports it
    std::string target;
    std::string temp;
    std::vector<char> rbuf;
    // The bytes read but not yet handed out are rbuf[rpos] up to, not including, rbuf[rlen].
    size_t rpos = 0, rlen = 0;
    std::string wbuf;

    OpenFileRec() = default;
    // A copy would close the same descriptor twice and could unlink a temporary file still in use.
    OpenFileRec(const OpenFileRec&) = delete;
    OpenFileRec& operator=(const OpenFileRec&) = delete;
    // A handle never closed (the program ended first): an atomic write is
    // abandoned, so the target keeps its old contents and no temporary stays.
    ~OpenFileRec() {
        // A descriptor of -1 means that the open failed or that CloseFile has taken the descriptor
        // over.
        if (fd < 0) return;
        ::close(fd);
        if (atomic) ::unlink(temp.c_str());
    }

    // A failure is remembered: later calls return false even with an empty buffer. The buffer is
    // cleared after a failure as well, since a retry could write a part of it twice.
    bool flushWrites() {
        if (wbuf.empty()) return !failed;
        if (!writeAll(fd, wbuf.data(), wbuf.size())) failed = true;
        wbuf.clear();
        return !failed;
    }
    // Before a write: hand back read-ahead so the write lands where the
    // reader stands.
    void dropReadAhead() {
        // The descriptor is ahead of the reader by the unread bytes. With 65536 bytes read and 10
        // handed out, it moves back 65526, to offset 10.
        if (rpos < rlen) ::lseek(fd, -static_cast<off_t>(rlen - rpos), SEEK_CUR);
        rpos = rlen = 0;
    }
    // 1 more data, 0 end of file, -1 error.
    int fill() {
        if (rpos < rlen) return 1;
        if (!wbuf.empty() && !flushWrites()) return -1;
        if (rbuf.empty()) rbuf.resize(64 * 1024);
        for (;;) {
            const ssize_t r = ::read(fd, rbuf.data(), rbuf.size());
            if (r < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            rpos = 0;
            // At the end of the file rlen becomes 0, so the next call reads again and sees data
            // that has been added since.
            rlen = static_cast<size_t>(r);
            return r > 0 ? 1 : 0;
        }
    }
    // Next byte (0..255), -1 at the end, -2 on an error.
    int next() {
        const int f = fill();
        if (f <= 0) return f == 0 ? -1 : -2;
        return static_cast<unsigned char>(rbuf[rpos++]);
    }
    // Same codes as next, but the byte stays in the buffer. It may refill the buffer, so a byte
    // needed later must have been copied out before.
    int peek() {
        const int f = fill();
        if (f <= 0) return f == 0 ? -1 : -2;
        return static_cast<unsigned char>(rbuf[rpos]);
    }
    // True may only mean that the bytes are buffered; a disk error can show later, at a flush, a
    // seek or the close. After a failed write nothing more is accepted.
    bool put(const char* data, size_t n) {
        if (failed) return false;
        dropReadAhead();
        wbuf.append(data, n);
        if (wbuf.size() >= 64 * 1024) return flushWrites();
        return true;
    }
};

// Handles count up from 1 and are not reused, so a handle that has been closed fails the lookup
// instead of reaching another file.
int nextHandle = 1;
std::map<int, std::unique_ptr<OpenFileRec>>& files() {
    static std::map<int, std::unique_ptr<OpenFileRec>> table;
    return table;
}

OpenFileRec* lookup(int handle) {
    auto it = files().find(handle);
    return it == files().end() ? nullptr : it->second.get();
}

}  // namespace

bool writeFileAtomic(const std::string& path, std::string_view data, std::string* error) {
    if (path.empty()) {
        if (error) *error = "empty path";
        return false;
    }
    const std::string target = replaceTarget(nativePath(path));
    std::string temp;
    const int fd = createTempFor(target, temp, error);
    if (fd < 0) return false;
    const bool ok = writeAll(fd, data.data(), data.size());
    // The message is built before commitTemp, whose close and unlink could change errno.
    if (!ok && error) *error = target + ": cannot write: " + std::strerror(errno);
    return commitTemp(fd, temp, target, ok, error);
}

// On success the caller writes to pending.fd itself and must then call finishReplace, also after a
// failed write, with ok false, so that the temporary file is removed.
bool beginReplace(const std::string& path, PendingReplace& pending, std::string* error) {
    pending = PendingReplace{};
    if (path.empty()) {
        if (error) *error = "empty path";
        return false;
    }
    pending.target = replaceTarget(nativePath(path));
    pending.fd = createTempFor(pending.target, pending.temp, error);
    return pending.fd >= 0;
}

bool finishReplace(PendingReplace& pending, bool ok, std::string* error) {
    if (pending.fd < 0) return false;
    const int fd = pending.fd;
    // Cleared before the commit, so a second finishReplace returns false and does not close the
    // descriptor again.
    pending.fd = -1;
    return commitTemp(fd, pending.temp, pending.target, ok, error);
}

bool readWholeFile(const std::string& path, std::string& out, std::size_t maxBytes) {
    out.clear();
    const int fd = openRegular(nativePath(path), O_RDONLY, 0);
    if (fd < 0) return false;
    char buf[65536];
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            out.clear();
            return false;
        }
        if (r == 0) break;
        // Checked before the append: a file of exactly maxBytes is accepted, one byte more fails.
        // On failure out is left empty, never partly filled.
        if (out.size() + static_cast<size_t>(r) > maxBytes) {
            ::close(fd);
            out.clear();
            return false;
        }
        out.append(buf, static_cast<size_t>(r));
    }
    ::close(fd);
    return true;
}

// ---------------------------------------------------------------------------
// Windows-1252.

namespace {
// Code points of 0x80..0x9F; the undefined five keep their C1 value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Three bytes are enough here, since the largest code point passed in is 0x2122. Example: 0xE4
// gives 0xC3 0xA4.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
}  // namespace

std::string cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (const char ch : text) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else if (b < 0xA0)
            appendUtf8(out, kCp1252High[b - 0x80]);
        else
            appendUtf8(out, b);
    }
    return out;
}

// A malformed byte gives one '?' and the scan resumes at the very next byte; a well-formed
// character outside Windows-1252 gives a single '?' for its whole sequence. Example: E2 82 AC
// decodes to 0x20AC, entry 0 of the table, and becomes 0x80.
std::string utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0;
        if ((b & 0xE0) == 0xC0) {
            len = 2;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
            cp = b & 0x07;
        }
        // A length of 0 marks a byte that cannot start a sequence, such as a lone continuation
        // byte. The second test catches a sequence cut off by the end of the text.
        bool ok = len > 0 && i + static_cast<size_t>(len) <= text.size();
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((c & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms and surrogates are malformed.
        if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
                   (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
            ok = false;
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        i += static_cast<size_t>(len);
        char byte = '?';
        // From 0xA0 to 0xFF code point and byte are the same; the rest is searched for in the
        // table, where k stands for byte 0x80 + k.
        if (cp >= 0xA0 && cp <= 0xFF) {
            byte = static_cast<char>(cp);
        } else {
            for (int k = 0; k < 32; ++k)
                if (kCp1252High[k] == cp) {
                    byte = static_cast<char>(0x80 + k);
                    break;
                }
        }
        out += byte;
    }
    return out;
}

}  // namespace rt

// ---------------------------------------------------------------------------
// The run-time calls.

int OpenFile(const char* path, int mode, int action, int type) {
    using rt::OpenFileRec;
    if (!path || !*path) return -1;
    // The range tests here and below rely on the header numbering these constants consecutively.
    if (mode < VAL_READ_WRITE || mode > VAL_WRITE_ONLY) return -1;
    if (action < VAL_TRUNCATE || action > VAL_OPEN_AS_IS) return -1;
    if (type != VAL_BINARY && type != VAL_ASCII) return -1;

    auto rec = std::make_unique<OpenFileRec>();
    rec->text = type == VAL_ASCII;
    rec->canRead = mode != VAL_WRITE_ONLY;
    rec->canWrite = mode != VAL_READ_ONLY;
    const std::string p = rt::nativePath(path);
    // The action is checked but has no effect on a read-only open: VAL_TRUNCATE does not empty the
    // file then.
    if (mode == VAL_READ_ONLY) {
        rec->fd = rt::openRegular(p, O_RDONLY, 0);
    } else if (action == VAL_TRUNCATE) {
        rec->target = rt::replaceTarget(p);
        // Writes go to the temporary file, and the target keeps its old contents until CloseFile
        // succeeds.
        rec->fd = rt::createTempFor(rec->target, rec->temp, nullptr);
        rec->atomic = rec->fd >= 0;
    } else {
        // These opens change the file in place, without a temporary file. Without O_APPEND,
        // writing starts at offset 0 over the old bytes and the rest of the file stays.
        int flags = (mode == VAL_READ_WRITE ? O_RDWR : O_WRONLY) | O_CREAT | O_CLOEXEC;
        if (action == VAL_APPEND) flags |= O_APPEND;
        rec->fd = rt::openRegular(p, flags, 0666);
    }
    if (rec->fd < 0) return -1;
    const int handle = rt::nextHandle++;
    rt::files()[handle] = std::move(rec);
    return handle;
}

int CloseFile(int handle) {
    auto it = rt::files().find(handle);
    if (it == rt::files().end()) return -1;
    // The record leaves the table first, so the handle is invalid afterwards whether or not the
    // close succeeds.
    std::unique_ptr<rt::OpenFileRec> rec = std::move(it->second);
    rt::files().erase(it);
    // False also when an earlier write failed, in which case commitTemp drops the temporary file
    // and leaves the target alone.
    bool ok = rec->flushWrites();
    const int fd = rec->fd;
    rec->fd = -1;  // closed below, whatever happens
    if (rec->atomic) return rt::commitTemp(fd, rec->temp, rec->target, ok, nullptr) ? 0 : -1;
    if (::close(fd) != 0) ok = false;
    return ok ? 0 : -1;
}

// The most a line may run past the caller's buffer before ReadLine gives up
// on it: a file with an endless line is no text file of ours.
constexpr long MaxLineSkip = 1L << 20;

// Returns the number of characters stored, 0 for an empty line, -2 at the end of the file and -1
// on an error. The buffer needs maxChars + 1 bytes for the terminator. A longer line is cut and
// its rest skipped: with maxChars 3, "abcdef" gives "abc", and the next call starts on the next
// line.
int ReadLine(int handle, char* buffer, int maxChars) {
    rt::OpenFileRec* f = rt::lookup(handle);
    if (!f || !f->canRead || !buffer) return -1;
    if (maxChars < 0) maxChars = 0;
    int stored = 0;
    long skipped = 0;
    bool any = false;
    for (;;) {
        const int c = f->next();
        // The codes are crossed: next gives -2 for an error and -1 for the end, while this
        // function returns -1 for an error and -2 for the end.
        if (c == -2) {
            buffer[stored] = '\0';
            return -1;
        }
        if (c == -1) {
            buffer[stored] = '\0';
            // A last line without a line end is still returned as a line; -2 comes only when not a
            // single byte was left.
            return any ? stored : -2;
        }
        any = true;
        if (c == '\n') break;
        // Only "\r\n" ends the line, in binary files too; a carriage return standing alone is kept
        // as a character.
        if (c == '\r') {
            const int n = f->peek();
            if (n == '\n') {
                f->next();
                break;
            }
        }
        if (stored < maxChars) {
            buffer[stored++] = static_cast<char>(c);
        } else if (++skipped > MaxLineSkip) {
            buffer[stored] = '\0';
            return -1;
        }
    }
    buffer[stored] = '\0';
    return stored;
}

// A negative count means the whole string. The result is the length of the text without the line
// end, which takes two bytes in a text file and one in a binary file.
int WriteLine(int handle, const char* text, int count) {
    rt::OpenFileRec* f = rt::lookup(handle);
    if (!f || !f->canWrite || !text) return -1;
    const size_t n = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    if (!f->put(text, n)) return -1;
    if (!f->put(f->text ? "\r\n" : "\n", f->text ? 2 : 1)) return -1;
    return static_cast<int>(n);
}

int ReadFile(int handle, char* buffer, int count) {
    rt::OpenFileRec* f = rt::lookup(handle);
    if (!f || !f->canRead || !buffer || count < 0) return -1;
    int got = 0;
    while (got < count) {
        const int c = f->next();
        // Bytes already read are handed over first; an error is reported as -1 only when there are
        // none. The buffer is not terminated.
        if (c == -2) return got > 0 ? got : -1;
        if (c == -1) break;
        // In a text file "\r\n" arrives as "\n": the carriage return is dropped and not counted,
        // and the next round delivers the newline.
        if (f->text && c == '\r' && f->peek() == '\n') continue;
        buffer[got++] = static_cast<char>(c);
    }
    return got;
}

int WriteFile(int handle, const char* buffer, int count) {
    rt::OpenFileRec* f = rt::lookup(handle);
    if (!f || !f->canWrite || !buffer) return -1;
    const size_t n = count < 0 ? std::strlen(buffer) : static_cast<size_t>(count);
    if (!f->text) return f->put(buffer, n) ? static_cast<int>(n) : -1;
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        // A newline without a carriage return before it gets one. start stays on the newline,
        // which goes out with the next piece: "a\nb" is put as "a", "\r", "\nb". The result counts
        // the caller's bytes, 3 here, not the 4 written.
        if (buffer[i] == '\n' && (i == 0 || buffer[i - 1] != '\r')) {
            if (!f->put(buffer + start, i - start) || !f->put("\r", 1)) return -1;
            start = i;
        }
    }
    if (!f->put(buffer + start, n - start)) return -1;
    return static_cast<int>(n);
}

long SetFilePtr(int handle, long offset, int origin) {
    rt::OpenFileRec* f = rt::lookup(handle);
    if (!f || origin < 0 || origin > 2) return -1;
    if (!f->flushWrites()) return -1;
    // Needed for origin 1: without it the offset would count from the end of the read-ahead
    // instead of from the reader's position.
    f->dropReadAhead();
    const off_t pos = ::lseek(f->fd, offset, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END);
    return pos < 0 ? -1 : static_cast<long>(pos);
}

int DeleteFile(const char* path) {
    if (!path || !*path) return -1;
    const std::string p = rt::nativePath(path);
    struct stat st;
    // lstat makes a symbolic link itself the thing deleted, even one that points nowhere. A path
    // that cannot be looked up gives -1, a folder or a refused removal -6.
    if (::lstat(p.c_str(), &st) != 0) return -1;
    if (S_ISDIR(st.st_mode)) return -6;
    return ::unlink(p.c_str()) == 0 ? 0 : -6;
}

// Returns 1 for a regular file, 0 for a missing path or something else such as a folder, and -1
// for a null path. Links are followed, and size is 0 unless the result is 1.
int GetFileInfo(const char* path, long* size) {
    if (size) *size = 0;
    if (!path) return -1;
    struct stat st;
    if (::stat(rt::nativePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    if (size) *size = static_cast<long>(st.st_size);
    return 1;
}

// Searches numBytes bytes from startIndex, or up to the terminator when numBytes is negative. The
// index returned counts from the start of buffer, not from startIndex.
int FindPattern(const char* buffer, int startIndex, int numBytes, const char* pattern, int caseSensitive,
                int startFromRight) {
    if (!buffer || !pattern || startIndex < 0) return -1;
    const size_t plen = std::strlen(pattern);
    size_t n = numBytes < 0 ? std::strlen(buffer + startIndex) : static_cast<size_t>(numBytes);
    // Also keeps the unsigned subtraction for last from wrapping.
    if (plen == 0 || plen > n) return -1;
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    auto matchAt = [&](size_t at) {
        for (size_t k = 0; k < plen; ++k) {
            const unsigned char a = static_cast<unsigned char>(buffer[at + k]);
            const unsigned char b = static_cast<unsigned char>(pattern[k]);
            if (caseSensitive ? a != b : lower(a) != lower(b)) return false;
        }
        return true;
    };
    const size_t first = static_cast<size_t>(startIndex);
    // Last place where the whole pattern still fits: start 2, 5 bytes and a pattern of 3 give 4.
    const size_t last = first + n - plen;
    if (startFromRight) {
        // The decrement comes after the comparison, so at runs from last down to first and the
        // loop ends properly even when first is 0.
        for (size_t at = last + 1; at-- > first;)
            if (matchAt(at)) return static_cast<int>(at);
    } else {
        for (size_t at = first; at <= last; ++at)
            if (matchAt(at)) return static_cast<int>(at);
    }
    return -1;
}

namespace {
int copyOut(const std::string& s, char* out) {
    if (!out) return -1;
    // The limit includes the terminator, so out must have room for MAX_PATHNAME_LEN bytes. A
    // longer path gives an empty string and -1 rather than a cut path that could name another
    // file.
    if (s.size() >= MAX_PATHNAME_LEN) {
        out[0] = '\0';
        return -1;
    }
    std::memcpy(out, s.c_str(), s.size() + 1);
    return 0;
}
}  // namespace

int MakePathname(const char* dir, const char* name, char* out) {
    return copyOut(rt::makePathname(dir ? dir : "", name ? name : ""), out);
}

int GetProjectDir(char* out) { return copyOut(rt::projectDir(), out); }
