// What start-up registers against what the resource binds: every callback
// name a panel or menu bar of "MainPan.uir" names must be registered, in its
// form, by the program's own RegisterCallbacks(). A name nobody registers
// is a button or menu item that silently does nothing for the user.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "app/Kolv.h"
#include "runtime/clock.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/text.h"
#include "tests/runtime/test_util.h"

namespace {

namespace fs = std::filesystem;

// Names the resource binds whose owners are not in this build yet. Each
// entry goes when its owner lands (the test below insists on that).
const std::map<std::string, const char*> kNotBuiltYet = {
};

class Registration : public ::testing::Test {
protected:
    void SetUp() override {
        kolv::ResetProgramState();
        rt::clearCallbackRegistry();
    }
    void TearDown() override { rt::clearCallbackRegistry(); }
    testutil::ScopedEnv project{"KOLVDESK_PROJECT_DIR", KOLV_SOURCE_DIR "/resources"};
    rt::ScopedFakeClock clk;
    rt::test::Driver ui;
};

TEST_F(Registration, EveryNameTheResourceBindsIsRegisteredAtStartUp) {
    kolv::RegisterCallbacks();
    std::set<std::string> stillOpen;
    for (const auto& u : rt::test::unboundCallbacks()) {
        if (kNotBuiltYet.count(u.name)) {
            stillOpen.insert(u.name);
            continue;
        }
        ADD_FAILURE() << u.where << ": \"" << u.name << "\" is bound by the resource but RegisterCallbacks() "
                      << "does not register it in that form";
    }
    // An owner that has landed takes its names off the list.
    for (const auto& [name, owner] : kNotBuiltYet)
        EXPECT_TRUE(stillOpen.count(name)) << "\"" << name << "\" (" << owner
                                           << ") is registered or no longer bound now: remove it from kNotBuiltYet";
}

// The register functions of the parts must not need anything loaded first:
// start-up calls RegisterCallbacks() before the first panel, and again for
// every test that runs the program; a second call changes nothing.
TEST_F(Registration, RegisteringTwiceBindsTheSameNames) {
    kolv::RegisterCallbacks();
    const auto first = rt::test::unboundCallbacks().size();
    kolv::RegisterCallbacks();
    EXPECT_EQ(rt::test::unboundCallbacks().size(), first);
}

// Every text the panel files hold themselves (the English texts, and the
// symbols no language file replaces) must be one the model's Windows-1252
// can hold; anything else reaches the user as "?".
TEST_F(Registration, PanelTextsAreWindows1252) {
    const fs::path dir = fs::path(KOLV_SOURCE_DIR) / "resources";
    std::ifstream idx(dir / "MainPan.uir");
    const auto uir = nlohmann::json::parse(idx);
    std::function<void(const nlohmann::json&, const std::string&)> check = [&](const nlohmann::json& j,
                                                                              const std::string& where) {
        if (j.is_string()) {
            const auto t = j.get<std::string>();
            EXPECT_EQ(rt::ui::toUtf8(rt::ui::fromUtf8(t)), t) << where << ": \"" << t << "\"";
        } else if (j.is_object()) {
            for (auto& [k, v] : j.items()) check(v, where + "/" + k);
        } else if (j.is_array()) {
            for (std::size_t i = 0; i < j.size(); ++i) {
                const bool hasId = j[i].is_object() && j[i].contains("id");
                check(j[i], where + "/" + (hasId ? "id " + j[i]["id"].dump() : std::to_string(i)));
            }
        }
    };
    for (const char* kind : {"panels", "menuBars"}) {
        for (const auto& e : uir[kind]) {
            const std::string file = e["file"].get<std::string>();
            std::ifstream f(dir / file);
            ASSERT_TRUE(f) << file;
            check(nlohmann::json::parse(f), file);
        }
    }
}

}  // namespace
