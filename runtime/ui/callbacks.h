#pragma once
// Callback forms and the registry that binds the resource's callback names to
// functions. The program fills the registry at start-up, before it loads a
// panel, e.g.
//
//     rt::registerCallback("CmReadMeas", CmReadMeas);      // or:
//     RT_REGISTER_CALLBACK(CmReadMeas);
//
// The form (control, panel or menu callback) follows from the function's type.
// A name the resource binds but nobody registered leaves the object without a
// callback and is reported once on stderr; rt::test::unboundCallbacks()
// (testdriver.h) lists every such name so a test fails loudly.

#include <string>
#include <vector>

// Control callback: (panel, control, event, callback data, event data 1, event data 2).
// Returning 1 swallows the event.
using CtrlCallbackPtr = int (*)(int, int, int, void*, int, int);
// Panel callback: (panel, event, callback data, event data 1, event data 2).
using PanelCallbackPtr = int (*)(int, int, void*, int, int);
// Menu callback: (menu bar, menu item, callback data, panel).
using MenuCallbackPtr = void (*)(int, int, void*, int);
// Context-menu item callback: (panel, control, menu item id, callback data).
using CtxMenuCallbackPtr = void (*)(int, int, int, void*);
// Deferred call: (callback data).
using DeferredCallbackPtr = void (*)(void*);

namespace rt {

enum class CallbackForm { Control, Panel, Menu };

void registerCallback(const std::string& name, CtrlCallbackPtr fn);
void registerCallback(const std::string& name, PanelCallbackPtr fn);
void registerCallback(const std::string& name, MenuCallbackPtr fn);
// Forgets every registration (tests).
void clearCallbackRegistry();

// nullptr when the name is not registered in that form.
CtrlCallbackPtr findCtrlCallback(const std::string& name);
PanelCallbackPtr findPanelCallback(const std::string& name);
MenuCallbackPtr findMenuCallback(const std::string& name);
bool isRegistered(const std::string& name, CallbackForm form);

}  // namespace rt

#define RT_REGISTER_CALLBACK(fn) ::rt::registerCallback(#fn, &fn)
