// Configuration files: New, Open and Save, the file's two lines.

#include "app/ConfigFile.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/DeviceConfig.h"
#include "app/INI_File.h"
#include "app/MainPanel.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "runtime/files/files.h"
#include "runtime/files/fmt.h"
#include "runtime/ui/userint.h"

namespace kolv {

char filename[260] = "";

namespace {

// Messages (heading, text).
constexpr int ErrFileOpenHeading = 2, ErrFileOpenText = 5;
constexpr int ErrFileFormatHeading = 3, ErrFileFormatText = 6;

constexpr char Tab = '\t';
constexpr char LineMark = 0x01;  // a line feed of the description

// Literal tails of the title line.
constexpr const char* TailBasic = "Display\tImage\tLogger\t";
constexpr const char* TailExt = "Display\tImage\tLogger\tFreq\tDispMode\tLoop\tUser\tMean_Log\tMeanMeas\t";
constexpr const char* TailExtMinMax =
    "Display\tImage\tLogger\tFreq\tDispMode\tLoop\tUser\tMean_Log\tMeanMeas\tMinMaxLogger\t";

// A text that goes into one field: tabs and line breaks become blanks, so
// they cannot shift the columns.
std::string fieldText(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return out;
}

std::string listText(const uint8_t* bytes, int n) {
    std::string out;
    for (int e = 0; e < n; ++e) {
        if (e) out += ',';
        out += rt::fmt("%3u", static_cast<unsigned>(bytes[e]));
    }
    return out;
}

// Decimal integer as the C library reads one: leading blanks, a sign, the
// digits up to the first other character; no digits give 0.
long long parseInt(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\v' || s[i] == '\f' ||
                            s[i] == '\r'))
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        if (v < (1LL << 40)) v = v * 10 + (s[i] - '0');
    return neg ? -v : v;
}

// Decimal floating-point number with '.', whatever the locale: leading
// blanks, a sign, digits, a fraction and an exponent; anything else ends it.
// No number, or one a single cannot hold, gives 0.
float parseFloat(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\v' || s[i] == '\f' || s[i] == '\r' || s[i] == '\n')) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    const std::size_t start = i;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.' || s[i] == 'e' || s[i] == 'E' ||
                            ((s[i] == '+' || s[i] == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E'))))
        ++i;
    double d = 0.0;
    const auto r = std::from_chars(s.data() + start, s.data() + i, d, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(d)) return 0.0f;
    const float f = static_cast<float>(neg ? -d : d);
    return std::isfinite(f) ? f : 0.0f;
}

// A list field: element e is the 3 characters at 4e; elements beyond the
// field's end keep their values.
void parseList(std::string_view field, uint8_t* bytes, int n) {
    for (int e = 0; e < n; ++e) {
        const std::size_t at = static_cast<std::size_t>(4 * e);
        if (at >= field.size()) break;
        bytes[e] = static_cast<uint8_t>(parseInt(field.substr(at, 3)));
    }
}

int countTabs(std::string_view s) {
    int n = 0;
    for (char c : s) n += c == Tab;
    return n;
}

// The fields of a value line: the texts between the tabs; the empty rest
// after the last tab is not a field.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    while (from <= line.size()) {
        const std::size_t tab = line.find(Tab, from);
        if (tab == std::string_view::npos) {
            if (from < line.size()) out.push_back(line.substr(from));
            break;
        }
        out.push_back(line.substr(from, tab - from));
        from = tab + 1;
    }
    return out;
}

// One value of column c into record; linkFromFile is set by column 21.
void storeColumn(DeviceConfig& r, int c, std::string_view f, int columns, std::optional<int>& linkFromFile) {
    auto i = [&] { return parseInt(f); };
    switch (c) {
        case 0:
        case 1: break;  // date and time of saving
        case 2: r.setModule(i() != 0 ? 1 : 0); break;
        case 3: r.setRatedU(static_cast<int16_t>(i())); break;
        case 4: r.setRatedI(static_cast<int16_t>(i())); break;
        case 5: r.setUrPrim(parseFloat(f)); break;
        case 6: r.setUrSec(static_cast<uint16_t>(i())); break;
        case 7: r.setIrPrim(parseFloat(f)); break;
        case 8: r.setIrSec(parseFloat(f)); break;
        case 9: r.setSystem(static_cast<uint8_t>(i())); break;
        case 10: r.setEnergyControl(static_cast<uint8_t>(i())); break;
        case 11: r.setDigout(0, static_cast<uint8_t>(i())); break;
        case 12: r.setDigout(1, static_cast<uint8_t>(i())); break;
        case 13: r.setLimit1(0, static_cast<int16_t>(i())); break;
        case 14: r.setLimit1(1, static_cast<int16_t>(i())); break;
        case 15: r.setLimit2(0, static_cast<int16_t>(i())); break;
        case 16: r.setLimit2(1, static_cast<int16_t>(i())); break;
        case 17: r.setPulseConst(0, static_cast<int16_t>(i())); break;
        case 18: r.setPulseConst(1, static_cast<int16_t>(i())); break;
        case 19: {
            std::string d(f);
            for (char& ch : d)
                if (ch == LineMark) ch = '\n';
            r.setDescriptionText(d);  // cut to 47 bytes
            break;
        }
        case 20: r.setAddress(static_cast<uint8_t>(i())); break;
        case 21:
            r.setCommByte(static_cast<uint8_t>(i()));
            linkFromFile = (r.CommByte() & 0x40) ? LinkOstrabox : LinkRS232;
            break;
        case 22: r.setDisplay(static_cast<uint8_t>(i())); break;
        case 23: r.setImage(static_cast<int8_t>(i())); break;
        case 24: r.setLogger(static_cast<uint16_t>(i())); break;
        case 25: r.setFreq(static_cast<uint8_t>(i())); break;
        case 26: r.setDispMode(static_cast<uint8_t>(i())); break;
        case 27: parseList(f, r.Loop(), DeviceConfig::PagesSize); break;
        case 28: parseList(f, r.User(), DeviceConfig::PagesSize); break;
        case 29: r.setMean_Log(static_cast<uint16_t>(i())); break;
        case 30:
            parseList(f, r.MeanMeas(), 9);
            if (columns == ConfigColumnsExt) std::memset(r.MinMaxLogger(), 255, 9);
            break;
        case 31: parseList(f, r.MinMaxLogger(), 9); break;
        default: break;
    }
}

}  // namespace

// ---- reading ----------------------------------------------------------------

int OpenConfigFile(const char* path, DeviceConfig& record) {
    const int fh = OpenFile(path, VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII);
    if (fh < 0) {
        Error(ErrFileOpenHeading, ErrFileOpenText);
        return 0;
    }
    char buf[ConfigMaxLine + 1];
    int n = ReadLine(fh, buf, ConfigMaxLine);
    if (n < 0) {
        Error(ErrFileFormatHeading, ErrFileFormatText);
        CloseFile(fh);
        return 0;
    }
    const int columns = countTabs(std::string_view(buf, n));
    if (columns != ConfigColumnsBasic && columns != ConfigColumnsExt && columns != ConfigColumnsExtMinMax) {
        Error(ErrFileFormatHeading, ErrFileFormatText);
        CloseFile(fh);
        return 0;
    }
    n = ReadLine(fh, buf, ConfigMaxLine);
    if (n < 0) {
        Error(ErrFileFormatHeading, ErrFileFormatText);
        CloseFile(fh);
        return 0;
    }
    CloseFile(fh);

    // Parse into a copy: the record, the link type and the settings file
    // change only once the file has been read whole.
    DeviceConfig next = record;
    next.setDevType(columns == ConfigColumnsBasic ? 0 : 1);
    std::optional<int> linkFromFile;
    const std::string line(buf, n);
    const auto fields = splitFields(line);
    for (int c = 0; c < columns && c < static_cast<int>(fields.size()); ++c)
        storeColumn(next, c, fields[c], columns, linkFromFile);

    record = next;
    if (linkFromFile && *linkFromFile != CommType) {
        // Gateway g and module g share TCP slot g: a connection made under
        // the old link type must not serve the new one.
        CloseTCPConnection(AllTCPSlots);
        CommType = *linkFromFile;
    }
    NewINIFile();
    return 1;
}

// ---- writing ----------------------------------------------------------------

int ConfigFileColumns(const DeviceConfig& record, int linkType) {
    if (record.DevType() == 0) return ConfigColumnsBasic;
    return linkType == LinkOstrabox ? ConfigColumnsExtMinMax : ConfigColumnsExt;
}

std::string ConfigTitleLine(int columns, const MainPanelTexts& t) {
    std::string s = "Date\tTime\tInterface\tMAX U\tMAX I\t";
    s += fieldText(t.uPrim) + "\t\t";
    s += fieldText(t.iPrim) + "\t\t";
    s += "System\tEnergyControl\t";
    s += fieldText(t.digout1) + "\t";
    s += fieldText(t.digout2) + "\t";
    for (const std::string* label : {&t.limit1Label, &t.limit2Label, &t.pulseLabel}) {
        s += fieldText(*label) + "1\t";
        s += fieldText(*label) + "2\t";
    }
    s += fieldText(t.description) + "\t";
    s += fieldText(t.address) + "\t";
    s += fieldText(t.commByte) + "\t";
    s += columns == ConfigColumnsBasic ? TailBasic : (columns == ConfigColumnsExt ? TailExt : TailExtMinMax);
    return s;
}

std::string ConfigValueLine(const DeviceConfig& r, int columns, const MainPanelTexts& t,
                            const std::string& description) {
    // The description: line feeds as 0x01, other breaks as blanks, 47 bytes.
    std::string d = description;
    for (char& c : d) {
        if (c == '\n')
            c = LineMark;
        else if (c == '\t' || c == '\r')
            c = ' ';
    }
    if (d.size() > DeviceConfig::DescriptionSize - 1) d.resize(DeviceConfig::DescriptionSize - 1);

    std::vector<std::string> v;
    v.push_back(fieldText(t.date));
    v.push_back(fieldText(t.time));
    v.push_back(rt::fmt("%d", r.Module()));
    v.push_back(rt::fmt("%d", r.RatedU()));
    v.push_back(rt::fmt("%d", r.RatedI()));
    v.push_back(rt::fmt("%f", static_cast<double>(r.UrPrim())));
    v.push_back(rt::fmt("%d", r.UrSec()));
    v.push_back(rt::fmt("%f", static_cast<double>(r.IrPrim())));
    v.push_back(rt::fmt("%f", static_cast<double>(r.IrSec())));
    v.push_back(rt::fmt("%d", r.NetworkType()));  // the network type alone
    v.push_back(rt::fmt("%i", r.EnergyControl()));
    v.push_back(rt::fmt("%d", r.Digout(0)));
    v.push_back(rt::fmt("%d", r.Digout(1)));
    v.push_back(rt::fmt("%d", r.Limit1(0)));
    v.push_back(rt::fmt("%d", r.Limit1(1)));
    v.push_back(rt::fmt("%d", r.Limit2(0)));
    v.push_back(rt::fmt("%d", r.Limit2(1)));
    v.push_back(rt::fmt("%d", r.PulseConst(0)));
    v.push_back(rt::fmt("%d", r.PulseConst(1)));
    v.push_back(d);
    v.push_back(rt::fmt("%i", r.Address()));
    v.push_back(rt::fmt("%i", r.CommByte()));
    v.push_back(rt::fmt("%i", r.Display()));
    v.push_back(rt::fmt("%d", r.Image()));
    v.push_back(rt::fmt("%i", r.Logger()));
    if (columns != ConfigColumnsBasic) {
        v.push_back(rt::fmt("%i", r.Freq()));
        v.push_back(rt::fmt("%i", r.DispMode()));
        v.push_back(listText(r.Loop(), DeviceConfig::PagesSize));
        v.push_back(listText(r.User(), DeviceConfig::PagesSize));
        v.push_back(rt::fmt("%i", r.Mean_Log()));
        v.push_back(listText(r.MeanMeas(), 9));
        if (columns == ConfigColumnsExtMinMax) v.push_back(listText(r.MinMaxLogger(), 9));
    }
    std::string s;
    for (const auto& f : v) s += f + "\t";
    return s;
}

int WriteConfigFile(const char* path, const DeviceConfig& record, int linkType, const MainPanelTexts& texts,
                    const std::string& description) {
    const int columns = ConfigFileColumns(record, linkType);
    const std::string title = ConfigTitleLine(columns, texts);
    const std::string values = ConfigValueLine(record, columns, texts, description);
    // Written to a temporary file and renamed over the target on close.
    const int fh = OpenFile(path, VAL_READ_WRITE, VAL_TRUNCATE, VAL_ASCII);
    if (fh < 0) {
        Error(ErrFileOpenHeading, ErrFileOpenText);
        return 0;
    }
    bool ok = WriteLine(fh, title.c_str(), static_cast<int>(title.size())) >= 0;
    ok = WriteLine(fh, values.c_str(), static_cast<int>(values.size())) >= 0 && ok;
    ok = CloseFile(fh) >= 0 && ok;
    if (!ok) {
        Error(ErrFileOpenHeading, ErrFileOpenText);
        return 0;
    }
    return 1;
}

// ---- menu commands ----------------------------------------------------------

namespace {
constexpr int MainDescriptionBox = 91;
}  // namespace

MainPanelTexts CurrentMainPanelTexts() {
    auto value = [](int control) {
        std::string s;
        GetCtrlVal(MainPanel, control, s);
        return s;
    };
    auto label = [](int control) {
        std::string s;
        GetCtrlAttribute(MainPanel, control, ATTR_LABEL_TEXT, s);
        return s;
    };
    MainPanelTexts t;
    t.date = value(MainDateText);
    t.time = value(MainTimeText);
    t.uPrim = value(130);
    t.iPrim = value(118);
    t.digout1 = value(19);
    t.digout2 = value(104);
    t.limit1Label = label(23);
    t.limit2Label = label(45);
    t.pulseLabel = label(25);
    t.description = value(113);
    t.address = value(124);
    t.commByte = value(120);
    return t;
}

std::string DescriptionBoxText() {
    std::string s;
    GetCtrlVal(MainPanel, MainDescriptionBox, s);
    return s;
}

void CmFileNew(int, int, void*, int) {
    ReadINIFile();  // the model, module and rated values come back into Konf
    InitNeueDatei();
    ActivateObjects();
    ShowAll();
}

namespace {

// Dialog titles: the labels of the hidden ring 110 of the main panel (0 Save, 1 Open).
constexpr int MainDialogTitles = 110;
std::string DialogTitle(int item) {
    std::string title;
    if (GetLabelFromIndex(MainPanel, MainDialogTitles, item, title) >= 0 && !title.empty()) return title;
    return item == 0 ? "Save" : "Open";
}

// The file dialog for "*.Ko0" files; > 0 with the chosen path, 0 when none was chosen.
int SelectConfigFile(const char* defaultFile, const std::string& title, int button, std::string& path) {
    return FileSelectPopupStr("", defaultFile, "*.Ko0", title.c_str(), button, 0, 0, 1,
                              button == FileSelectSave ? 1 : 0, path);
}
// The chosen path into filename; a path longer than filename holds is
// refused with the file error (cut, it would name another file).
bool setFilename(const std::string& path) {
    if (path.size() >= sizeof filename) {
        Error(ErrFileOpenHeading, ErrFileOpenText);
        return false;
    }
    std::memcpy(filename, path.data(), path.size());
    filename[path.size()] = '\0';
    return true;
}
}  // namespace

void CmFileOpen(int, int, void*, int) {
    std::string path;
    if (SelectConfigFile("*.Ko0", DialogTitle(1), FileSelectLoad, path) <= 0 || path.empty()) return;
    if (!setFilename(path)) return;
    const DeviceConfig before = Konf;
    const int linkBefore = CommType;
    if (OpenConfigFile(filename, Konf) == 1) {
        NewINIFile();
        ActivateObjects();
        ShowAll();
        // A value the panel cannot show (a hand-edited file) would be sent
        // as it is while the panel shows another: the file is refused.
        if (!PanelShowsRecord()) {
            Konf = before;
            CommType = linkBefore;
            NewINIFile();
            ActivateObjects();
            ShowAll();
            Error(ErrFileFormatHeading, ErrFileFormatText);
        }
    }
}

void CmSaveToFile(int, int, void*, int) {
    Update_Time();
    const std::string defaultFile = filename[0] ? std::string(filename) : std::string("*.Ko0");
    std::string path;
    if (SelectConfigFile(defaultFile.c_str(), DialogTitle(0), FileSelectSave, path) <= 0 || path.empty()) return;
    if (!setFilename(path)) return;
    if (CommType == LinkOstrabox) Konf.setCommByte(static_cast<uint8_t>(Konf.CommByte() | 0x40));
    WriteConfigFile(filename, Konf, CommType, CurrentMainPanelTexts(), DescriptionBoxText());
}

}  // namespace kolv
