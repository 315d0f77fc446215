// The block read of the device logger into the record list and the
// temporary file, newest record first (see LoggerWindow.h).

#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/DeviceConfig.h"
#include "app/Shell.h"
#include "app/PanelIds.h"
#include "logger/Logger.h"
#include "link/Messages.h"
#include "link/Telegrams.h"
#include "logger/LoggerFile.h"
#include "logger/LoggerHttp.h"
#include "logger/LoggerWindow.h"
#include "measure/Scaling.h"
#include "runtime/files/files.h"
#include "runtime/ui/userint.h"

namespace kolv {

namespace {

constexpr int ReadAttempts = 4;

// Log words.
uint16_t& Mode() { return Log[0]; }
uint16_t& Values() { return Log[1]; }
uint16_t& BlockRegs() { return Log[13]; }
uint16_t& BlockStart() { return Log[14]; }

float BlockFloat(int f) {
    float v;
    std::memcpy(&v, LoggerData + 4 * f, sizeof v);
    return v;
}

// Whether one of the record's values (floats f - n + 1 .. f of the block)
// is an interruption position.
bool IsBreak(int f, int n) {
    for (int j = 0; j < n; ++j) {
        const int reg = BlockStart() + 2 * (f - j) + 1;
        for (int k = 2; k < 12; ++k)
            if (Log[k] == reg) return true;
    }
    return false;
}

// "%02u" of v % 100 at `at` (always two digits).
char* TwoDigits(char* at, unsigned v) {
    v %= 100u;
    *at++ = static_cast<char>('0' + v / 10);
    *at++ = static_cast<char>('0' + v % 10);
    return at;
}

// timeinfo = "%02u.%02u.%02u\t%02u:%02u:%02u" of day, month, year - 2000,
// hour, minute and second (each as unsigned, modulo 100), digit by digit: a
// read writes up to 16000 of them.
void PutTimeInfo(const std::tm& t) {
    char* e = TwoDigits(timeinfo, static_cast<unsigned>(t.tm_mday));
    *e++ = '.';
    e = TwoDigits(e, static_cast<unsigned>(t.tm_mon + 1));
    *e++ = '.';
    e = TwoDigits(e, static_cast<unsigned>(t.tm_year - 100));
    *e++ = '\t';
    e = TwoDigits(e, static_cast<unsigned>(t.tm_hour));
    *e++ = ':';
    e = TwoDigits(e, static_cast<unsigned>(t.tm_min));
    *e++ = ':';
    e = TwoDigits(e, static_cast<unsigned>(t.tm_sec));
    *e = '\0';
}

// The request of the block after this one (regs registers) goes out before
// this block's records are listed, so the meter's answer is on its way
// meanwhile; the block loop's next read takes it up. The same requests, in
// the same order, as one read after the other.
void SendNextBlockAhead(int regs) {
    const uint16_t start = BlockStart(), count = BlockRegs();
    BlockStart() = static_cast<uint16_t>(start - regs);
    BlockRegs() = static_cast<uint16_t>(regs);
    SendReadAhead(Lese, ReadLogBlock);
    BlockStart() = start;
    BlockRegs() = count;
}

}  // namespace

void CmReadLoggerData(int, int, void*, int) {
    if (logdisp <= 0) return;
    if (logpanel != PnlLogger) {
        ReadLoggerOstra();
        return;
    }
    const int p = logdisp;
    // 1.
    int shown = 0;
    GetCtrlVal(p, LogRecordCount, &shown);
    if (shown == 0) return;
    // 2. Only a status that could be read and still counts records goes on;
    // else nothing is cleared or created.
    int timerWas = 0;
    GetCtrlAttribute(p, LogStatusTimer, ATTR_ENABLED, &timerWas);
    SetCtrlAttribute(p, LogStatusTimer, ATTR_ENABLED, 0);
    LoggerHeader* before = Logsrc;
    Logsrc = &Dev;
    if (!ShowLoggerStatus(1) || Dev.NumChannels < 1 || Values() / Dev.NumChannels == 0) {
        Logsrc = before;
        if (before != &Dev) ShowLoggerStatus(0);
        SetCtrlAttribute(p, LogStatusTimer, ATTR_ENABLED, timerWas);
        return;
    }
    tmpHoldsRead = 0;
    // 3.
    SetCtrlVal(p, LogByHand, ((Lese.EnergyControl() & 0x80) || Dev.IntervalMin == 0.0f) ? 1 : 0);
    // 4.
    for (int j = 0; j < MaxLogChannels; ++j) {
        Dev.MaxVal[j] = -1e100;
        Dev.MinVal[j] = 1e100;
        Dev.Decimals[j] = Stellen[Dev.ChanGroup[j] >= 0 && Dev.ChanGroup[j] < ScaleGroupCount ? Dev.ChanGroup[j] : 0];
    }
    // 5. The records come from the capped value count.
    const int n = Dev.NumChannels;
    const int capacity = LogCapacity(n);
    if (Values() >= capacity) {
        Values() = static_cast<uint16_t>(capacity);
        if (!(Lese.Logger() & 0x200)) Mode() |= 0x100;
    }
    Dev.NumRecords = Values() / n;
    // 6.
    const long total = static_cast<long>(Dev.NumRecords) * 2 * n;
    BlockStart() = static_cast<uint16_t>(2 * Values() + 999);
    // 7.
    ClearListCtrl(p, LogRecordList);
    // 8. The time of the newest record.
    if ((Mode() & 0x300) == 0x100) {
        AskLastLogTime();
    } else {
        timeoffset = HeaderIntervalSeconds(Dev);
        if (timeoffset <= 0) timeoffset = 900;
        profpoints = ProfilePoints(timeoffset);
        act_seconds = (rt::time(nullptr) / timeoffset) * timeoffset;
    }
    // 9.
    tmpfp = OpenFile(TempLoggerFile().c_str(), VAL_READ_WRITE, VAL_TRUNCATE, VAL_ASCII);
    if (tmpfp < 0) {
        tmpfp = 0;
        Dev.NumRecords = 0;
        Error(2, 5);
        SetCtrlAttribute(p, LogStatusTimer, ATTR_ENABLED, timerWas);
        return;
    }
    WriteLine(tmpfp, Dev.FileLine1.c_str(), -1);
    WriteLine(tmpfp, Dev.FileLine2.c_str(), -1);
    WriteLine(tmpfp, Dev.FileLine3.c_str(), -1);
    TransferWindow(0, 0, 0.0);
    int i = 0;
    ref_time = act_seconds;
    Dev.FirstGap = NoGap;
    const int B = LogBlockRegs(n);
    // 10. Blocks from the newest values back.
    long r = total;
    std::string list, line;
    while (r > 0) {
        // 10.1
        const int regs = static_cast<int>(r > B ? B : r);
        BlockStart() = static_cast<uint16_t>(BlockStart() - regs);
        BlockRegs() = static_cast<uint16_t>(regs);
        // 10.2 Only the last attempt shows its error.
        int ok = 0;
        for (int a = 1; a <= ReadAttempts && !ok; ++a) ok = Read(Lese, ReadLogBlock, a == ReadAttempts ? 1 : 0);
        if (!ok) {
            TransferWindow(1, 0, 0.0);
            CloseFile(tmpfp);
            Dev.NumRecords = i;
            SetCtrlAttribute(p, LogStatusTimer, ATTR_ENABLED, timerWas);
            return;
        }
        if (r > B) SendNextBlockAhead(static_cast<int>(r - B > B ? B : r - B));
        // 10.3
        TransferWindow(2, static_cast<double>(100 - r * 100 / total), 0.0);
        // 10.4 The records of the block, newest first.
        for (int f = BlockRegs() / 2 - 1; f >= 0; f -= n) {
            std::tm t{};
            rt::localtime(act_seconds, t);
            PutTimeInfo(t);
            act_seconds -= timeoffset;
            const bool gap = IsBreak(f, n);
            list.clear();
            line = gap ? "--" : "OK";
            line += '\t';
            line += timeinfo;
            for (int j = 0; j < n; ++j) {
                const int g = Dev.ChanGroup[j];
                const LogValueText v =
                    FormatLogValue(BlockFloat(f - n + 1 + j), g, Inv_Mgr[j] != 0, Skalierung[g], Dev.Decimals[j]);
                list += v.list;
                line += '\t';
                line += v.file;
                if (!v.valid) continue;
                if (v.shown > Dev.MaxVal[j]) {
                    Dev.MaxVal[j] = v.shown;
                    Dev.MaxRec[j] = i;
                }
                if (v.shown < Dev.MinVal[j]) {
                    Dev.MinVal[j] = v.shown;
                    Dev.MinRec[j] = i;
                }
            }
            InsertListItem(p, LogRecordList, -1, list.c_str(), list);
            CheckListItem(p, LogRecordList, i, gap ? 0 : 1);
            if (gap && Dev.FirstGap == NoGap) Dev.FirstGap = i;
            WriteLine(tmpfp, line.c_str(), -1);
            ++i;
        }
        r -= B;
    }
    // 11.
    Dev.NumRecords = i;
    const bool written = CloseFile(tmpfp) == 0;
    TransferWindow(1, 0, 0.0);
    SetCtrlAttribute(p, LogStatusTimer, ATTR_ENABLED, 1);
    tmpHoldsRead = written ? 1 : 0;
    if (!written) Error(2, 5);
    ActivateLogMenu(1, 1, 1, 1, 1, 1);
    ShowLoggerInfo();
}

}  // namespace kolv
