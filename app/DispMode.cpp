// The display-page editor and the main-panel editors of the display and sync
// settings (see DispMode.h).

#include "app/DispMode.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/DeviceConfig.h"
#include "app/ShellCalls.h"
#include "app/WinOSVersion.h"
#include "link/Kommun.h"
#include "runtime/ui/userint.h"

namespace kolv {

// Builds and edits the table of display pages, and stores the mode, lock, timing, sync and tariff
// choices in the shared Konf. CmDispMode opens the editor and InitDispModeSel fills it, fixing
// netz and qdisp; the page callbacks index their tables with these, so they depend on that call
// having run. WalkPages sets the page order for filling, colouring and PageLayout, while CmSelDisp
// counts the same order back from the chosen cell. Edits go straight into the mask that
// CurrentMask picks, or into a few bits of a Konf byte whose other bits belong to other settings.
int netz = 0;
int qdisp = 0;

namespace {

// Colours of a page that is in the mask and of one that is not.
constexpr int PageOn = VAL_YELLOW;
constexpr int PageOff = VAL_WHITE;

// The cells of one size class: text point size, visible rows.
constexpr int CellPointSize[3] = {8, 7, 7};
constexpr int VisibleRows[3] = {12, 13, 14};
constexpr int VisibleRowsNT4 = 9;  // size class 0 on Windows NT 4.0
// Equals PageRows of class 2, the longest table, so that every row is in view on a print.
constexpr int PrintRows = 24;

// The zero start gives callers a defined value even if the read leaves v alone.
int CtrlInt(int panel, int control) {
    int v = 0;
    GetCtrlVal(panel, control, &v);
    return v;
}

// 2 when the background panel is wider than 1250 pixels, 1 when wider than 1000, else 0.
int SizeClass() {
    int width = 0;
    GetPanelAttribute(BkgndPanel, ATTR_WIDTH, &width);
    return width > 1250 ? 2 : width > 1000 ? 1 : 0;
}

// Platform 2 is the Windows NT family, so major version 4 there means NT 4.0. Only size class 0
// differs on it.
int TableRows(int s) {
    int major = 0, minor = 0, build = 0, platform = 0;
    GetWinOSVersion(&major, &minor, &build, &platform);
    const bool nt4 = platform == 2 && major == 4;
    return nt4 && s == 0 ? VisibleRowsNT4 : VisibleRows[s];
}

// Calls f(page, row, col, entry) for every page shown for the class, in the
// order of the table: the inc/out alternatives are skipped in form 0, the
// ind/cap ones in form 1.
template <class F>
void WalkPages(int w, int q, F&& f) {
    int row = 1, col = 1, page = 0;
    for (int j = 1; j <= anzelem[w] && row <= PageRows[w]; ++j) {
        // In form 1 the jump comes before the call, so the ind/cap entries are passed over: in
        // class 0, page 14 shows entry 14 + 4 = 18, and page 38 shows entry 42 + 14 = 56.
        if (j == EnergySkip[w][0] && q) j += 4;
        if (j == IntervalSkip[w][0] && q) j += 14;
        f(++page, row, col, j);
        // Rows hold different numbers of pages, so the wrap follows used and not the table width.
        // The sums of used must match PagesShown, or the row limit in the loop would cut pages
        // off.
        if (++col > used[w][row - 1]) {
            col = 1;
            ++row;
        }
        // In form 0 the jump comes after the last ind/cap entry: in class 0, page 17 shows entry
        // 17, j becomes 21 and the loop steps to 22 for page 18. Form 1 also reaches entry 22 at
        // page 18, which keeps the mask bits aligned between the forms.
        if (j == EnergySkip[w][1] && !q) j += 4;
        if (j == IntervalSkip[w][1] && !q) j += 14;
    }
}

std::string CellText(const char* const* lines) {
    return std::string(lines[0]) + "\n" + lines[1] + "\n" + lines[2];
}

const char* const UnbILines[3] = {"", "Unb.I", "Unb.Imax"};
constexpr int NeutralCurrentEntry = 13;  // of sel4lu

// Page 10 is byte 1, bit 1. There is no range check here, so callers pass only pages that exist.
bool PageBit(const uint8_t* mask, int page) { return (mask[(page - 1) / 8] >> ((page - 1) % 8)) & 1; }

void ColourCell(int panel, int row, int col, bool on) {
    SetTableCellAttribute(panel, DispTable, MakePoint(col, row), ATTR_TEXT_BGCOLOR, on ? PageOn : PageOff);
}

// Sets or clears the bit of a page; only pages of the class the editor shows.
void SetPageBit(uint8_t* mask, int page, bool on) {
    // The last mask byte may hold bits beyond the last page, and a page number outside the class
    // could reach past the mask, so neither is written.
    if (page < 1 || page > PagesShown(netz)) return;
    const uint8_t bit = static_cast<uint8_t>(1u << ((page - 1) % 8));
    if (on)
        mask[(page - 1) / 8] |= bit;
    else
        mask[(page - 1) / 8] &= static_cast<uint8_t>(~bit);
}

}  // namespace

// The result points into the static page tables and is not to be freed. A class or entry out of
// range gives nullptr.
const char* const* PageEntry(int w, int j) {
    if (w < 0 || w > 2 || j < 1 || j > anzelem[w]) return nullptr;
    switch (w) {
        case 0: return sel1ph[j - 1];
        case 1: return sel3lu[j - 1];
        default: return sel4lu[j - 1];
    }
}

// Runs the whole walk and keeps the match, so the result cannot drift from what the editor draws.
// A page or class that does not exist leaves the cell all zero, and row 0 marks that because real
// rows start at 1.
PageCell PageLayout(int w, int q, int page) {
    PageCell cell;
    if (w < 0 || w > 2) return cell;
    WalkPages(w, q, [&](int n, int row, int col, int entry) {
        if (n == page) cell = PageCell{row, col, entry, (n - 1) / 8, (n - 1) % 8};
    });
    return cell;
}

// Callers write through this pointer to change the configuration. Fetch it again after a change of
// display mode, since the mode decides which mask it is.
uint8_t* CurrentMask() { return (Konf.DispMode() & 0x03) == 1 ? Konf.User() : Konf.Loop(); }

// ---------------------------------------------------------------- the editor

void InitDispModeSel() {
    const int panel = dispmode;
    const int s = SizeClass();
    SetCtrlVal(panel, DispModeRing, Konf.DispMode() & 0x03);
    // Both are fixed here for the life of the editor, and everything below sizes and indexes by
    // them.
    netz = Netzart(Konf);
    qdisp = (Konf.DispMode() & 0x80) ? 1 : 0;

    int rows = 0;
    GetNumTableRows(panel, DispTable, &rows);
    // The old rows go first because another wiring class needs another row count, and rows are
    // appended afterwards.
    if (rows > 0) DeleteTableRows(panel, DispTable, 1, -1);
    InsertTableRows(panel, DispTable, -1, PageRows[netz], VAL_CELL_STRING);

    const int pointSize = CellPointSize[s];
    for (int r = 1; r <= PageRows[netz]; ++r) {
        for (int c = 1; c <= DispColumns; ++c) {
            const Point cell = MakePoint(c, r);
            SetTableCellAttribute(panel, DispTable, cell, ATTR_TEXT_FONT, "NIMenu");
            SetTableCellAttribute(panel, DispTable, cell, ATTR_TEXT_POINT_SIZE, pointSize);
            SetTableCellAttribute(panel, DispTable, cell, ATTR_TEXT_BOLD, 1);
        }
    }
    SetCtrlAttribute(panel, DispTable, ATTR_VISIBLE_ROWS, TableRows(s));
    SetCtrlAttribute(panel, DispTable, ATTR_VISIBLE_COLUMNS, DispColumns);

    for (int r = 1; r <= PageRows[netz]; ++r) {
        SetTableRowAttribute(panel, DispTable, r, ATTR_LABEL_BOLD, 1);
        SetTableRowAttribute(panel, DispTable, r, ATTR_LABEL_FONT, "NIDialog");
        SetTableRowAttribute(panel, DispTable, r, ATTR_LABEL_POINT_SIZE, pointSize + 5);
        // Cells to the right of the last page of a row stay empty. ShowMode never colours them, so
        // they get their background here.
        for (int c = used[netz][r - 1] + 1; c <= DispColumns; ++c)
            SetTableCellAttribute(panel, DispTable, MakePoint(c, r), ATTR_TEXT_BGCOLOR, VAL_WHITE);
    }

    // Bit 6 of Freq swaps the text of the neutral-current page. The page keeps its place and its
    // mask bit.
    const bool unbI = netz == WiringFourWire && (Konf.Freq() & 0x40);
    WalkPages(netz, qdisp, [&](int, int row, int col, int entry) {
        const char* const* lines = PageEntry(netz, entry);
        if (unbI && entry == NeutralCurrentEntry) lines = UnbILines;
        SetTableCellVal(panel, DispTable, MakePoint(col, row), CellText(lines));
    });

    SetCtrlAttribute(panel, DispTable, ATTR_DIMMED, 0);
    // Bits 3-6 hold the loop time as a code: code 0 shows 2 s, code 4 shows 10 s, code 15 shows 32
    // s.
    SetCtrlVal(panel, DispLoopTime, 2 * ((Konf.DispMode() >> 3) & 0x0F) + 2);
    ShowMode();

    int frame = 0, width = 0, height = 0;
    GetPanelAttribute(panel, ATTR_FRAME_THICKNESS, &frame);
    GetPanelAttribute(BkgndPanel, ATTR_WIDTH, &width);
    GetPanelAttribute(BkgndPanel, ATTR_HEIGHT, &height);
    SetPanelAttribute(panel, ATTR_TOP, inittop);
    SetPanelAttribute(panel, ATTR_LEFT, frame);
    // The lower bound of 1 keeps the size positive when the background panel is smaller than the
    // frames.
    SetPanelAttribute(panel, ATTR_WIDTH, std::max(1, width - 2 * frame));
    SetPanelAttribute(panel, ATTR_HEIGHT, std::max(1, height - 4 * frame));
    // Applied again now that the panel has its final size, so the row count of the size class is
    // the last one set.
    SetCtrlAttribute(panel, DispTable, ATTR_VISIBLE_ROWS, TableRows(s));

    if (netz == WiringFourWire) {
        SetCtrlAttribute(panel, DispUnbI, ATTR_DIMMED, 0);
        SetCtrlVal(panel, DispUnbI, (Konf.Freq() & 0x40) ? 1 : 0);
    }
}

// Repaints every page from the current mask, so it has to follow any change of mode or a bulk
// change of the mask. It also moves the active cell back to the top left, which is why CmSelDisp
// colours single cells itself.
void ShowMode() {
    const int panel = dispmode;
    const uint8_t* mask = CurrentMask();
    WalkPages(netz, qdisp, [&](int page, int row, int col, int) { ColourCell(panel, row, col, PageBit(mask, page)); });
    SetActiveCtrl(panel, DispTable);
    SetActiveTableCell(panel, DispTable, MakePoint(1, 1));
    // The loop time can be edited only in display mode 2.
    SetCtrlAttribute(panel, DispLoopTime, ATTR_DIMMED, (Konf.DispMode() & 0x03) == 2 ? 0 : 1);
}

// Filling the table comes last and only if ShowPanel succeeds, since InitDispModeSel writes
// directly to the controls of dispmode.
int CmDispMode(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    HidePanel(MainPanel);
    Toolbar_Discard(gToolbar);
    gToolbar = 0;
    if (!ShowPanel(PnlDispMode)) return 0;
    InitDispModeSel();
    return 0;
}

// Enter and a double click toggle pages. Keys such as the arrows return 0 and stay with the table,
// so the user can still move around.
int CmSelDisp(int panel, int control, int event, void*, int eventData1, int) {
    if (event == EVENT_KEYPRESS) {
        if ((eventData1 & VAL_VKEY_MASK) == VAL_ENTER_VKEY) {
            // acts below
        } else if ((eventData1 & VAL_VKEY_MASK) == 0 && (eventData1 & VAL_ASCII_KEY_MASK) != 0) {
            return 1;  // no typing into the cells
        } else {
            return 0;
        }
    } else if (event != EVENT_LEFT_DOUBLE_CLICK) {
        return 0;
    }

    Rect sel{};
    GetTableSelection(panel, control, &sel);
    Point cell{};
    if (GetActiveTableCell(panel, control, &cell) < 0) return 1;
    const int c = cell.x, r = cell.y;
    // The selection is the user's only while it holds the active cell; one
    // left elsewhere counts as the active cell alone.
    const bool holds = r >= sel.top && r < sel.top + sel.height && c >= sel.left && c < sel.left + sel.width;
    if (!holds) sel = MakeRect(r, c, 1, 1);
    // A selection over several rows is swallowed without a change.
    if (sel.height > 1) return 1;
    // Cells past the last page of a row have no mask bit. This check also keeps the index into
    // used valid below.
    if (r < 1 || r > PageRows[netz] || c < 1 || c > used[netz][r - 1]) return 1;

    // Adds the pages of the rows above: in class 0, row 4, column 1 gives 1 + 1 + 2 + 1 = page 5,
    // which is byte 0, bit 4.
    int n = c;
    for (int i = 0; i < r - 1; ++i) n += used[netz][i];
    uint8_t* mask = CurrentMask();
    const bool on = !PageBit(mask, n);
    SetPageBit(mask, n, on);
    ColourCell(panel, r, c, on);
    // A selection wider than one cell carries the new state of the active cell to the end of its
    // row, not just to the edge of the selection. The other cells are set to that state rather
    // than toggled one by one.
    if (sel.width > 1 && used[netz][r - 1] > 1) {
        for (int k = c + 1; k <= used[netz][r - 1]; ++k) {
            SetPageBit(mask, n + (k - c), on);
            ColourCell(panel, r, k, on);
        }
    }
    return 0;
}

int CmSelMode(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = CtrlInt(panel, control) & 0x03;
    // An unchanged choice returns early, which also leaves the active cell where it was.
    if (v == (Konf.DispMode() & 0x03)) return 0;
    Konf.setDispMode(static_cast<uint8_t>((Konf.DispMode() & ~0x03) | v));
    ShowMode();
    // The main panel has its own ring for the same two bits, so it is kept in step here.
    SetCtrlVal(MainPanel, MainDispModeRing, v);
    return 0;
}

int CmSetLoopTime(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // 2 .. 32 s is code 0 .. 15 in bits 3-6; anything outside stays inside the field.
    const int code = std::clamp(CtrlInt(panel, control) / 2 - 1, 0, 15);
    if (code != ((Konf.DispMode() >> 3) & 0x0F))
        Konf.setDispMode(static_cast<uint8_t>((Konf.DispMode() & ~0x78) | (code << 3)));
    // Shows what was really stored: an entry of 7 gives code 7 / 2 - 1 = 2 and reads back as 6.
    SetCtrlVal(panel, control, 2 * code + 2);
    return 0;
}

int CmClearMode(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // Clears the whole mask of the current mode, including bits past the last page. The other mask
    // is left alone.
    std::memset(CurrentMask(), 0, DeviceConfig::PagesSize);
    ShowMode();
    return 0;
}

int CmSelUnbIDisplay(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = CtrlInt(panel, control);
    Konf.setFreq(static_cast<uint8_t>(v ? (Konf.Freq() | 0x40) : (Konf.Freq() & ~0x40)));
    if (netz == WiringFourWire) {
        const char* const* lines = v ? UnbILines : sel4lu[NeutralCurrentEntry - 1];
        // Entry 13 lies before the first skipped group, so it is page 13 in both forms: 8 pages in
        // row 1, then column 5 of row 2. A change to used for class 2 must be followed here.
        SetTableCellVal(panel, DispTable, MakePoint(5, 2), CellText(lines));
    }
    return 0;
}

int CmPrintMode(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    int rows = 0;
    // The row count on screen is saved because the print needs a different one, and it is put back
    // with the two buttons afterwards.
    GetCtrlAttribute(panel, DispTable, ATTR_VISIBLE_ROWS, &rows);
    SetCtrlAttribute(panel, DispTable, ATTR_VISIBLE_ROWS, PrintRows);
    SetCtrlAttribute(panel, DispPrint, ATTR_VISIBLE, 0);
    SetCtrlAttribute(panel, DispClose, ATTR_VISIBLE, 0);
    SetActiveCtrl(panel, DispModeRing);
    SetPrintAttributeEx(ATTR_PRINT_1327, 1);
    SetPrintAttributeEx(ATTR_PRINT_1300, 1);
    PrintPanel(panel, "", 1, 0, 1);
    SetPrintAttributeEx(ATTR_PRINT_1300, 2);
    SetCtrlAttribute(panel, DispPrint, ATTR_VISIBLE, 1);
    SetCtrlAttribute(panel, DispClose, ATTR_VISIBLE, 1);
    SetCtrlAttribute(panel, DispTable, ATTR_VISIBLE_ROWS, rows);
    return 0;
}

// Zeroing dispmode drops the handle of the discarded panel before the main panel returns.
int CmDispModeDone(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    DiscardPanel(dispmode);
    dispmode = 0;
    ShowMainPanel(1);
    return 0;
}

// ---------------------------------------------------------------- main panel

int CmSelDispMode(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = CtrlInt(panel, control) & 0x03;
    if (v != (Konf.DispMode() & 0x03)) Konf.setDispMode(static_cast<uint8_t>((Konf.DispMode() & ~0x03) | v));
    ActivateObjects();
    ShowAll();
    return 0;
}

int CmLockDispMode(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = CtrlInt(panel, control);
    Konf.setDispMode(static_cast<uint8_t>(v ? (Konf.DispMode() | 0x04) : (Konf.DispMode() & ~0x04)));
    return 0;
}

int CmSelRefreshTime(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = std::clamp(CtrlInt(panel, control), 0, 15);
    // The refresh code is the high nibble and the low one is kept: 3 on a byte of 0x25 gives 0x35.
    if (v != (Konf.Display() >> 4)) Konf.setDisplay(static_cast<uint8_t>((v << 4) | (Konf.Display() & 0x0F)));
    return 0;
}

// Bits 0-5 are the interval, bit 6 the tariff choice and bit 7 is set by mode 1. For example, 0x40
// in mode 1 on a link other than LinkOstrabox loses bit 6, gets interval 15 and returns 0x8F. Mode
// 0 then turns that into 0x0F, and mode 2 turns it into 0x00.
uint8_t SyncModeByte(uint8_t e, int mode, int commType) {
    const int interval = e & 0x3F;
    switch (mode) {
        case 1:
            if (commType != LinkOstrabox) e &= static_cast<uint8_t>(~0x40);
            if (interval == 0) e = static_cast<uint8_t>((e & 0xC0) | 15);
            return static_cast<uint8_t>(e | 0x80);
        case 2:
            // Interval 0 is the mark of mode 2. A byte already there is returned unchanged,
            // otherwise only bit 6 survives.
            return interval != 0 ? static_cast<uint8_t>(e & 0x40) : e;
        case 0:
            if (interval == 0 || (e & 0x80)) {
                if (interval == 0) e = static_cast<uint8_t>((e & 0xC0) | 15);
                e &= static_cast<uint8_t>(~0x80);
            }
            return e;
        default:
            return e;
    }
}

int CmSelSyncMode(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = CtrlInt(panel, control);
    if (v >= 0 && v <= 2) {
        Konf.setEnergyControl(SyncModeByte(Konf.EnergyControl(), v, CommType));
        if (v == 1)
            for (int k = 0; k < 2; ++k)
                if (DigoutFunc(k) == 2) SetupDigoutSel(k, 2);
        ActivateObjects();
        ShowAll();
    }
    // Written last, so the ring shows the chosen value whatever ShowAll drew.
    SetCtrlVal(panel, control, v);
    return 0;
}

int CmSetSyncIntervall(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // 1 .. 63 minutes in bits 0-5; 0 is taken as 1, anything larger stays inside the field.
    const int v = std::clamp(CtrlInt(panel, control), 1, 63);
    Konf.setEnergyControl(static_cast<uint8_t>((Konf.EnergyControl() & 0xC0) | v));
    SetCtrlVal(panel, control, v);
    ShowAll();
    return 0;
}

int CmSelHighLow(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int v = CtrlInt(panel, control);
    const uint8_t e = Konf.EnergyControl();
    bool changed = false;
    // Choice 2 means bit 6 set and choice 1 means clear. Any other value, or one already in force,
    // leaves Konf alone and skips the refresh.
    if (v == 2 && !(e & 0x40)) {
        Konf.setEnergyControl(static_cast<uint8_t>(e | 0x40));
        changed = true;
    } else if (v == 1 && (e & 0x40)) {
        Konf.setEnergyControl(static_cast<uint8_t>(e & ~0x40));
        changed = true;
    }
    if (changed) {
        ActivateObjects();
        ShowAll();
    }
    SetCtrlVal(panel, control, v);
    return 0;
}

// A callback added for these panels needs its own line here.
void RegisterDispModeCallbacks() {
    RT_REGISTER_CALLBACK(CmDispMode);
    RT_REGISTER_CALLBACK(CmSelDisp);
    RT_REGISTER_CALLBACK(CmSelMode);
    RT_REGISTER_CALLBACK(CmSetLoopTime);
    RT_REGISTER_CALLBACK(CmClearMode);
    RT_REGISTER_CALLBACK(CmSelUnbIDisplay);
    RT_REGISTER_CALLBACK(CmPrintMode);
    RT_REGISTER_CALLBACK(CmDispModeDone);
    RT_REGISTER_CALLBACK(CmSelDispMode);
    RT_REGISTER_CALLBACK(CmLockDispMode);
    RT_REGISTER_CALLBACK(CmSelRefreshTime);
    RT_REGISTER_CALLBACK(CmSelSyncMode);
    RT_REGISTER_CALLBACK(CmSetSyncIntervall);
    RT_REGISTER_CALLBACK(CmSelHighLow);
}

}  // namespace kolv
