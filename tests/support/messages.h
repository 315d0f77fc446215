#pragma once
// The message and progress panels as a test sees them (link/Messages.h):
// what the user was shown, read from the popups the test driver watched,
// and, where a test wants it, the answers of a user who confirms every error
// and declines every question.
//
//   rt::test::Driver ui;
//   kolv::test::MessageLog messages{ui, kolv::test::AnswerByDefault};
//   ... the code under test ...
//   EXPECT_EQ(messageLog(), (std::vector<MessageCall>{{"Error", 0, 2}}));
//
// Each panel shown is one entry: the error panel "Error" and the warning
// panel "Warnung" with the heading and text they showed (the indexes of
// rings 3 and 2), the logger warning "Logger_Warnung", and for the progress
// panel "TransferWindow" with operation 0 when it opens, 2 with the percent
// each time its value is set, 1 when it closes. A message that could not be
// loaded shows as the run-time's message box (Driver::messages()).

#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "app/PanelIds.h"
#include "runtime/ui/testdriver.h"

namespace kolv::test {

struct MessageCall {
    std::string function;  // "Error", "Warnung", "Logger_Warnung", "TransferWindow"
    int heading = 0;       // TransferWindow: the operation
    int text = 0;
    double value = 0.0;    // TransferWindow only
    bool operator==(const MessageCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const MessageCall& m) {
    return os << m.function << " " << m.heading << "," << m.text << " " << m.value;
}

enum DefaultAnswers { AskTheTest, AnswerByDefault };

class MessageLog {
public:
    // AnswerByDefault: a message panel that no queued step answers is
    // answered as a user who confirms (error: OK) and declines (warning: No,
    // logger warning: Cancel).
    explicit MessageLog(rt::test::Driver& ui, DefaultAnswers answers = AskTheTest) : ui_(ui) {
        current() = this;
        ui_.watchPopups([this](const rt::test::PopupEvent& e) { Seen(e); });
        if (answers == AnswerByDefault) ui_.answerUnanswered([this](int popup) { return Answer(popup); });
    }
    ~MessageLog() {
        ui_.watchPopups(nullptr);
        ui_.answerUnanswered(nullptr);
        if (current() == this) current() = nullptr;
    }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    std::vector<MessageCall> calls;

    static MessageLog*& current() {
        static MessageLog* log = nullptr;
        return log;
    }

private:
    // Controls of the message panels.
    enum { Text = 2, Heading = 3, Ok = 4, Cancel = 5, Percent = 2 };

    void Seen(const rt::test::PopupEvent& e) {
        using rt::test::PopupEvent;
        const char* function = e.resourceId == PnlError         ? "Error"
                               : e.resourceId == PnlWarning     ? "Warnung"
                               : e.resourceId == PnlLoggerWarn  ? "Logger_Warnung"
                               : e.resourceId == PnlProgress    ? "TransferWindow"
                                                                : nullptr;
        if (!function) return;
        const bool progress = e.resourceId == PnlProgress;
        switch (e.kind) {
            case PopupEvent::Shown:
                // The rings hold the message already when the popup is seen
                // as it waits (a real view installed); else it follows.
                calls.push_back({function, progress || e.resourceId == PnlLoggerWarn ? 0 : RingIndex(e.popup, Heading),
                                 progress || e.resourceId == PnlLoggerWarn ? 0 : RingIndex(e.popup, Text), 0.0});
                shown_ = e.popup;
                entry_ = calls.size() - 1;
                return;
            case PopupEvent::Changed:
                if (progress && e.ctrl == Percent) {
                    double v = 0.0;
                    if (auto d = std::get_if<double>(&e.value)) v = *d;
                    else if (auto i = std::get_if<int>(&e.value)) v = *i;
                    calls.push_back({function, 2, 0, v});
                } else if (!progress && e.popup == shown_ && entry_ < calls.size() &&
                           e.resourceId != PnlLoggerWarn) {
                    if (e.ctrl == Heading) calls[entry_].heading = e.index;
                    if (e.ctrl == Text) calls[entry_].text = e.index;
                }
                return;
            case PopupEvent::Removed:
                if (progress) calls.push_back({function, 1, 0, 0.0});
                if (e.popup == shown_) shown_ = 0;
                return;
        }
    }

    static int RingIndex(int popup, int ring) {
        const rt::ui::Control* c = rt::ui::control(popup, ring);
        return c && c->index > 0 ? c->index : 0;
    }

    bool Answer(int popup) {
        const rt::ui::Panel* p = rt::ui::panel(popup);
        if (!p) return false;
        switch (p->resourceId) {
            case PnlError: ui_.commit(popup, Ok); return true;
            case PnlWarning:
            case PnlLoggerWarn: ui_.commit(popup, Cancel); return true;
            default: return false;
        }
    }

    rt::test::Driver& ui_;
    int shown_ = 0;
    size_t entry_ = 0;
};

// The entries of the message log in use; an empty list when none is.
inline std::vector<MessageCall>& messageLog() {
    static std::vector<MessageCall> none;
    MessageLog* log = MessageLog::current();
    if (log) return log->calls;
    none.clear();
    return none;
}

}  // namespace kolv::test
