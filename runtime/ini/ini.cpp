/*
 * Keeps settings as sections of tagged items and turns them into INI text and back. A read runs
 * from the file through parse, which collects the whole text before section and put store it; a
 * write runs from toText through a comparison with the old file to an atomic replace. Sections and
 * items sit in vectors in the order they were put, each vector with a map from lower-case name to
 * position, and the two must change together. The C-style functions at the end wrap the object and
 * turn its results into return codes.
 */
#include "runtime/ini/ini.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/files/files.h"

namespace rt {

namespace {

// Counted in bytes. getString joins pieces of whatever length, so text stored with another piece
// size still reads back.
constexpr std::size_t kLineChars = 80;
// The number in a line tag has four digits, so 80 * 9999 = 799920 bytes is the longest string
// putString takes.
constexpr int kMaxLines = 9999;
constexpr std::size_t kMaxFileBytes = 16u << 20;

// Shifts only A to Z ('A' 65 becomes 'a' 97), so index keys do not depend on the locale. Every
// lookup and every insert into an index has to pass through here.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// Returns a view into the caller's text, which must outlive it. CR and LF are not blanks here;
// parse takes them off itself.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// lineTag("Name", 3) gives "Name Line0003". putString and getString both rely on this form, so
// changing it makes long strings in existing files unreadable.
std::string lineTag(std::string_view tag, int n) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, " Line%04d", n);
    return std::string(tag) + suffix;
}

// Quotes, backslashes and control characters need escapes because parse splits at line breaks and
// unescape stops at the first bare quote. For byte 0x1F the high four bits give '1' and the low
// four 'F'.
std::string escape(std::string_view raw) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(raw.size() + 2);
    out += '"';
    for (const char ch : raw) {
        // Where char is signed, bytes from 0x80 are negative: without the cast they would pass for
        // control characters and index hex out of range.
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\x";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The quoted string starting at s[0] == '"'; false when it is unterminated.
bool unescape(std::string_view s, std::string& out) {
    out.clear();
    // Starts behind the opening quote. Text after the closing quote is ignored.
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') return true;
        // A backslash at the very end has nothing to escape: it is kept, and the loop then ends
        // without a closing quote, which gives false.
        if (c != '\\' || i + 1 >= s.size()) {
            out += c;
            continue;
        }
        const char e = s[++i];
        switch (e) {
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case 'x': {
                // \x41 gives h = 4 and l = 1, so 4 * 16 + 1 = 65, 'A'. A digit beyond the end of
                // the text counts as -1.
                const int h = i + 1 < s.size() ? hexDigit(s[i + 1]) : -1;
                const int l = i + 2 < s.size() ? hexDigit(s[i + 2]) : -1;
                if (h >= 0 && l >= 0) {
                    out += static_cast<char>(h * 16 + l);
                    i += 2;
                } else {
                    out += "\\x";  // not an escape: kept as written
                }
                break;
            }
            default:
                // An unknown escape keeps its backslash, so a hand-written "C:\data" comes through
                // whole.
                out += '\\';
                out += e;
        }
    }
    return false;
}

}  // namespace

// Finds the section or creates it. Creating one may move the vector, so a Section reference does
// not survive the creation of another section. The first spelling stays: a later "MAIN" finds
// "Main".
IniFile::Section& IniFile::section(std::string_view name) {
    const std::string key = lower(name);
    auto it = sectionIndex_.find(key);
    if (it != sectionIndex_.end()) return sections_[it->second];
    // Before push_back, size() is the position the new section will get. Sections are never
    // removed, so these positions stay valid.
    sectionIndex_[key] = sections_.size();
    sections_.push_back(Section{std::string(name), {}, {}});
    return sections_.back();
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
    auto it = sectionIndex_.find(lower(name));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

const IniFile::Item* IniFile::findItem(std::string_view sectionName, std::string_view tag) const {
    const Section* s = findSection(sectionName);
    if (!s) return nullptr;
    auto it = s->index.find(lower(tag));
    return it == s->index.end() ? nullptr : &s->items[it->second];
}

// A known tag keeps its place and first spelling and only changes its value; a new one goes to the
// end. The other storage form of the tag is not looked at here: putInt and putString clear it
// first.
void IniFile::put(std::string_view sectionName, std::string_view tag, std::string value, bool quoted) {
    Section& s = section(sectionName);
    const std::string key = lower(tag);
    auto it = s.index.find(key);
    if (it != s.index.end()) {
        s.items[it->second].value = std::move(value);
        s.items[it->second].quoted = quoted;
        return;
    }
    s.index[key] = s.items.size();
    s.items.push_back(Item{std::string(tag), std::move(value), quoted});
}

// Erasing moves the later items down by one, so all positions are rebuilt: with items a, b, c,
// removing a takes b from 1 to 0. A missing tag changes nothing.
void IniFile::remove(Section& s, std::string_view tag) {
    auto it = s.index.find(lower(tag));
    if (it == s.index.end()) return;
    s.items.erase(s.items.begin() + static_cast<long>(it->second));
    s.index.clear();
    for (std::size_t i = 0; i < s.items.size(); ++i) s.index[lower(s.items[i].tag)] = i;
}

void IniFile::putInt(std::string_view sectionName, std::string_view tag, long long value) {
    Section& s = section(sectionName);
    // Pieces of an earlier long string would be hidden by the plain item in getString but still be
    // written to the file. The loop ends at the first missing number, as the join in getString
    // does.
    for (int n = 1; s.index.count(lower(lineTag(tag, n))); ++n) remove(s, lineTag(tag, n));
    put(sectionName, tag, std::to_string(value), false);
}

bool IniFile::putString(std::string_view sectionName, std::string_view tag, std::string_view value) {
    // Checked before anything changes, so a refused value leaves the old one in place.
    if (value.size() > kLineChars * kMaxLines) return false;
    Section& s = section(sectionName);
    // Drop what an earlier value left in the other form; a plain value
    // replaces a plain one where it stands.
    for (int n = 1; s.index.count(lower(lineTag(tag, n))); ++n) remove(s, lineTag(tag, n));
    if (value.size() <= kLineChars) {
        put(sectionName, tag, std::string(value), true);
        return true;
    }
    // getString tries the plain tag first, so an old short value left here would hide the new
    // pieces.
    remove(s, tag);
    // A value of 200 bytes becomes Line0001 and Line0002 with 80 bytes each and Line0003 with 40.
    int n = 1;
    for (std::size_t at = 0; at < value.size(); at += kLineChars, ++n)
        put(sectionName, lineTag(tag, n), std::string(value.substr(at, kLineChars)), true);
    return true;
}

std::optional<std::string> IniFile::getString(std::string_view sectionName, std::string_view tag) const {
    if (const Item* item = findItem(sectionName, tag)) return item->value;
    // Without a first piece the tag counts as missing, even when later pieces exist.
    const Item* first = findItem(sectionName, lineTag(tag, 1));
    if (!first) return std::nullopt;
    std::string joined = first->value;
    for (int n = 2; n <= kMaxLines; ++n) {
        const Item* part = findItem(sectionName, lineTag(tag, n));
        if (!part) break;
        joined += part->value;
    }
    return joined;
}

int IniFile::getInt(std::string_view sectionName, std::string_view tag, long long& out) const {
    const std::optional<std::string> v = getString(sectionName, tag);
    if (!v) return 0;
    // Quoting plays no part: a value stored as "12" in quotes counts as an integer too.
    std::string_view t = trim(*v);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    long long n = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), n, 10);
    // The whole text must be used up: "12" passes, "12 mm" stops at the blank and is refused, and
    // so is a number beyond long long.
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return INI_ERR_NOT_INTEGER;
    out = n;
    return 1;
}

bool IniFile::hasSection(std::string_view name) const { return findSection(name) != nullptr; }

// Goes through getString because a long string has no item under its own tag, only under the
// numbered ones.
bool IniFile::hasItem(std::string_view sectionName, std::string_view tag) const {
    return getString(sectionName, tag).has_value();
}

std::string IniFile::toText() const {
    // Pointers are sorted, not the sections themselves: the indexes hold positions, which moving
    // the sections would make wrong.
    std::vector<const Section*> order;
    for (const Section& s : sections_) order.push_back(&s);
    if (sorted_)
        std::stable_sort(order.begin(), order.end(),
                         [](const Section* a, const Section* b) { return lower(a->name) < lower(b->name); });
    std::string out;
    bool first = true;
    for (const Section* s : order) {
        if (!first) out += "\r\n";
        first = false;
        out += '[';
        out += s->name;
        out += "]\r\n";
        std::vector<const Item*> items;
        for (const Item& i : s->items) items.push_back(&i);
        if (sorted_)
            std::stable_sort(items.begin(), items.end(),
                             [](const Item* a, const Item* b) { return lower(a->tag) < lower(b->tag); });
        for (const Item* i : items) {
            out += i->tag;
            out += " = ";
            out += i->quoted ? escape(i->value) : i->value;
            out += "\r\n";
        }
    }
    return out;
}

bool IniFile::parse(std::string_view text, int* errorLine) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Lines are collected in this form and applied after the loop, so a fault in the last line
    // still leaves the object as it was.
    struct Parsed {
        std::string section, tag, value;
        bool quoted;
        bool isSection;
    };
    std::vector<Parsed> parsed;
    bool inSection = false;
    int lineNo = 0;
    std::size_t pos = 0;
    auto fail = [&]() {
        if (errorLine) *errorLine = lineNo;
        return false;
    };
    std::string current;
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        ++lineNo;
        if (line.find('\0') != std::string_view::npos) return fail();
        // The CR goes before trim, which would stop at it and leave the blanks in front of it.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos) return fail();
            // For "[Main]" close is 5, so substr(1, 4) gives "Main".
            const std::string_view name = trim(line.substr(1, close - 1));
            const std::string_view rest = trim(line.substr(close + 1));
            if (name.empty() || (!rest.empty() && rest.front() != ';' && rest.front() != '#')) return fail();
            current = std::string(name);
            inSection = true;
            // The section gets an entry of its own so that one without items exists after the read
            // too.
            parsed.push_back(Parsed{current, {}, {}, false, true});
            continue;
        }
        // The first '=' splits, so a value may hold more of them: "a = b=c" gives tag a and value
        // b=c.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || !inSection) return fail();
        const std::string_view tag = trim(line.substr(0, eq));
        const std::string_view raw = trim(line.substr(eq + 1));
        if (tag.empty()) return fail();
        Parsed p{current, std::string(tag), {}, false, false};
        if (!raw.empty() && raw.front() == '"') {
            if (!unescape(raw, p.value)) return fail();
            p.quoted = true;
        } else {
            // A ';' or '#' behind an unquoted value is part of the value, not a comment.
            p.value = std::string(raw);
        }
        parsed.push_back(std::move(p));
    }
    for (Parsed& p : parsed) {
        if (p.isSection)
            section(p.section);
        else
            put(p.section, p.tag, std::move(p.value), p.quoted);
    }
    return true;
}

// Changes out only when the value is found, and keeps what follows a NUL byte, where the C-style
// getters stop.
bool iniGetString(IniText ini, std::string_view sectionName, std::string_view tag, std::string& out) {
    if (!ini) return false;
    std::optional<std::string> v = ini->getString(sectionName, tag);
    if (!v) return false;
    out = std::move(*v);
    return true;
}

}  // namespace rt

namespace {
// Names the file syntax can carry back: no line breaks or NUL, no ']' in a
// section, no '=' in a tag, no comment or section start, no outer blanks.
bool validName(const char* name, bool isSection) {
    if (!name || !*name) return false;
    const std::string_view n(name);
    if (rt::trim(n).size() != n.size()) return false;
    if (n.find_first_of(isSection ? "]\r\n" : "=\r\n") != std::string_view::npos) return false;
    // A section may begin with these characters, since it is written behind a '['.
    return isSection || (n.front() != '[' && n.front() != ';' && n.front() != '#');
}
}  // namespace

// The caller owns the object and ends it with Ini_Dispose.
IniText Ini_New(int automaticSorting) { return new rt::IniFile(automaticSorting != 0); }

void Ini_Dispose(IniText ini) { delete ini; }

int Ini_DisableSorting(IniText ini) {
    if (!ini) return INI_ERR_PARAMETER;
    ini->setSorted(false);
    return 0;
}

int Ini_PutInt(IniText ini, const char* section, const char* tag, int value) {
    if (!ini || !validName(section, true) || !validName(tag, false)) return INI_ERR_PARAMETER;
    ini->putInt(section, tag, value);
    return 0;
}

int Ini_PutString(IniText ini, const char* section, const char* tag, const char* value) {
    if (!ini || !validName(section, true) || !validName(tag, false)) return INI_ERR_PARAMETER;
    // A null value is stored as the empty string.
    return ini->putString(section, tag, value ? value : "") ? 0 : INI_ERR_PARAMETER;
}

int Ini_GetInt(IniText ini, const char* section, const char* tag, int* value) {
    if (!ini || !section || !tag || !value) return INI_ERR_PARAMETER;
    long long v = 0;
    const int r = ini->getInt(section, tag, v);
    if (r != 1) return r;
    // getInt works in long long: 3000000000 passes there but does not fit a 32-bit int, so it is
    // refused rather than cut.
    if (v < INT_MIN || v > INT_MAX) return INI_ERR_NOT_INTEGER;
    *value = static_cast<int>(v);
    return 1;
}

int Ini_GetStringCopy(IniText ini, const char* section, const char* tag, char** copy) {
    if (!ini || !section || !tag || !copy) return INI_ERR_PARAMETER;
    const std::optional<std::string> v = ini->getString(section, tag);
    if (!v) return 0;
    const std::size_t n = std::strlen(v->c_str());
    char* out = static_cast<char*>(std::malloc(n + 1));
    if (!out) return INI_ERR_PARAMETER;
    std::memcpy(out, v->c_str(), n + 1);
    *copy = out;
    return 1;
}

int Ini_GetStringIntoBuffer(IniText ini, const char* section, const char* tag, char* buffer,
                            std::size_t bufferSize) {
    if (!ini || !section || !tag || !buffer || bufferSize == 0) return INI_ERR_PARAMETER;
    const std::optional<std::string> v = ini->getString(section, tag);
    if (!v) return 0;
    // One byte is kept for the NUL: a 10-byte value and a buffer of 8 copy 7 bytes. A cut value
    // still returns 1.
    const std::size_t n = std::min(std::strlen(v->c_str()), bufferSize - 1);
    std::memcpy(buffer, v->data(), n);
    buffer[n] = '\0';
    return 1;
}

int Ini_NumberOfSections(IniText ini) { return ini ? static_cast<int>(ini->sectionCount()) : 0; }

// Counts in the order the sections were first put, even when sorting makes toText write them by
// name.
int Ini_NthSectionName(IniText ini, int sectionIndex, const char** name) {
    if (!ini || !name || sectionIndex < 1 || static_cast<std::size_t>(sectionIndex) > ini->sectionCount()) return 0;
    *name = ini->sectionName(static_cast<std::size_t>(sectionIndex - 1)).c_str();
    return 1;
}

int Ini_SectionExists(IniText ini, const char* section) { return ini && section && ini->hasSection(section); }

int Ini_ItemExists(IniText ini, const char* section, const char* tag) {
    return ini && section && tag && ini->hasItem(section, tag);
}

namespace {
std::string lastWriteError;
}

int Ini_WriteToFile(IniText ini, const char* path) {
    if (!ini || !path || !*path) return INI_ERR_PARAMETER;
    const std::string target = rt::findCaseInsensitive(path);
    const std::string text = ini->toText();
    // A file that holds exactly this text already is left as it is: the
    // program stores its settings at every start and at many choices, and a
    // replace (temporary file, flush to the disk, rename) costs the disk's
    // time for nothing then.
    std::string now;
    // A file that cannot be read goes on to the write, just like one with other text.
    if (rt::readWholeFile(target, now, text.size()) && now == text) return 0;
    return rt::writeFileAtomic(target, text, &lastWriteError) ? 0 : INI_ERR_WRITE;
}

namespace rt {
const std::string& iniWriteError() { return lastWriteError; }
}  // namespace rt

int Ini_ReadFromFile(IniText ini, const char* path) {
    if (!ini || !path || !*path) return INI_ERR_PARAMETER;
    std::string text;
    if (!rt::readWholeFile(rt::findCaseInsensitive(path), text, rt::kMaxFileBytes)) return INI_ERR_CANNOT_READ;
    // The file is added to what the object holds: earlier items stay unless the file names them as
    // well.
    return ini->parse(text) ? 0 : INI_ERR_SYNTAX;
}
