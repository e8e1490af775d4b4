// Tracks whether the program may capture other applications' audio: asks the platform's
// privacy service, prompts through it, and reads it again whenever the program becomes the
// active application. One tracker lives in the store.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/PrivacyService.h"
#include "platform/Workspace.h"

namespace lk {

// Opens the privacy settings page for audio capture at `address`, when there is one. Fire and
// forget.
void openAudioPrivacy(Workspace& workspace, const std::optional<QUrl>& address);

class AudioPermission : public QObject {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
public:
    enum class Status { granted, denied, notDetermined, unknown };
    Q_ENUM(Status)

    // The privacy library and its two functions, shared by every tracker over it. Each value
    // is computed on first use, once, even when first used from two threads at once; the
    // library is loaded at most once. The program makes one for its whole life.
    class Shared {
    public:
        static constexpr const char* libraryPath =
            "/System/Library/PrivateFrameworks/TCC.framework/Versions/A/TCC";
        static constexpr const char* preflightName = "TCCAccessPreflight";
        static constexpr const char* requestName = "TCCAccessRequest";

        explicit Shared(PrivacyService& privacy) : privacy_(privacy) {}
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;

        const QString& service();
        PrivacyService::Handle handle();
        // Empty when the library or the function is missing.
        const PrivacyService::Preflight& preflight();
        const PrivacyService::Request& request();

    private:
        PrivacyService& privacy_;
        std::once_flag serviceOnce_, handleOnce_, preflightOnce_, requestOnce_;
        QString service_;
        PrivacyService::Handle handle_ = nullptr;
        PrivacyService::Preflight preflight_;
        PrivacyService::Request request_;
    };

    // Reads the permission at once, then again each time the workspace says the program
    // became active.
    AudioPermission(Shared& shared, Workspace& workspace, QObject* parent = nullptr);

    Status status() const { return status_; }

    // Called with the new status on every real change; set by the owner after construction,
    // so the first read is not reported through it.
    void setOnChange(std::function<void(Status)> onChange) { onChange_ = std::move(onChange); }

    void refresh();
    // Prompts through the service, or opens the privacy settings when refused or unable to.
    void ask();

    // Where the privacy settings are: the page that tells how to give the program audio
    // access (on Linux, a Flatpak's PipeWire permission). Only a web page (http or https with
    // a host) is kept; without one there is nowhere to go.
    void setSettingsAddress(const std::optional<QString>& address);
    bool canOpenSettings() const { return settingsAddress_.has_value(); }
    // Opens it; nothing happens without one.
    void openSettings() { openAudioPrivacy(workspace_, settingsAddress_); }

signals:
    void statusChanged(lk::AudioPermission::Status status);

private:
    Shared& shared_;
    Workspace& workspace_;
    Status status_ = Status::unknown;
    std::function<void(Status)> onChange_;
    std::optional<QUrl> settingsAddress_;
};

}  // namespace lk
