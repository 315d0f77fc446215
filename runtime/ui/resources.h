#pragma once
// The resource loader: "MainPan.uir" and the language files "lang/kolv*.lwl"
// in our own JSON format (described in resources/README.md). LoadPanel,
// LoadLocalizedPanel, LoadLocalizedMenuBar (userint.h) go through here.

#include <optional>
#include <string>
#include <vector>

#include "runtime/files/files.h"

namespace rt {

// The folder that holds "MainPan.uir" is rt::projectDir() (runtime/files).

// A path as the program writes it ("lang\\kolveng.lwl", "MainPan.uir"):
// backslashes become '/', a relative path is taken from projectDir().
std::string resourcePath(const std::string& path);

// What a resource file offers, for tests and tools.
struct ResourceIndex {
    struct Entry { int id; std::string name; std::string file; };
    std::vector<Entry> panels, menuBars;
};
// Reads the index of a resource file; std::nullopt (and a message in error)
// when it cannot be read.
std::optional<ResourceIndex> readResourceIndex(const std::string& uirPath, std::string* error = nullptr);

// The last load error (file, JSON or id problem), for messages and tests.
const std::string& lastResourceError();

// Forgets cached files (tests that rewrite resources).
void clearResourceCache();

}  // namespace rt
