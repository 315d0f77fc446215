#pragma once
// The toolbar instrument: a strip of picture buttons, separators and rings
// across the top of a panel, built on the user-interface model.
//
//     ToolbarType tb = 0;
//     Toolbar_New(panel, GetPanelMenuBar(panel), "", 0, 0, 1, 1, &tb);
//     Toolbar_InsertItem(tb, TOOLBAR_APPEND, TOOLBAR_ITEM_BUTTON, 1, "Print",
//                        TOOLBAR_CALLBACK_MENU_ITEM, 12, nullptr, nullptr, "bmp\\print.bmp");
//     Toolbar_InsertItem(tb, TOOLBAR_APPEND, TOOLBAR_ITEM_SEPARATOR, 1, "", TOOLBAR_CALLBACK_NONE, 0,
//                        nullptr, nullptr, nullptr);
//     Toolbar_Display(tb);
//
// How it sits in the model (what a view draws):
// - The strip is a child panel of the parent panel, without frame, title or
//   panel callback, marked with panel attribute ATTR_TOOLBAR_STRIP = 1. It is
//   as wide as the parent and TOOLBAR_ATTR_HEIGHT high, placed at the top
//   the caller gives plus the height of the parent's menu bar when it has one
//   (panel coordinates count from the top of the parent, menu bar included,
//   as the window placement of the program does). The position and width
//   follow the parent again whenever the strip is displayed.
// - A button is a command button whose image list holds its picture file
//   (Control::images[0], an absolute path) and whose label is its
//   description; on a strip a view draws the picture as the button's face and
//   shows the description as its tool tip. A ring is a ring control without
//   a label (its description is kept by the toolbar). With tool tips on
//   (Toolbar_New), buttons and rings carry their description in
//   ATTR_TOOLTIP_TEXT. A separator is a narrow decoration with no text.
// - Widths set with TOOLBAR_ITEM_ATTR_WIDTH are drawn scaled by
//   TOOLBAR_ATTR_SCALE, like the pictures (a ring of width 45 at scale 1.2
//   is 54 pixels wide); the attribute reads back as set.
// - Pressing a button bound to a menu item runs that item's menu callback
//   (menu bar, item, callback data, parent panel) as if the item had been
//   chosen; a dimmed menu item runs nothing. The menu bar is the one given to
//   Toolbar_New, or the one the parent shows when that one is gone.
//
// Items are numbered from 1 in strip order, separators included.
//
// Handles count up from 1 and are never reused; 0 is "no toolbar". A call on
// a discarded handle returns an error and does nothing; Toolbar_Discard (0)
// does nothing and returns 0. Discarding the parent panel discards the strip
// with it: the handle then only accepts Toolbar_Discard (which forgets it).
// A button callback may discard its own toolbar.

#include "runtime/ui/callbacks.h"

using ToolbarType = int;

// Results.
enum {
    TOOLBAR_ERR_BAD_HANDLE = -40,     // not a live toolbar (discarded, never made, or its parent is gone)
    TOOLBAR_ERR_BAD_INDEX = -41,      // no item at that position
    TOOLBAR_ERR_BAD_ATTRIBUTE = -42,
    TOOLBAR_ERR_BAD_VALUE = -43,
    TOOLBAR_ERR_NOT_FOUND = -44,      // no item with that description
    TOOLBAR_ERR_WRONG_KIND = -45,     // e.g. a control asked of a separator
};

// Item kinds.
enum { TOOLBAR_ITEM_SEPARATOR = 0, TOOLBAR_ITEM_BUTTON = 1, TOOLBAR_ITEM_RING = 2 };
// What an item runs.
enum { TOOLBAR_CALLBACK_NONE = 0, TOOLBAR_CALLBACK_MENU_ITEM = 1, TOOLBAR_CALLBACK_CONTROL = 2 };
// Position for Toolbar_InsertItem and Toolbar_RemoveItem: after / at the last item.
enum { TOOLBAR_APPEND = -1, TOOLBAR_LAST = -1 };

// Toolbar attributes.
enum {
    TOOLBAR_ATTR_SCALE = 5,    // double: size of the button pictures relative to 20 pixels (default 1.0)
    TOOLBAR_ATTR_VISIBLE = 7,  // int, read only: the strip is shown
    TOOLBAR_ATTR_HEIGHT = 8,   // int, read only: height of the strip in pixels
};
// Item attributes.
enum {
    TOOLBAR_ITEM_ATTR_DIMMED = 1,  // int
    TOOLBAR_ITEM_ATTR_WIDTH = 2,   // int, pixels (rings, buttons)
};

// Panel attribute that marks a toolbar strip (value 1).
enum { ATTR_TOOLBAR_STRIP = 2001 };

// A new, hidden, empty toolbar on parentPanel whose menu-item buttons run the
// items of menuBar. tooltips: show the descriptions as tool tips; fitToParent:
// the strip is as wide as the parent (else as its items). 0 or an error; the
// handle goes to *toolbar (0 on failure).
int Toolbar_New(int parentPanel, int menuBar, const char* title, int top, int left, int tooltips,
                int fitToParent, ToolbarType* toolbar);
// Inserts an item before position (1-based), or appends (TOOLBAR_APPEND).
// active 0 inserts it dimmed. Buttons: callbackType TOOLBAR_CALLBACK_MENU_ITEM
// with menuItem, or TOOLBAR_CALLBACK_CONTROL with ctrlCallback; imageFile is
// the picture ('\' allowed, relative to the program folder); a missing
// picture leaves the button with its description only. Rings:
// TOOLBAR_CALLBACK_CONTROL with ctrlCallback (or none). Returns the new
// item's position, or an error.
int Toolbar_InsertItem(ToolbarType toolbar, int position, int itemType, int active, const char* description,
                       int callbackType, int menuItem, CtrlCallbackPtr ctrlCallback, void* callbackData,
                       const char* imageFile);
// Position of the first item with that description, or TOOLBAR_ERR_NOT_FOUND.
int Toolbar_GetIndexFromDescription(ToolbarType toolbar, const char* description, int* index);
// The panel and control of the item with that description (buttons and rings).
int Toolbar_GetCtrlFromDescription(ToolbarType toolbar, const char* description, int* panel, int* ctrl);
int Toolbar_SetItemAttribute(ToolbarType toolbar, int index, int attr, int value);
int Toolbar_GetItemAttribute(ToolbarType toolbar, int index, int attr, int* value);
int Toolbar_SetAttribute(ToolbarType toolbar, int attr, double value);
int Toolbar_GetAttribute(ToolbarType toolbar, int attr, int* value);
int Toolbar_GetAttribute(ToolbarType toolbar, int attr, double* value);
// Removes the item at index (TOOLBAR_LAST: the last one).
int Toolbar_RemoveItem(ToolbarType toolbar, int index);
int Toolbar_DimItem(ToolbarType toolbar, int index, int dimmed);
int Toolbar_Display(ToolbarType toolbar);
int Toolbar_Hide(ToolbarType toolbar);
// Discards the toolbar with its strip. 0: nothing to do, returns 0.
int Toolbar_Discard(ToolbarType toolbar);
// Number of items, or an error (tests, tools).
int Toolbar_GetNumItems(ToolbarType toolbar);
