#include "platform/linux/desktop/LinuxWorkspace.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <array>

#include "base/Log.h"
#include "platform/linux/desktop/BundleFolder.h"
#include "platform/linux/desktop/CanonicalAppIds.h"
#include "platform/linux/desktop/WrapperScript.h"

namespace lk {

namespace {

// How long after a process new to the desktop the full scan that announces it follows.
constexpr int kFollowUpScanMs = 250;

// Freedesktop icon names for the symbols the program asks for, best first.
struct SymbolNames {
    QStringView symbol;
    std::array<QStringView, 2> names;
};
constexpr std::array<SymbolNames, 7> kSymbols = {{
    {u"app.dashed", {u"application-x-executable", u"application-default-icon"}},
    {u"phone.fill", {u"call-start", u"phone"}},
    {u"bell.badge.fill", {u"preferences-system-notifications", u"notification-active"}},
    {u"waveform", {u"audio-input-microphone", u"audio-x-generic"}},
    {u"text.bubble.fill", {u"preferences-desktop-accessibility", u"accessories-text-editor"}},
    {u"speaker.wave.2.fill", {u"audio-volume-high", u"audio-speakers"}},
    {u"gearshape.fill", {u"preferences-system", u"emblem-system"}},
}};

}  // namespace

LinuxWorkspace::LinuxWorkspace(const LinuxAppCatalog& catalog, LinuxProcessInfo& process,
                               Options options, QObject* parent)
    : Workspace(parent), catalog_(catalog), process_(process), options_(std::move(options)) {
    if (options_.searchPath.isEmpty()) {
        options_.searchPath = qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
    }
    // Icons of flatpak and snap apps live beside their exported entries.
    QStringList searchPaths = QIcon::themeSearchPaths();
    for (const QString& folder : catalog_.applicationFolders()) {
        const QString icons = QFileInfo(folder).path() + QStringLiteral("/icons");
        if (!searchPaths.contains(icons)) {
            searchPaths << icons;
        }
    }
    QIcon::setThemeSearchPaths(searchPaths);
    // Without a desktop theme (no platform theme, a bare window manager: Qt then names
    // hicolor, which has no generic icons) take a common full theme when one is installed;
    // hicolor, where every application installs, otherwise.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
        QString chosen = QStringLiteral("hicolor");
        for (const QString& theme : {QStringLiteral("Adwaita"), QStringLiteral("breeze")}) {
            const bool installed =
                std::any_of(searchPaths.begin(), searchPaths.end(), [&](const QString& path) {
                    return QFileInfo::exists(path + u'/' + theme + QStringLiteral("/index.theme"));
                });
            if (installed) {
                chosen = theme;
                break;
            }
        }
        QIcon::setThemeName(chosen);
    }
    if (QIcon::fallbackThemeName().isEmpty()) {
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    }
    if (!QIcon::fallbackSearchPaths().contains(QStringLiteral("/usr/share/pixmaps"))) {
        QIcon::setFallbackSearchPaths(QIcon::fallbackSearchPaths()
                                      << QStringLiteral("/usr/share/pixmaps"));
    }

    resolver_ = std::make_shared<AppResolver>(process_.procRoot());
    running_ = scan();
    publish();
    process_.setApplicationTest(
        [this](std::int32_t pid) { return running_.contains(pid) || adopted_.contains(pid); });

    if (options_.scanIntervalMs > 0) {
        timer_.setInterval(options_.scanIntervalMs);
        connect(&timer_, &QTimer::timeout, this, &LinuxWorkspace::rescan);
        timer_.start();
    }

    QDBusConnection bus = options_.sleepBus.value_or(QDBusConnection::systemBus());
    if (bus.isConnected()) {
        // Only logind's own name may tell us the machine woke.
        bus.connect(QStringLiteral("org.freedesktop.login1"),
                    QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"),
                    QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    }

    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        active_ = app->applicationState() == Qt::ApplicationActive;
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    const bool active = state == Qt::ApplicationActive;
                    if (active && !active_) {
                        active_ = true;
                        emit didBecomeActive();
                    } else if (!active) {
                        active_ = false;
                    }
                });
    }
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, &Workspace::willTerminate);
    }
}

LinuxWorkspace::~LinuxWorkspace() {
    process_.setApplicationTest({});
}

std::map<std::int32_t, RunningApp> LinuxWorkspace::scan(std::optional<std::int32_t> chainOf) {
    const AppRules& rules = this->rules();
    std::vector<LinuxProcessInfo::Listed> listed;
    if (chainOf) {
        // A process and its ancestors: all that decides what the process is.
        for (std::optional<std::int32_t> pid = chainOf; pid && *pid > 1 && listed.size() < 64;
             pid = process_.parentPid(*pid)) {
            // Its entry's inode is not known without a listing: its facts are read anew.
            known_.erase(*pid);
            listed.push_back({*pid, 1});
        }
    } else {
        listed = process_.list();
        scanned_.clear();
    }
    std::map<std::int32_t, AppRules::Facts> next;
    for (const auto& [pid, inode] : listed) {
        if (!chainOf) {
            scanned_.insert(pid);
        }
        AppRules::Facts facts;
        if (auto it = known_.find(pid); it != known_.end()) {
            facts = std::move(it->second);
        }
        if (AppRules::readFacts(process_, pid, inode, facts)) {
            next.emplace(pid, std::move(facts));
        }
    }
    if (chainOf) {
        next.merge(known_);  // the rest as the last scan left it, for the chain's parents
    }
    // A parent that has gone or whose pid a newer process took: the process has a new one.
    for (auto& [pid, f] : next) {
        if (f.fresh || !f.parent || *f.parent == 0) {
            continue;
        }
        const auto parent = next.find(*f.parent);
        if (parent == next.end() || parent->second.fresh) {
            if (const auto stat = process_.stat(pid)) {
                f.parent = stat->parent;
            }
        }
    }
    known_ = std::move(next);

    std::map<std::int32_t, RunningApp> out;
    for (const auto& entry : known_) {
        const std::int32_t pid = entry.first;
        if (chainOf && std::none_of(listed.begin(), listed.end(),
                                    [pid](const auto& p) { return p.pid == pid; })) {
            continue;
        }
        if (auto app = rules.match(pid, known_, process_)) {
            out.emplace(pid, std::move(*app));
        }
    }
    return out;
}

const AppRules& LinuxWorkspace::rules() {
    const QList<LinuxAppCatalog::Application>& apps = catalog_.applications();
    if (!rules_ || rules_->generation() != catalog_.generation()) {
        rules_ = std::make_shared<const AppRules>(
            apps, catalog_.generation(),
            AppRules::Options{options_.fileRoot, options_.searchPath, options_.isSystemSound});
    }
    return *rules_;
}

void LinuxWorkspace::publish() {
    std::map<std::int32_t, RunningApp> known = running_;
    for (const auto& [pid, app] : early_) {
        known.emplace(pid, app);
    }
    for (const auto& [pid, app] : adopted_) {
        known.emplace(pid, app.first);
    }
    rules();
    resolver_->publish(rules_, std::move(known));
}

bool LinuxWorkspace::scanIfNew(std::int32_t pid) {
    if (pid <= 0 || running_.count(pid) || early_.count(pid) || scanned_.count(pid)) {
        return false;
    }
    scanned_.insert(pid);  // once: a process that is no app stays none until the next scan
    for (auto& [known, app] : scan(pid)) {
        early_.insert_or_assign(known, std::move(app));
    }
    publish();
    // Many processes that begin to play at once or in quick succession (short sounds, each its
    // own process) share one full scan: what they are is known already, only the launch
    // announcement waits, and a full scan reads every process.
    if (!rescanQueued_) {
        rescanQueued_ = true;
        QTimer::singleShot(kFollowUpScanMs, this, [this] {
            rescanQueued_ = false;
            rescan();
        });
    }
    return true;
}

void LinuxWorkspace::rescan() {
    early_.clear();
    std::map<std::int32_t, RunningApp> next = scan();
    QStringList launched;
    int terminated = 0;
    std::erase_if(systemProcesses_, [this](const auto& known) {
        return process_.executablePath(known.first) != known.second;
    });
    // An adopted process has ended when its pid is gone or runs something else now; its
    // program has ended when no process of it is left (as it appeared, with its first one).
    QSet<QString> ended;
    for (auto it = adopted_.begin(); it != adopted_.end();) {
        if (process_.executablePath(it->first) != it->second.second || next.contains(it->first)) {
            ended.insert(it->second.first.bundleID.value_or(QString()));
            it = adopted_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [pid, app] : adopted_) {
        ended.remove(app.first.bundleID.value_or(QString()));
    }
    terminated += int(ended.size());
    for (const auto& [pid, app] : next) {
        const auto it = running_.find(pid);
        if (it == running_.end() || it->second != app) {
            launched << app.bundleID.value_or(QString());
        }
    }
    for (const auto& [pid, app] : running_) {
        const auto it = next.find(pid);
        if (it == next.end() || it->second != app) {
            ++terminated;
        }
    }
    running_ = std::move(next);
    publish();
    // Listeners read the new list, so the signals follow the update.
    for (int i = 0; i < terminated; ++i) {
        emit didTerminateApplication();
    }
    for (const QString& id : launched) {
        emit didLaunchApplication(id);
    }
}

void LinuxWorkspace::prepareForSleep(bool start) {
    if (!start) {
        // Apps may have come and gone while the machine slept.
        rescan();
        emit didWake();
    }
}

QList<RunningApp> LinuxWorkspace::runningApplications() const {
    QList<RunningApp> out;
    out.reserve(qsizetype(running_.size() + adopted_.size()));
    for (const auto& [pid, app] : running_) {
        out.append(app);
    }
    for (const auto& [pid, app] : adopted_) {
        out.append(app.first);
    }
    return out;
}

std::optional<RunningApp> LinuxWorkspace::runningApplication(std::int32_t pid) const {
    if (const auto it = running_.find(pid); it != running_.end()) {
        return it->second;
    }
    if (const auto it = early_.find(pid); it != early_.end()) {
        return it->second;
    }
    if (const auto it = adopted_.find(pid); it != adopted_.end()) {
        return it->second.first;
    }
    return std::nullopt;
}

std::optional<RunningApp> LinuxWorkspace::adopt(std::int32_t pid) {
    const auto exe = process_.executablePath(pid);
    if (!exe) {
        return std::nullopt;
    }
    if (const auto known = systemProcesses_.find(pid);
        known != systemProcesses_.end() && known->second == *exe) {
        return std::nullopt;
    }
    const auto program = rules().looseProgram(pid, process_);
    if (!program) {
        systemProcesses_[pid] = *exe;
        return std::nullopt;
    }
    const RunningApp app{pid, program->id, program->location, ActivationPolicy::regular};
    // A launch when the program appears, not for every process of it that plays while another
    // one still runs (a player of short sounds starts one per sound).
    const bool appears = std::none_of(adopted_.begin(), adopted_.end(), [&](const auto& other) {
        return other.second.first.bundleID == app.bundleID;
    });
    adopted_.emplace(pid, std::pair{app, *exe});
    publish();
    qCDebug(lkDesktop) << "playing without a desktop entry:" << program->id << "pid" << pid;
    if (appears) {
        // Listeners rescan the installed list; not from inside the audio layer's question.
        QMetaObject::invokeMethod(
            this, [this, id = program->id] { emit didLaunchApplication(id); },
            Qt::QueuedConnection);
    }
    return app;
}

std::optional<QString> LinuxWorkspace::applicationOf(std::int32_t pid) {
    // A process that just began to play is known at once, not at the next timed scan, and
    // before a program without an entry is adopted in its name.
    if (!runningApplication(pid)) {
        scanIfNew(pid);
    }
    const AppRules::Decision decision = rules().decide(
        pid, process_, [this](std::int32_t other) { return runningApplication(other); });
    if (decision.app) {
        return decision.app->bundleID;
    }
    if (decision.adopt) {
        if (const auto adopted = adopt(*decision.adopt)) {
            return adopted->bundleID;
        }
    }
    return std::nullopt;
}

std::optional<QString> LinuxWorkspace::applicationLocation(const QString& bundleID) const {
    for (const auto& app : catalog_.applications()) {
        if (app.id == bundleID) {
            return app.location;
        }
    }
    return std::nullopt;
}

QIcon LinuxWorkspace::iconNamed(const QString& name) const {
    if (name.isEmpty()) {
        return {};
    }
    if (QDir::isAbsolutePath(name)) {
        return QFileInfo(name).isFile() ? QIcon(name) : QIcon();
    }
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull() && name.contains(u'.')) {
        // Some entries name the icon file ("app.png") rather than the icon.
        icon = QIcon::fromTheme(QFileInfo(name).completeBaseName());
    }
    return icon;
}

QIcon LinuxWorkspace::fileIcon(const QString& path) const {
    if (path.endsWith(catalog_.entrySuffix())) {
        if (const auto entry = catalog_.entryAt(path)) {
            QIcon icon = iconNamed(entry->icon);
            return icon.isNull() ? iconNamed(QStringLiteral("application-x-executable")) : icon;
        }
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        return {};
    }
    if (info.isDir()) {
        return iconNamed(QStringLiteral("folder"));
    }
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
    QIcon icon = iconNamed(mime.iconName());
    return icon.isNull() ? iconNamed(mime.genericIconName()) : icon;
}

QIcon LinuxWorkspace::symbolImage(const QString& name) const {
    QIcon icon = iconNamed(name);
    if (!icon.isNull()) {
        return icon;
    }
    for (const auto& symbol : kSymbols) {
        if (symbol.symbol != name) {
            continue;
        }
        for (QStringView themed : symbol.names) {
            icon = iconNamed(themed.toString());
            if (!icon.isNull()) {
                return icon;
            }
        }
    }
    return {};
}

bool LinuxWorkspace::isOpenable(const QUrl& url) {
    if (!url.isValid()) {
        return false;
    }
    const QString scheme = url.scheme();
    if (scheme == u"http" || scheme == u"https") {
        return !url.host().isEmpty();
    }
    return scheme == u"larkspindle";
}

bool LinuxWorkspace::openUrl(const QUrl& url) {
    if (!isOpenable(url)) {
        return false;
    }
    // An argument vector, never a shell line: the address cannot become a command.
    if (!QProcess::startDetached(options_.opener, {url.toString(QUrl::FullyEncoded)})) {
        qCWarning(lkDesktop) << "Could not start" << options_.opener << "to open an address";
        return false;
    }
    return true;
}

bool LinuxWorkspace::openApplication(const QString& location) {
    const std::optional<DesktopEntry> entry = catalog_.entryAt(location);
    if (!entry || entry->type != u"Application" || entry->hidden) {
        return false;
    }
    const QStringList arguments = entry->execArguments();
    if (arguments.isEmpty()) {
        return false;
    }
    return QProcess::startDetached(arguments.first(), arguments.mid(1));
}

}  // namespace lk
