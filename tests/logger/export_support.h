#pragma once
// Reading back an export: the workbook as openpyxl (an independent reader)
// sees it, the export folder's files, and a stand-in desktop opener on PATH
// that records the one argument it was given.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "logger/ExcelInt.h"
#include "tests/runtime/test_util.h"

namespace export_test {

using nlohmann::json;

// Every sheet with its cells; ends: only rows 1 to 4 and the last row.
inline json ReadWorkbook(const std::string& path, bool ends = false) {
    const std::string cmd = "/usr/bin/python3 " KOLV_SOURCE_DIR "/tools/peers/xlsxdump.py " +
                            std::string(ends ? "--ends " : "") + "'" + path + "'";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    if (pclose(p) != 0) return nullptr;
    return json::parse(out, nullptr, false);
}

// The cells of one sheet by (row, column), from 1.
struct Sheet {
    explicit Sheet(const json& sheet) {
        for (const auto& c : sheet["cells"]) cells[{c[0].get<int>(), c[1].get<int>()}] = c;
    }
    json value(int r, int c) const { return cells.count({r, c}) ? cells.at({r, c})[3] : json(); }
    std::string type(int r, int c) const { return cells.count({r, c}) ? cells.at({r, c})[2].get<std::string>() : ""; }
    std::map<std::pair<int, int>, json> cells;
};

inline std::vector<std::string> Exports() {
    std::vector<std::string> out;
    if (!std::filesystem::exists(kolv::ExportFolder())) return out;
    for (auto& e : std::filesystem::directory_iterator(kolv::ExportFolder())) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

class RecordingOpener {
public:
    void Install() {
        const std::string script = bin.file("xdg-open");
        testutil::writeAll(script, "#!/bin/sh\nprintf '%s\\n' \"$#:$1\" >> \"" + bin.file("opened") + "\"\n");
        chmod(script.c_str(), 0755);
        path.emplace("PATH", (bin.path() + ":/usr/bin:/bin").c_str());
    }
    void Remove() { path.emplace("PATH", "/nonexistent"); }
    // What the opener got, once it has run (it runs on its own): the file
    // exists as soon as its shell opens it, the line follows.
    std::string Opened(bool expectRun = true) {
        std::string got = testutil::readAll(bin.file("opened"));
        for (int i = 0; expectRun && i < 3000 && (got.empty() || got.back() != '\n'); ++i) {
            usleep(10000);
            got = testutil::readAll(bin.file("opened"));
        }
        return got;
    }

private:
    testutil::TempDir bin;
    std::optional<testutil::ScopedEnv> path;
};

}  // namespace export_test
