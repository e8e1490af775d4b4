#include "platform/linux/desktop/CanonicalAppIds.h"

#include <array>
#include <utility>

namespace lk {

namespace {

struct Mapping {
    QStringView desktopId;
    QStringView canonical;
};

// Desktop ids are case-sensitive, so each known spelling is listed.
constexpr std::array kTable = {
    // Zoom: flatpak, the vendor's .deb/.rpm, snap.
    Mapping{u"us.zoom.Zoom", u"us.zoom.xos"},
    Mapping{u"Zoom", u"us.zoom.xos"},
    Mapping{u"zoom", u"us.zoom.xos"},
    Mapping{u"zoom-client_zoom-client", u"us.zoom.xos"},
    // Microsoft Teams: the retired vendor package, and the client that replaced it on Linux.
    Mapping{u"teams", u"com.microsoft.teams"},
    Mapping{u"teams-insiders", u"com.microsoft.teams"},
    Mapping{u"teams-for-linux", u"com.microsoft.teams2"},
    Mapping{u"com.github.IsmaelMartinez.teams_for_linux", u"com.microsoft.teams2"},
    Mapping{u"teams-for-linux_teams-for-linux", u"com.microsoft.teams2"},
    // Webex.
    Mapping{u"webex", u"com.cisco.webexmeetingsapp"},
    Mapping{u"Webex", u"com.cisco.webexmeetingsapp"},
    Mapping{u"com.cisco.Webex", u"com.cisco.webexmeetingsapp"},
    // Spotify.
    Mapping{u"com.spotify.Client", u"com.spotify.client"},
    Mapping{u"spotify", u"com.spotify.client"},
    Mapping{u"spotify-client", u"com.spotify.client"},
    Mapping{u"spotify_spotify", u"com.spotify.client"},
    // Discord.
    Mapping{u"com.discordapp.Discord", u"com.hnc.Discord"},
    Mapping{u"discord", u"com.hnc.Discord"},
    Mapping{u"discord_discord", u"com.hnc.Discord"},
    // OBS Studio: flatpak and current distro packages share one id; older packages used "obs".
    Mapping{u"com.obsproject.Studio", u"com.obsproject.obs-studio"},
    Mapping{u"obs", u"com.obsproject.obs-studio"},
    Mapping{u"obs-studio", u"com.obsproject.obs-studio"},
    Mapping{u"obs-studio_obs-studio", u"com.obsproject.obs-studio"},
    // Ourselves: the keychain service and the scan's own-entry check use this identifier.
    Mapping{u"larkspindle", u"app.larkspindle.mac"},
};

}  // namespace

QString CanonicalAppIds::canonical(const QString& desktopId) {
    for (const Mapping& m : kTable) {
        if (m.desktopId == desktopId) {
            return m.canonical.toString();
        }
    }
    return desktopId;
}

QString CanonicalAppIds::ownDesktopId() {
    return QStringLiteral("larkspindle");
}

}  // namespace lk
