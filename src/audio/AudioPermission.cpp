/*
 * Follows the user's answer on audio capture through two functions looked up at run time. Shared
 * finds each on first use and keeps the result; refresh() asks the first for the current status,
 * and ask() uses the second to request access. The status changes only in refresh(), which runs at
 * construction, when the workspace becomes active and after a request is answered.
 */
#include "audio/AudioPermission.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>

namespace lk {

const QString& AudioPermission::Shared::service() {
    std::call_once(serviceOnce_, [this] { service_ = QStringLiteral("kTCCServiceAudioCapture"); });
    return service_;
}

PrivacyService::Handle AudioPermission::Shared::handle() {
    // The load is tried once, and a null handle is kept like any other, so both lookups then stay
    // empty.
    std::call_once(handleOnce_,
                   [this] { handle_ = privacy_.load(QString::fromLatin1(libraryPath)); });
    return handle_;
}

const PrivacyService::Preflight& AudioPermission::Shared::preflight() {
    // Calls handle() inside its own call_once, which works because each lookup has a separate
    // flag.
    std::call_once(preflightOnce_, [this] {
        if (PrivacyService::Handle h = handle()) {
            preflight_ = privacy_.lookupPreflight(h, preflightName);
        }
    });
    return preflight_;
}

const PrivacyService::Request& AudioPermission::Shared::request() {
    std::call_once(requestOnce_, [this] {
        if (PrivacyService::Handle h = handle()) {
            request_ = privacy_.lookupRequest(h, requestName);
        }
    });
    return request_;
}

AudioPermission::AudioPermission(Shared& shared, Workspace& workspace, QObject* parent)
    : QObject(parent), shared_(shared), workspace_(workspace) {
    refresh();
    // The connection dies with either side, so a gone tracker is never called.
    connect(&workspace_, &Workspace::didBecomeActive, this, &AudioPermission::refresh);
}

void AudioPermission::refresh() {
    const auto& preflight = shared_.preflight();
    if (!preflight) {
        return;
    }
    const std::intptr_t result = preflight(shared_.service());
    // 0 is granted and 1 is denied; any other value, such as 2 or -1, counts as not determined.
    const Status next = result == 0   ? Status::granted
                        : result == 1 ? Status::denied
                                      : Status::notDetermined;
    if (next == status_) {
        return;
    }
    // Stored before anyone is told, so a listener that reads the status sees the new one.
    status_ = next;
    emit statusChanged(status_);
    if (onChange_) {
        onChange_(status_);
    }
}

void AudioPermission::ask() {
    const auto& request = shared_.request();
    // With access refused or no request function found, asking is no use, so the user is led to
    // the settings instead.
    if (status_ == Status::denied || !request) {
        openSettings();
        return;
    }
    QPointer<AudioPermission> self(this);
    request(shared_.service(), [self](bool) {
        // May run on any thread: only hand the refresh to the main thread.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            // Queued on the application object, because the tracker may be gone by the time the
            // answer comes; `self` is tested only once the main thread runs this. The answer
            // itself is dropped, as refresh() reads the status anew.
            QMetaObject::invokeMethod(
                app,
                [self] {
                    if (self) {
                        self->refresh();
                    }
                },
                Qt::QueuedConnection);
        }
    });
}

void AudioPermission::setSettingsAddress(const std::optional<QString>& address) {
    settingsAddress_.reset();
    if (!address) {
        return;
    }
    // A build's address could name any handler; only a web page is what the button promises.
    const QUrl url(*address, QUrl::StrictMode);
    // QUrl gives the scheme in lower case, so these comparisons also accept an address written in
    // capitals. A rejected address leaves none set, even if an earlier one was valid.
    const QString scheme = url.scheme();
    if (url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty()) {
        settingsAddress_ = url;
    }
}

void openAudioPrivacy(Workspace& workspace, const std::optional<QUrl>& address) {
    if (address) {
        workspace.openUrl(*address);
    }
}

}  // namespace lk
