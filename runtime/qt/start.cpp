// Start of the view: the application object, the Qt event pump, the dialogs,
// and the start-up hook InitCVIRTEEx runs.

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/qt/internal.h"
#include "runtime/qt/view.h"
#include "runtime/ui/loop.h"

namespace rt::qt {

using namespace internal;

namespace {

// Waits in Qt's event loop: user input reaches the model through postInput
// while Qt handles its events here; the wait ends at the deadline, on a
// readable fd or as soon as input has been posted. The socket notifiers and
// the deadline timer are kept from one wait to the next (a notifier per fd
// the loop watches, made once), and a notifier stays enabled after a wait:
// enabling or disabling one changes what Qt's loop polls, which costs Qt a
// wake-up of its own each time. A notifier that fires outside a wait (its fd
// readable while Qt runs for something else, a modal dialog say) is disabled
// then, so no Qt loop spins on data the model's loop has not read yet; the
// next wait enables it again. Notifiers of fds the loop no longer watches go
// at the next wait, and before their fd is closed (release).
//
// Every wait polls all the loop's fds through their notifiers, so the fds
// whose notifier fired are the readable ones: the loop takes them from
// seenReadable instead of polling them again.
class QtPump : public rt::Pump {
public:
    void wait(double maxSeconds, const std::vector<int>& fds) override {
        keepOnly(fds);
        for (int fd : fds) {
            auto& n = notes_[fd];
            if (!n) {
                n = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
                QObject::connect(n.get(), &QSocketNotifier::activated, n.get(), [this, raw = n.get(), fd] {
                    if (!waiting_) {
                        raw->setEnabled(false);   // level-triggered: the model's loop reads it
                        return;
                    }
                    woken_ = true;
                    if (std::find(seen_.begin(), seen_.end(), fd) == seen_.end()) seen_.push_back(fd);
                });
            } else if (!n->isEnabled()) {
                n->setEnabled(true);
            }
        }
        seen_.clear();
        seenValid_ = false;
        woken_ = false;
        waiting_ = true;
        if (maxSeconds <= 0) {
            // The model's loop looks at its fds right after this.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        } else {
            if (!deadline_) {
                deadline_ = std::make_unique<QTimer>();
                deadline_->setSingleShot(true);
                deadline_->setTimerType(Qt::PreciseTimer);
                QObject::connect(deadline_.get(), &QTimer::timeout, deadline_.get(), [this] { woken_ = true; });
            }
            // Restarted by every wait and not stopped after it (the stop
            // would lie on the way back from a wake-up): left running, it
            // can only fire outside a wait, where it does nothing.
            deadline_->start(static_cast<int>(std::min(maxSeconds, 3600.0) * 1000.0 + 0.5));
            while (!woken_ && !rt::ui::inputPending())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        waiting_ = false;
        seenValid_ = true;
    }
    bool seenReadable(std::vector<int>& fds) override {
        if (!seenValid_) return false;
        seenValid_ = false;   // true for the step right after the wait only
        fds = seen_;
        return true;
    }
    void release(int fd) override {
        notes_.erase(fd);
        seen_.erase(std::remove(seen_.begin(), seen_.end(), fd), seen_.end());
    }

private:
    // Drops the notifiers of fds no longer watched.
    void keepOnly(const std::vector<int>& fds) {
        for (auto it = notes_.begin(); it != notes_.end();) {
            if (std::find(fds.begin(), fds.end(), it->first) == fds.end()) it = notes_.erase(it);
            else ++it;
        }
    }
    std::map<int, std::unique_ptr<QSocketNotifier>> notes_;
    std::unique_ptr<QTimer> deadline_;
    std::vector<int> seen_;   // fds whose notifier fired in the last wait
    bool seenValid_ = false;
    bool woken_ = false;
    bool waiting_ = false;   // inside a wait's own Qt loop
};

QWidget* dialogParent() {
    if (PanelWidget* w = panelWidgetOf(rt::ui::topPopup())) return w->window();
    if (PanelWidget* w = panelWidgetOf(rt::ui::activePanel())) return w->window();
    return nullptr;
}

class QtDialogs : public rt::ui::Dialogs {
public:
    void message(const std::string& title, const std::string& text) override {
        QMessageBox box(QMessageBox::NoIcon, qs(title), qs(text), QMessageBox::Ok, dialogParent());
        box.exec();
    }
    int selectFile(const rt::ui::FileRequest& req, std::string& path) override {
        QFileDialog dlg(dialogParent(), qs(req.title));
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        bool save = req.buttonLabel == VAL_SAVE_BUTTON;
        dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (req.buttonLabel == VAL_SELECT_BUTTON || req.buttonLabel == VAL_LOAD_BUTTON) dlg.setFileMode(QFileDialog::AnyFile);
        if (!req.allowNewDir) dlg.setOption(QFileDialog::ReadOnly, !save);
        QString dir = QString::fromStdString(rt::resourcePath(req.defaultDir.empty() ? "." : req.defaultDir));
        if (req.defaultDir.empty()) dir = QDir::currentPath();
        dlg.setDirectory(dir);
        QString filter = caseInsensitiveFilter(req.fileTypes.c_str());
        QString shown = qs(req.fileTypes.empty() ? "*" : req.fileTypes);
        QStringList filters{shown + " (" + filter + ")"};
        if (!save && filter != "*") filters << "All files (*)";
        dlg.setNameFilters(filters);
        // A name saved without an extension gets the first one of the list,
        // so that the open dialog lists the file again.
        QString first = qs(req.fileTypes).section(';', 0, 0).trimmed();
        if ((save || req.restrictExt) && first.startsWith("*.") && first.indexOf(QRegularExpression("[*?\\[]"), 2) < 0)
            dlg.setDefaultSuffix(first.mid(2));
        // The proposed name goes in after the filter: choosing a filter in a save
        // dialog replaces the name's extension with the filter's pattern.
        if (!req.defaultFile.empty() && req.defaultFile.find('*') == std::string::npos)
            dlg.selectFile(qs(req.defaultFile));
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return VAL_NO_FILE_SELECTED;
        QString chosen = dlg.selectedFiles().first();
        path = cs(chosen);
        return QFileInfo::exists(chosen) ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED;
    }
};

QtPump& pumpObj() {
    static QtPump p;
    return p;
}
QtDialogs& dialogsObj() {
    static QtDialogs d;
    return d;
}

void install() {
    rt::ui::setView(qtView());
    rt::setPump(&pumpObj());
    rt::ui::setDialogs(&dialogsObj());
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QRect g = s->availableGeometry();
        rt::ui::setScreenSize(g.width(), g.height());
    }
}

// A local X display (":N" or ":N.S") whose server does not answer would make
// Qt abort; it is looked for first. Remote displays are left to Qt.
bool localXServerAnswers(const std::string& display) {
    if (display.empty() || display[0] != ':') return true;
    std::string n = display.substr(1, display.find('.') == std::string::npos ? std::string::npos : display.find('.') - 1);
    if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos) return true;
    std::string path = "/tmp/.X11-unix/X" + n;
    for (bool abstract : {true, false}) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return true;
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::size_t off = abstract ? 1 : 0;   // the abstract name starts with a NUL byte
        std::memcpy(a.sun_path + off, path.c_str(), std::min(path.size(), sizeof a.sun_path - 1 - off));
        socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + off + path.size());
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), len) == 0;
        ::close(fd);
        if (ok) return true;
    }
    return false;
}

}  // namespace

bool displayAvailable() {
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* s = std::getenv(v);
        if (s && *s) return true;
    }
    return false;
}

bool startView(char** argv) {
    if (!qApp) {
        if (!displayAvailable()) {
            std::fprintf(stderr, "kolvdesk: no display available (set DISPLAY or QT_QPA_PLATFORM)\n");
            return false;
        }
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const char* display = std::getenv("DISPLAY");
        if (!(platform && *platform) && !(wayland && *wayland) && display && !localXServerAnswers(display)) {
            std::fprintf(stderr, "kolvdesk: no display available (cannot open display \"%s\")\n", display);
            return false;
        }
        // Qt keeps argc and argv for the application's lifetime.
        static int argc = 0;
        static char fallbackName[] = "kolvdesk";
        static char* fallback[] = {fallbackName, nullptr};
        char** args = argv && argv[0] ? argv : fallback;
        argc = 0;
        while (args[argc]) ++argc;
        // Kept to the end of the process: destroyed at exit it would outlive
        // the widgets' static helpers.
        static QApplication* app = nullptr;
        app = new QApplication(argc, args);
        (void)app;
        QApplication::setQuitOnLastWindowClosed(false);
        // Numbers in files and texts keep '.' whatever the user's locale.
        std::setlocale(LC_NUMERIC, "C");
    }
    install();
    return true;
}

int registerInitHook() {
    rt::ui::setInitHook([](char** argv) { return startView(argv); });
    return 0;
}

QWidget* panelWidget(int panel) { return panelWidgetOf(panel); }

QWidget* controlWidget(int panel, int ctrl) {
    PanelWidget* w = panelWidgetOf(panel);
    if (!w) return nullptr;
    auto it = w->ctrls.find(ctrl);
    return it == w->ctrls.end() ? nullptr : it->second.body.data();
}

QString caseInsensitiveFilter(const char* fileTypes) {
    QString in = QString::fromStdString(rt::cp1252ToUtf8(fileTypes ? fileTypes : ""));
    QStringList out;
    for (QString pat : in.split(';', Qt::SkipEmptyParts)) {
        pat = pat.trimmed();
        if (pat.isEmpty()) continue;
        if (pat == "*.*" || pat == "*") {
            out << "*";
            continue;
        }
        QString p;
        for (QChar ch : pat) {
            if (ch.isLetter() && ch.toLower() != ch.toUpper()) {
                p += '[';
                p += ch.toLower();
                p += ch.toUpper();
                p += ']';
            } else if (ch == '[' || ch == ']') {
                p += '[';
                p += ch;
                p += ']';
            } else {
                p += ch;
            }
        }
        out << p;
    }
    if (out.isEmpty()) out << "*";
    return out.join(' ');
}

}  // namespace rt::qt
