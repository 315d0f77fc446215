#pragma once
// The IniFile instrument: settings files of sections and tagged items.
//
// File syntax, written and read:
//   [Section]
//   Tag = 12
//   Name = "text with \"escapes\"\t\x01"
//   ; a comment
// Integers are written in decimal. Strings are written in double quotes
// with the escapes \t \n \r \" \\ and \xHH for every other control
// character; bytes from 0x80 (Windows-1252 text) are written as they are. A
// string longer than 80 characters is written as the items "Tag Line0001",
// "Tag Line0002", ... of at most 80 characters each and joined again when
// read. Lines end in CR LF; a blank line separates sections.
//
// The reader is tolerant: CR LF or LF, blanks around '=' optional, ';' and
// '#' comment lines, unquoted values taken as they stand, a byte-order mark
// skipped, a repeated section merged into the first, a repeated tag
// replacing the earlier value. Sections and tags compare without regard to
// ASCII case. It refuses (INI_ERR_SYNTAX, the object unchanged): a line that
// is neither a section, an item nor a comment, an item before the first
// section, an empty tag or section name, an unterminated section or quoted
// string, a NUL byte.
//
// Sorting on: sections and their items are written ordered by name (without
// case); off: in the order they were first put.
//
// Files are written by atomic replace (a failed write leaves the old file).
// A path whose file does not exist under that spelling but exists once in
// its folder under another case ("KolvDEV.INI" for "KolvDEV.ini") names
// that file, for reading and for writing.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Error results.
enum {
    INI_ERR_CANNOT_READ = -1,  // the file is missing or cannot be read
    INI_ERR_SYNTAX = -2,       // the file is not in the syntax above
    INI_ERR_WRITE = -3,        // the file cannot be written (the old one stays)
    INI_ERR_PARAMETER = -4,    // a null object, section or tag; a value that cannot be stored
    INI_ERR_NOT_INTEGER = -5,  // Ini_GetInt of a value that is not a decimal int
};

namespace rt {

class IniFile {
public:
    explicit IniFile(bool sorted) : sorted_(sorted) {}

    void setSorted(bool on) { sorted_ = on; }
    bool sorted() const { return sorted_; }

    void putInt(std::string_view section, std::string_view tag, long long value);
    // False when the text is too long even for 9999 line items.
    bool putString(std::string_view section, std::string_view tag, std::string_view value);
    // The value as stored (strings unescaped, long strings joined), or none.
    std::optional<std::string> getString(std::string_view section, std::string_view tag) const;
    // 1 found, 0 missing, INI_ERR_NOT_INTEGER; out is set only on 1.
    int getInt(std::string_view section, std::string_view tag, long long& out) const;

    bool hasSection(std::string_view section) const;
    bool hasItem(std::string_view section, std::string_view tag) const;
    std::size_t sectionCount() const { return sections_.size(); }
    // 0-based, in the order of the file or of the puts.
    const std::string& sectionName(std::size_t i) const { return sections_[i].name; }

    std::string toText() const;
    // Adds the text's sections and items; on a syntax fault nothing changes
    // and *errorLine (when not null) holds the 1-based line number.
    bool parse(std::string_view text, int* errorLine = nullptr);

private:
    struct Item {
        std::string tag;
        std::string value;  // the text itself, unescaped
        bool quoted = false;
    };
    struct Section {
        std::string name;
        std::vector<Item> items;
        std::unordered_map<std::string, std::size_t> index;  // lower-case tag → item
    };
    Section& section(std::string_view name);
    const Section* findSection(std::string_view name) const;
    const Item* findItem(std::string_view section, std::string_view tag) const;
    void put(std::string_view section, std::string_view tag, std::string value, bool quoted);
    void remove(Section& s, std::string_view tag);

    bool sorted_;
    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> sectionIndex_;  // lower-case name → section
};

}  // namespace rt

typedef rt::IniFile* IniText;

// A new empty object; automaticSorting 1 writes sections and items by name.
IniText Ini_New(int automaticSorting);
void Ini_Dispose(IniText ini);
int Ini_DisableSorting(IniText ini);
// 0, or INI_ERR_PARAMETER (also for a section or tag the file syntax cannot
// carry: a line break, ']' in a section, '=' in a tag, a leading '[' ';'
// '#' in a tag, blanks at either end).
int Ini_PutInt(IniText ini, const char* section, const char* tag, int value);
int Ini_PutString(IniText ini, const char* section, const char* tag, const char* value);
// 1 found (*value set), 0 missing (*value unchanged), INI_ERR_NOT_INTEGER
// (*value unchanged), INI_ERR_PARAMETER.
int Ini_GetInt(IniText ini, const char* section, const char* tag, int* value);
// 1 found: *copy is a new NUL-terminated copy the caller frees with free();
// 0 missing: *copy is left as it was. A value holding a NUL byte (from
// "\x00") ends there.
int Ini_GetStringCopy(IniText ini, const char* section, const char* tag, char** copy);
// 1 found: the value cut to bufferSize - 1 bytes and NUL-terminated; 0
// missing: the buffer is left as it was.
int Ini_GetStringIntoBuffer(IniText ini, const char* section, const char* tag, char* buffer,
                            std::size_t bufferSize);
int Ini_NumberOfSections(IniText ini);
// 1-based; the name stays valid until the object changes. 1, or 0 when
// there is no such section.
int Ini_NthSectionName(IniText ini, int sectionIndex, const char** name);
int Ini_SectionExists(IniText ini, const char* section);
int Ini_ItemExists(IniText ini, const char* section, const char* tag);
// 0, INI_ERR_WRITE.
int Ini_WriteToFile(IniText ini, const char* path);
// 0, INI_ERR_CANNOT_READ, INI_ERR_SYNTAX; the object is unchanged on failure.
int Ini_ReadFromFile(IniText ini, const char* path);

namespace rt {
// The value as a std::string; false when missing.
bool iniGetString(IniText ini, std::string_view section, std::string_view tag, std::string& out);
// Why the last Ini_WriteToFile that failed could not write (the file and the
// system's reason, e.g. "/home/u/Kolv.ini: cannot write: No space left on
// device"); empty before the first failure.
const std::string& iniWriteError();
}  // namespace rt
