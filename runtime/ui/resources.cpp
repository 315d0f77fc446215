// The resource loader: panels and menu bars from "MainPan.uir" (an index of
// JSON files, one per panel and menu bar), texts from the language files
// (an index of JSON text files per panel and menu bar). See resources/README.md.

#include "runtime/ui/resources.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "runtime/ui/internal.h"
#include "runtime/ui/text.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace rt {

namespace {

// Holds the text of the latest failure. A later success doesn't clear it, so read it right after a
// call that failed.
std::string& lastError() {
    static std::string e;
    return e;
}

// A parsed document with the time stamp its file had when it was read; readJson compares the two
// stamps to decide on a new parse.
struct CachedFile {
    fs::file_time_type mtime;
    json doc;
};
// Keyed by the path exactly as passed in. Map nodes don't move, so a document pointer handed out
// by readJson survives the loading of other files.
std::map<std::string, CachedFile>& cache() {
    static std::map<std::string, CachedFile> c;
    return c;
}

// Records and prints the message, then returns the code so a caller can write "return fail(...)".
// Callers test for results below zero, so the code passed in must be negative.
int fail(int code, const std::string& msg) {
    lastError() = msg;
    std::fprintf(stderr, "user interface resource: %s\n", msg.c_str());
    return code;
}

// Reads and parses a JSON file (cached while its time stamp stays).
int readJson(const std::string& path, const json** out) {
    // With an error_code, a missing file comes back as a result to test instead of an exception.
    std::error_code ec;
    // The stamp is taken before the content is read. If the file changes in between, the cached
    // stamp is the older one and the next call parses again.
    auto mt = fs::last_write_time(path, ec);
    if (ec) return fail(UIE_FILE, "cannot read \"" + path + "\"");
    auto& c = cache();
    auto it = c.find(path);
    // Tests for equality, not for newer, so a file replaced by one with an older stamp is parsed
    // again too.
    if (it != c.end() && it->second.mtime == mt) {
        *out = &it->second.doc;
        return 0;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) return fail(UIE_FILE, "cannot open \"" + path + "\"");
    std::stringstream ss;
    ss << f.rdbuf();
    // The last argument turns off parse exceptions; bad text gives a discarded value instead. The
    // root must be an object because callers look up keys in it directly.
    json doc = json::parse(ss.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail(UIE_BAD_FORMAT, "\"" + path + "\" is not a valid JSON object");
    // On a reload this replaces the document in its existing node, so references into the old
    // content become invalid.
    c[path] = CachedFile{mt, std::move(doc)};
    *out = &c[path].doc;
    return 0;
}

// Gives an empty string for a bare file name; join then returns the relative path without a folder
// in front.
std::string folderOf(const std::string& path) { return fs::path(path).parent_path().string(); }

// Resolves a path from a resource file against a folder. Backslashes become slashes first, so
// "..\texts\a.json" in "res/de" leads to res/texts/a.json. A path starting with a slash is taken
// as absolute. The ".." steps are resolved in the text alone, without looking at the disk.
std::string join(const std::string& dir, const std::string& rel) {
    std::string r = rel;
    for (char& ch : r)
        if (ch == '\\') ch = '/';
    if (!r.empty() && r[0] == '/') return r;
    return (fs::path(dir) / r).lexically_normal().string();
}

}  // namespace

std::string resourcePath(const std::string& path) { return join(projectDir(), path); }

const std::string& lastResourceError() { return lastError(); }
// Ends the life of every document pointer obtained from readJson, so it must not run while a panel
// or menu bar is being built.
void clearResourceCache() { cache().clear(); }

// Either the whole index is returned or nothing: one bad entry discards the entries read before
// it. The error text is written on failure only, and the pointer may be null.
std::optional<ResourceIndex> readResourceIndex(const std::string& uirPath, std::string* error) {
    const json* doc = nullptr;
    if (readJson(uirPath, &doc) < 0) {
        if (error) *error = lastError();
        return std::nullopt;
    }
    try {
        ResourceIndex idx;
        std::string dir = folderOf(uirPath);
        for (const char* key : {"panels", "menuBars"}) {
            // The first letter is enough to tell the two keys apart; entryFile relies on the same
            // test.
            auto& list = key[0] == 'p' ? idx.panels : idx.menuBars;
            if (!doc->contains(key)) continue;
            // "id" and "file" are required and throw when absent, while "name" may be missing.
            // File paths are relative to the index, not to the working directory.
            for (auto& e : doc->at(key))
                list.push_back({e.at("id").get<int>(), e.value("name", ""), join(dir, e.at("file").get<std::string>())});
        }
        return idx;
    } catch (const std::exception& ex) {
        fail(UIE_BAD_FORMAT, "\"" + uirPath + "\": " + ex.what());
        if (error) *error = lastError();
        return std::nullopt;
    }
}

}  // namespace rt

namespace rt::ui::internal {

namespace {

using rt::ui::Value;

// Finds the file of panel / menu bar `id` in the resource index.
int entryFile(const std::string& uir, const char* key, int id, std::string& file) {
    auto idx = rt::readResourceIndex(uir);
    // The index reader returns no error code, so it is recovered from the message: readJson's
    // "cannot read" and "cannot open" mean a file error, the rest a format error. Rewording those
    // messages changes the code returned here.
    if (!idx) return rt::lastResourceError().find("cannot") != std::string::npos ? UIE_FILE : UIE_BAD_FORMAT;
    // If an id is listed twice, the first entry wins.
    for (auto& e : key[0] == 'p' ? idx->panels : idx->menuBars) {
        if (e.id == id) {
            file = e.file;
            return 0;
        }
    }
    return rt::fail(UIE_BAD_RESOURCE_ID, "\"" + uir + "\" has no " + (key[0] == 'p' ? "panel " : "menu bar ") +
                                             std::to_string(id));
}

// The language texts for one panel or menu bar; null when the language file
// has none (the resource's own texts stay).
const json* languageTexts(const std::string& langFile, const char* key, int id) {
    // Unlike the resource index with its arrays, the language index maps ids to files, as in
    // {"panels": {"3": "main.json"}}, so the id is looked up as text.
    if (langFile.empty()) return nullptr;
    const json* idx = nullptr;
    if (rt::readJson(langFile, &idx) < 0) return nullptr;
    auto k = idx->find(key);
    if (k == idx->end() || !k->is_object()) return nullptr;
    auto f = k->find(std::to_string(id));
    if (f == k->end() || !f->is_string()) return nullptr;
    const json* texts = nullptr;
    // A listed text file that can't be read is printed and recorded as the last error, yet the
    // build goes on with the resource's own texts.
    if (rt::readJson(rt::join(rt::folderOf(langFile), f->get<std::string>()), &texts) < 0) return nullptr;
    return texts;
}

// Whether the language writes decimals with a comma.
bool decimalComma(const std::string& langFile) {
    // A missing or non-boolean entry counts as a decimal point.
    const json* idx = nullptr;
    if (langFile.empty() || rt::readJson(langFile, &idx) < 0) return false;
    auto d = idx->find("decimalComma");
    return d != idx->end() && d->is_boolean() && d->get<bool>();
}

// Follows the path one step at a time through objects by key and arrays by position, so
// {"controls", "5", "items", "0"} fits a list of texts as well as an object with the key "0". Any
// missing step or non-text end gives no result, and the caller keeps its own text.
std::optional<std::string> text(const json* texts, std::initializer_list<std::string> path) {
    if (!texts) return std::nullopt;
    const json* j = texts;
    for (auto& p : path) {
        if (j->is_object()) {
            auto it = j->find(p);
            if (it == j->end()) return std::nullopt;
            j = &*it;
        } else if (j->is_array()) {
            std::size_t i = std::strtoul(p.c_str(), nullptr, 10);
            if (i >= j->size()) return std::nullopt;
            j = &(*j)[i];
        } else
            return std::nullopt;
    }
    if (!j->is_string()) return std::nullopt;
    return fromUtf8(j->get<std::string>());
}

// A text of the resource, in the model's encoding.
std::string txt(const json& j, const char* key) { return fromUtf8(j.value(key, std::string())); }

// An absent or unknown type name gives the default passed in, without an error.
DataType parseType(const std::string& s, DataType def) {
    if (s == "int") return DataType::Int;
    if (s == "double") return DataType::Double;
    if (s == "float") return DataType::Float;
    if (s == "string") return DataType::String;
    return def;
}

// Converts to the control's data type. Text controls accept any JSON, so 5 becomes "5"; integer
// controls cut off fractions, so 2.9 becomes 2. Text for a numeric control throws.
Value parseValue(const json& j, DataType t) {
    if (t == DataType::String) return fromUtf8(j.is_string() ? j.get<std::string>() : j.dump());
    if (j.is_number_integer() && t == DataType::Int) return j.get<int>();
    if (j.is_number()) {
        double d = j.get<double>();
        if (t == DataType::Int) return static_cast<int>(d);
        return d;
    }
    throw std::runtime_error("value " + j.dump() + " is not a number");
}

Value parseAttr(const json& j) {
    if (j.is_string()) return fromUtf8(j.get<std::string>());
    if (j.is_boolean()) return j.get<bool>() ? 1 : 0;
    // Must come before the general number test, which is true for integers too; 3 stays an integer
    // and 3.0 becomes a double.
    if (j.is_number_integer()) return j.get<int>();
    if (j.is_number()) return j.get<double>();
    throw std::runtime_error("attribute value " + j.dump() + " is neither text nor a number");
}

// A graph axis: {"mode": "manual" | "autoscale", "min": .., "max": .., "items": [{"label", "value"}, ...]}.
void parseAxis(const json& j, const char* key, Axis& a) {
    // Without an entry the axis keeps its defaults.
    auto it = j.find(key);
    if (it == j.end()) return;
    const std::string mode = it->value("mode", "autoscale");
    if (mode == "manual") a.mode = VAL_MANUAL;
    else if (mode == "autoscale") a.mode = VAL_AUTOSCALE;
    else throw std::runtime_error(std::string(key) + ": unknown mode \"" + mode + "\"");
    // The axis's present limits serve as defaults, so a file may give just one of them.
    a.min = it->value("min", a.min);
    a.max = it->value("max", a.max);
    // Equal limits are refused as well, since they leave an empty range. Autoscale axes skip the
    // test.
    if (a.mode == VAL_MANUAL && !(a.max > a.min))
        throw std::runtime_error(std::string(key) + ": its maximum must lie above its minimum");
    if (auto items = it->find("items"); items != it->end())
        for (auto& e : *items) a.items.push_back({txt(e, "label"), e.at("value").get<double>()});
}

// Fills a fresh control, in an order that matters: kind, data type, items, language texts, start
// value, index. Later steps depend on earlier ones. Errors are thrown and turned into a result
// code by buildPanel.
void parseControl(const json& j, Control& c, const json* texts) {
    c.id = j.at("id").get<int>();
    std::string kind = j.at("kind").get<std::string>();
    auto k = kindFromName(kind);
    if (!k) throw std::runtime_error("control " + std::to_string(c.id) + ": unknown kind \"" + kind + "\"");
    c.kind = *k;
    DataType def = DataType::Int;
    if (c.kind == Kind::Numeric) def = DataType::Double;
    if (c.kind == Kind::String || c.kind == Kind::TextBox || c.kind == Kind::TextMsg || c.kind == Kind::ListBox)
        def = DataType::String;
    c.dataType = parseType(j.value("dataType", ""), def);
    // These kinds hold text whatever the file says. A list box isn't forced: with "dataType":
    // "int" its items carry integers.
    if (c.kind == Kind::String || c.kind == Kind::TextBox || c.kind == Kind::TextMsg) c.dataType = DataType::String;
    // Gives the value the right type even when the file sets none.
    c.value = c.dataType == DataType::String ? Value(std::string())
              : c.dataType == DataType::Int ? Value(0) : Value(0.0);
    c.name = j.value("name", "");
    c.label = txt(j, "label");
    c.callbackName = j.value("callback", "");
    c.top = j.value("top", 0);
    c.left = j.value("left", 0);
    c.width = j.value("width", c.kind == Kind::CommandButton ? 80 : 100);
    c.height = j.value("height", 20);
    c.labelLeft = j.value("label_left", -1);
    c.visible = j.value("visible", c.kind != Kind::Timer);
    c.dimmed = j.value("dimmed", false);
    c.mode = j.value("indicator", c.kind == Kind::TextMsg || c.kind == Kind::Led) ? VAL_INDICATOR : VAL_HOT;
    // One limit is enough to switch the range on; the other side then gets a bound so large that
    // it is practically open.
    if (j.contains("min") || j.contains("max")) {
        c.hasRange = true;
        c.minValue = j.value("min", -1e300);
        c.maxValue = j.value("max", 1e300);
    }
    c.coerce = j.value("coerce", true);
    c.precision = j.value("precision", c.dataType == DataType::Int ? 0 : 2);
    c.maxLength = j.value("maxLength", 0);
    if (c.kind == Kind::CommandButton) {
        const std::string key = j.value("shortcut", "");
        if (key == "enter") c.shortcutKey = VAL_ENTER_VKEY;
        else if (key == "escape") c.shortcutKey = VAL_ESC_VKEY;
        else if (!key.empty()) throw std::runtime_error("control " + std::to_string(c.id) + ": unknown shortcut \"" + key + "\"");
    }
    c.interval = j.value("interval", 1.0);
    c.enabled = j.value("enabled", false);
    if (auto a = j.find("attrs"); a != j.end()) {
        // JSON keys are text, so attribute numbers are converted back; a key that doesn't start
        // with a number throws and rejects the panel.
        for (auto& [key, v] : a->items()) c.attrs[std::stoi(key)] = parseAttr(v);
    }
    if (auto it = j.find("items"); it != j.end()) {
        int i = 0;
        for (auto& e : *it) {
            Item item;
            if (e.is_string()) {
                item.label = fromUtf8(e.get<std::string>());
                // A plain text item gets its position as value, or its own label in a text list:
                // "Low", "High" in an integer list become 0 and 1.
                item.setValue(c.dataType == DataType::String ? Value(item.label)
                              : c.dataType == DataType::Int ? Value(i) : Value(static_cast<double>(i)));
            } else {
                item.label = txt(e, "label");
                item.setValue(e.contains("value") ? parseValue(e.at("value"), c.dataType)
                              : c.dataType == DataType::String ? Value(item.label) : Value(i));
                item.checked = e.value("checked", false);
            }
            // Counts both item forms, so a plain text after an object with value 10 at position 1
            // still gets 2.
            ++i;
            c.items.push_back(std::move(item));
        }
        // Preselects the first item; "value" and "index" below can still change this.
        c.index = c.items.empty() ? -1 : 0;
    }
    if (c.kind == Kind::Table) {
        c.tableCols = j.value("cols", 0);
        int rows = j.value("rows", 0);
        bool numeric = j.value("cellType", "string") == "numeric";
        for (int r = 0; r < rows; ++r) {
            std::vector<Cell> row(static_cast<std::size_t>(c.tableCols));
            for (auto& cl : row) cl.value = numeric ? Value(0.0) : Value(std::string());
            c.cells.push_back(std::move(row));
            // Keeps one attribute entry per row, in step with the cells.
            c.rowAttrs.emplace_back();
        }
    }
    if (c.kind == Kind::Table)
        if (auto it = j.find("columns"); it != j.end())
            for (auto& e : *it) c.columnLabels.push_back(fromUtf8(e.get<std::string>()));
    if (c.kind == Kind::Graph) {
        parseAxis(j, "xAxis", c.xAxis);
        parseAxis(j, "yAxis", c.yAxis);
    }
    // Localised texts replace the resource's own.
    std::string id = std::to_string(c.id);
    // Translations are matched by position and replace existing entries, never add any, so their
    // order must follow the resource's.
    for (std::size_t i = 0; i < c.columnLabels.size(); ++i)
        if (auto t = text(texts, {"controls", id, "columns", std::to_string(i)})) c.columnLabels[i] = *t;
    if (auto t = text(texts, {"controls", id, "label"})) c.label = *t;
    for (std::size_t i = 0; i < c.items.size(); ++i)
        if (auto t = text(texts, {"controls", id, "items", std::to_string(i)})) c.items[i].setLabel(*t);
    // Comes after range and items are set, because setValue works on the whole control and can
    // refuse. A negative result rejects the panel.
    if (j.contains("value") && setValue(c, parseValue(j.at("value"), c.dataType)) < 0)
        throw std::runtime_error("control " + std::to_string(c.id) + ": value " + j.at("value").dump() + " does not fit");
    // The translated start text goes in after the resource's own value, or it would be
    // overwritten.
    if (c.dataType == DataType::String)
        if (auto t = text(texts, {"controls", id, "value"})) c.value = *t;
    // Applied after the value, so an explicit index has the last word. One outside the list is
    // ignored: with three items, 3 leaves the selection as it was.
    if (j.contains("index")) {
        int ix = j.at("index").get<int>();
        if (ix >= 0 && ix < static_cast<int>(c.items.size())) c.index = ix;
    }
    // Done last, when the items and their labels are final.
    if (c.kind == Kind::ListBox) fixListHeight(c);
}

// Lives as long as the process and is shared by panels and menu bars, so a name used in many
// places is reported once.
std::set<std::string>& reported() {
    static std::set<std::string> s;
    return s;
}

void reportUnbound(const std::string& name) {
    if (reported().insert(name).second)
        std::fprintf(stderr, "user interface: no callback registered under the name \"%s\"\n", name.c_str());
}

// Flattens the menu tree into one list, parents before children, linked by parent id. A top menu 1
// holding item 2 gives entry 1 with menu 0 and entry 2 with menu 1.
void parseMenuItems(const json& arr, int menu, MenuBar& mb, const json* texts) {
    for (auto& e : arr) {
        MenuItem it;
        it.id = e.at("id").get<int>();
        it.menu = menu;
        it.separator = e.value("separator", false);
        it.text = txt(e, "text");
        if (auto t = text(texts, {"items", std::to_string(it.id)})) it.text = *t;
        it.callbackName = e.value("callback", "");
        it.checked = e.value("checked", false);
        it.dimmed = e.value("dimmed", false);
        // The presence of "items" decides, so an empty list still makes a submenu.
        it.isMenu = e.contains("items");
        // Ids must be unique across the whole bar, since children refer to parents by id. The test
        // precedes the push, or the item would find itself.
        if (mb.find(it.id)) throw std::runtime_error("menu item id " + std::to_string(it.id) + " used twice");
        // Copied, not moved, because the item is still used for the recursion below.
        mb.items.push_back(it);
        if (it.isMenu) parseMenuItems(e.at("items"), it.id, mb, texts);
    }
}

}  // namespace

// Connects names from the resource to registered functions. An unknown name is reported but
// doesn't fail the build; the callback just stays unset.
void bindCallbacks(Panel& p) {
    if (!p.callbackName.empty()) {
        p.callback = findPanelCallback(p.callbackName);
        if (!p.callback) reportUnbound(p.callbackName);
    }
    for (auto& c : p.controls) {
        if (c->callbackName.empty()) continue;
        c->callback = findCtrlCallback(c->callbackName);
        if (!c->callback) reportUnbound(c->callbackName);
    }
}

void bindCallbacks(MenuBar& m) {
    for (auto& it : m.items) {
        if (it.callbackName.empty()) continue;
        it.callback = findMenuCallback(it.callbackName);
        if (!it.callback) reportUnbound(it.callbackName);
    }
}

// Builds the panel completely before handing it over, so "out" is untouched on any failure. An
// empty language file name means no translation.
int buildPanel(const std::string& uir, int id, const std::string& languageFile, std::unique_ptr<Panel>& out) {
    std::string file;
    int r = entryFile(uir, "panels", id, file);
    if (r < 0) return r;
    const json* doc = nullptr;
    // A named language file that can't be loaded stops the build, and a format error also comes
    // back as UIE_FILE. Lacking texts for this panel is no error. The pointer is reused for the
    // panel file next.
    if (!languageFile.empty() && rt::readJson(languageFile, &doc) < 0) return UIE_FILE;
    r = rt::readJson(file, &doc);
    if (r < 0) return r;
    // Both "doc" and "texts" point into the cache, so nothing below may clear or reload it.
    const json* texts = languageTexts(languageFile, "panels", id);
    try {
        auto p = std::make_unique<Panel>();
        p->resourceId = id;
        p->decimalComma = decimalComma(languageFile);
        p->name = doc->value("name", "");
        p->title = txt(*doc, "title");
        if (auto t = text(texts, {"title"})) p->title = *t;
        p->top = doc->value("top", 0);
        p->left = doc->value("left", 0);
        p->width = doc->value("width", 400);
        p->height = doc->value("height", 300);
        p->frame = doc->value("frame", 1);
        p->closeBox = doc->value("closeBox", true);
        p->callbackName = doc->value("callback", "");
        if (auto a = doc->find("attrs"); a != doc->end())
            for (auto& [key, v] : a->items()) p->attrs[std::stoi(key)] = parseAttr(v);
        if (auto cs = doc->find("controls"); cs != doc->end()) {
            for (auto& cj : *cs) {
                // Each control has its own allocation, so its address stays the same while the
                // list grows.
                auto c = std::make_unique<Control>();
                parseControl(cj, *c, texts);
                if (p->find(c->id)) throw std::runtime_error("control id " + std::to_string(c->id) + " used twice");
                p->controls.push_back(std::move(c));
            }
        }
        bindCallbacks(*p);
        out = std::move(p);
        return 0;
    } catch (const std::exception& ex) {
        // Catches missing required keys, wrongly typed entries and the errors thrown by the parse
        // functions; the message names the panel's file, not the index.
        return rt::fail(UIE_BAD_FORMAT, "\"" + file + "\": " + ex.what());
    }
}

// Takes the same steps as buildPanel, with the same rules for the language file and for "out".
int buildMenuBar(const std::string& uir, int id, const std::string& languageFile, std::unique_ptr<MenuBar>& out) {
    std::string file;
    int r = entryFile(uir, "menuBars", id, file);
    if (r < 0) return r;
    const json* doc = nullptr;
    if (!languageFile.empty() && rt::readJson(languageFile, &doc) < 0) return UIE_FILE;
    r = rt::readJson(file, &doc);
    if (r < 0) return r;
    const json* texts = languageTexts(languageFile, "menuBars", id);
    try {
        auto mb = std::make_unique<MenuBar>();
        mb->resourceId = id;
        mb->name = doc->value("name", "");
        // Parent 0 marks the top level. A file without "menus" gives an empty bar, not an error.
        if (auto ms = doc->find("menus"); ms != doc->end()) parseMenuItems(*ms, 0, *mb, texts);
        bindCallbacks(*mb);
        out = std::move(mb);
        return 0;
    } catch (const std::exception& ex) {
        return rt::fail(UIE_BAD_FORMAT, "\"" + file + "\": " + ex.what());
    }
}

}  // namespace rt::ui::internal
