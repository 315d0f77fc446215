// The registry of callbacks bound by name.

#include "runtime/ui/callbacks.h"

#include <map>

namespace rt {

namespace {
// Keeps one map from name to function pointer for each callback form, so the same name can be
// bound in several forms without clashing. The type of the function passed to registerCallback
// picks the map, and a later registration under that name replaces the earlier one. The finders
// and isRegistered read the same maps through lookup.
struct Registry {
    std::map<std::string, CtrlCallbackPtr> ctrl;
    std::map<std::string, PanelCallbackPtr> panel;
    std::map<std::string, MenuCallbackPtr> menu;
};
Registry& reg() {
    // Built on first use, so a registration made while another source file's statics are
    // initialised still finds a constructed registry.
    static Registry r;
    return r;
}
template <class M>
typename M::mapped_type lookup(const M& m, const std::string& name) {
    auto it = m.find(name);
    // A name bound to nullptr reads the same as an absent one.
    return it == m.end() ? nullptr : it->second;
}
}  // namespace

void registerCallback(const std::string& name, CtrlCallbackPtr fn) { reg().ctrl[name] = fn; }
void registerCallback(const std::string& name, PanelCallbackPtr fn) { reg().panel[name] = fn; }
void registerCallback(const std::string& name, MenuCallbackPtr fn) { reg().menu[name] = fn; }
void clearCallbackRegistry() { reg() = Registry{}; }

CtrlCallbackPtr findCtrlCallback(const std::string& name) { return lookup(reg().ctrl, name); }
PanelCallbackPtr findPanelCallback(const std::string& name) { return lookup(reg().panel, name); }
MenuCallbackPtr findMenuCallback(const std::string& name) { return lookup(reg().menu, name); }

bool isRegistered(const std::string& name, CallbackForm form) {
    switch (form) {
    case CallbackForm::Control: return findCtrlCallback(name) != nullptr;
    case CallbackForm::Panel: return findPanelCallback(name) != nullptr;
    case CallbackForm::Menu: return findMenuCallback(name) != nullptr;
    }
    return false;
}

}  // namespace rt
