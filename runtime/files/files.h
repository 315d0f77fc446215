#pragma once
// Files of the run-time: handle-based text and binary files, paths of the
// program's folders, whole-file atomic replace and the Windows-1252 text
// conversions.
//
// Paths: every path taken here may use '\' as the folder separator (the
// program's own relative paths do, "lang\kolvdeu.lwl"); it is turned into
// '/' before the file system sees it.
//
// Text files (type 1) are written with CR LF line ends and read accepting
// CR LF or a lone LF. Binary files (type 0) pass every byte unchanged.
//
// Atomic replace: OpenFile in a write mode (0 or 2) with action 0
// (truncate) never truncates the target. It writes into a temporary file in
// the target's folder; CloseFile flushes it to the disk and renames it over
// the target. When any write failed, or the flush or rename fails, CloseFile
// returns a negative result, removes the temporary file and the target keeps
// its old contents. Read/write mode 0 with truncate reads back what the
// handle wrote so far (after SetFilePtr back to it). Appending (action 1) and open-as-is (action 2) work in
// place on the target.
//
// Handles count up from 1 and are never reused within a run; a call on a
// closed or unknown handle returns -1 and does nothing.

#include <cstddef>
#include <string>
#include <string_view>

enum { MAX_PATHNAME_LEN = 1024, MAX_FILENAME_LEN = 256 };

// OpenFile modes, actions and types.
enum { VAL_READ_WRITE = 0, VAL_READ_ONLY = 1, VAL_WRITE_ONLY = 2 };
enum { VAL_TRUNCATE = 0, VAL_APPEND = 1, VAL_OPEN_AS_IS = 2 };
enum { VAL_BINARY = 0, VAL_ASCII = 1 };

// A handle (>= 1), or -1 when the file cannot be opened (a read-only open of
// a missing file, a missing folder, no permission, bad arguments).
int OpenFile(const char* path, int mode, int action, int type);
// 0, or -1 when the handle is unknown or a write on it failed (the target of
// an atomic replace then keeps its old contents).
int CloseFile(int handle);
// Reads one line into buffer (which holds maxChars + 1 bytes) without its
// line end and NUL-terminates it. Returns the number of characters stored,
// -2 at the end of the file (nothing left to read), -1 on an error. A line
// longer than maxChars is cut: the rest of it is skipped, the next call
// reads the next line; a line that runs on for more than 1 MiB past the
// buffer is an error (-1).
int ReadLine(int handle, char* buffer, int maxChars);
// Writes count bytes of text (count -1: up to the NUL) and the line end.
// Returns the number of bytes of text written, or -1.
int WriteLine(int handle, const char* text, int count);
// Reads up to count bytes; returns the number read (fewer at the end of the
// file, 0 there) or -1. A text file gives LF for each CR LF.
int ReadFile(int handle, char* buffer, int count);
// Writes count bytes (count -1: up to the NUL); returns count or -1. A text
// file writes CR LF for each LF.
int WriteFile(int handle, const char* buffer, int count);
// Moves the file position: origin 0 from the start, 1 from the current
// position, 2 from the end. Returns the new position or -1.
long SetFilePtr(int handle, long offset, int origin);
// 0, or -1 when the file does not exist, -6 when it cannot be removed.
int DeleteFile(const char* path);
// 1 when the path names an existing file (its size in *size when size is
// not null), 0 when it does not exist (*size 0), -1 on a bad argument.
int GetFileInfo(const char* path, long* size);
// First index (from buffer[0]) at which pattern occurs within the bytes
// startIndex .. startIndex + numBytes - 1 (numBytes -1: up to the NUL), or
// -1. caseSensitive 0 compares ASCII letters without case; startFromRight 1
// finds the last occurrence instead.
int FindPattern(const char* buffer, int startIndex, int numBytes, const char* pattern, int caseSensitive,
                int startFromRight);
// out (MAX_PATHNAME_LEN bytes) = dir + '/' + name, with '\' turned into '/'.
// 0, or -1 when the result does not fit (out is then empty).
int MakePathname(const char* dir, const char* name, char* out);
// out (MAX_PATHNAME_LEN bytes) = the folder that holds "MainPan.uir":
// $KOLVDESK_PROJECT_DIR when set, else the folder the build configured.
// 0, or -1 when it does not fit.
int GetProjectDir(char* out);

namespace rt {

// '\' → '/'.
std::string nativePath(std::string_view path);
// dir + '/' + name with '\' turned into '/' (no doubled separator).
std::string makePathname(std::string_view dir, std::string_view name);
// The folder that holds "MainPan.uir" (see GetProjectDir).
std::string projectDir();
// The per-user folder for the INI files and working files:
// $KOLVDESK_HOME when set, else ~/.config/kolvdesk. Created (with its
// parents) when missing; the path is returned even when that fails.
std::string userDir();
// Creates the folder and its parents (mode 0700); true when it exists afterwards.
bool makeDirs(const std::string& dir);
// userDir() joined with name ("log.dat", "Kolv.ini").
std::string userFile(std::string_view name);

// path itself when it exists or when its folder holds no other spelling of
// its name; else the first file in name order whose name matches without
// regard to ASCII case ("KolvDEV.INI" finds "KolvDEV.ini"). Backslashes
// become '/'.
std::string findCaseInsensitive(std::string_view path);

// Writes data to a temporary file in path's folder, flushes it to the disk
// and renames it over path. On any failure returns false with a reason in
// *error (when not null) and leaves path as it was.
bool writeFileAtomic(const std::string& path, std::string_view data, std::string* error = nullptr);
// The same replace for a writer that opens the file by its name (a library
// writing a workbook): beginReplace makes the temporary file next to path
// (pending.temp, open as pending.fd); the writer fills that file;
// finishReplace flushes it and renames it over path when ok, else removes it.
// Both false with a reason in *error; path is left as it was on any failure.
struct PendingReplace {
    int fd = -1;
    std::string temp;
    std::string target;
};
bool beginReplace(const std::string& path, PendingReplace& pending, std::string* error = nullptr);
bool finishReplace(PendingReplace& pending, bool ok, std::string* error = nullptr);
// True when path names a regular file (a symbolic link is followed).
bool isRegularFile(const std::string& path);
// open(2) of path only when it is a regular file (a FIFO, device or folder
// gives -1 at once, without blocking); O_CLOEXEC is added.
int openRegular(const std::string& path, int flags, unsigned mode);
// The whole file into out; false when it cannot be read (out is then empty)
// or is larger than maxBytes.
bool readWholeFile(const std::string& path, std::string& out, std::size_t maxBytes = 64u << 20);

// Windows-1252 ↔ UTF-8. The five bytes that Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control characters of the
// same number, so every byte survives a round trip. utf8ToCp1252 writes '?'
// for a character Windows-1252 cannot hold and for each byte of a malformed
// sequence.
std::string cp1252ToUtf8(std::string_view text);
std::string utf8ToCp1252(std::string_view text);

}  // namespace rt
