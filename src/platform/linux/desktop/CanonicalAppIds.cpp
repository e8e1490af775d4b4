#include "platform/linux/desktop/CanonicalAppIds.h"

#include <array>
#include <utility>

namespace lk {

namespace {

struct Mapping {
    QStringView desktopId;
    QStringView canonical;
};

// One row per spelling: the distro package's desktop id, the flatpak id, the snap's NAME_APP.
// The id an app maps to is the one the core already names it by (built-in scenes, call
// detection, known names, OBS detection), else the app's own reverse-DNS id (its flatpak id).
// Desktop ids are case-sensitive, so each known spelling is listed.
constexpr std::array kTable = {
    // Browsers.
    Mapping{u"firefox", u"org.mozilla.firefox"},
    Mapping{u"firefox-esr", u"org.mozilla.firefox"},
    Mapping{u"org.mozilla.firefox", u"org.mozilla.firefox"},
    Mapping{u"firefox_firefox", u"org.mozilla.firefox"},
    Mapping{u"chromium", u"org.chromium.Chromium"},
    Mapping{u"chromium-browser", u"org.chromium.Chromium"},
    Mapping{u"org.chromium.Chromium", u"org.chromium.Chromium"},
    Mapping{u"chromium_chromium", u"org.chromium.Chromium"},
    Mapping{u"google-chrome", u"com.google.Chrome"},
    Mapping{u"com.google.Chrome", u"com.google.Chrome"},
    Mapping{u"brave-browser", u"com.brave.Browser"},
    Mapping{u"com.brave.Browser", u"com.brave.Browser"},
    Mapping{u"brave_brave", u"com.brave.Browser"},
    Mapping{u"microsoft-edge", u"com.microsoft.Edge"},
    Mapping{u"com.microsoft.Edge", u"com.microsoft.Edge"},
    // Mail.
    Mapping{u"thunderbird", u"org.mozilla.Thunderbird"},
    Mapping{u"org.mozilla.Thunderbird", u"org.mozilla.Thunderbird"},
    Mapping{u"net.thunderbird.Thunderbird", u"org.mozilla.Thunderbird"},
    Mapping{u"thunderbird_thunderbird", u"org.mozilla.Thunderbird"},
    // Players.
    Mapping{u"vlc", u"org.videolan.VLC"},
    Mapping{u"org.videolan.VLC", u"org.videolan.VLC"},
    Mapping{u"vlc_vlc", u"org.videolan.VLC"},
    Mapping{u"mpv", u"io.mpv.Mpv"},
    Mapping{u"io.mpv.Mpv", u"io.mpv.Mpv"},
    Mapping{u"mpv_mpv", u"io.mpv.Mpv"},
    Mapping{u"rhythmbox", u"org.gnome.Rhythmbox3"},
    Mapping{u"org.gnome.Rhythmbox3", u"org.gnome.Rhythmbox3"},
    Mapping{u"elisa", u"org.kde.elisa"},
    Mapping{u"org.kde.elisa", u"org.kde.elisa"},
    Mapping{u"elisa_elisa", u"org.kde.elisa"},
    Mapping{u"lollypop", u"org.gnome.Lollypop"},
    Mapping{u"org.gnome.Lollypop", u"org.gnome.Lollypop"},
    Mapping{u"audacious", u"org.atheme.audacious"},
    Mapping{u"org.atheme.audacious", u"org.atheme.audacious"},
    Mapping{u"clementine", u"org.clementine_player.Clementine"},
    Mapping{u"org.clementine_player.Clementine", u"org.clementine_player.Clementine"},
    Mapping{u"strawberry", u"org.strawberrymusicplayer.strawberry"},
    Mapping{u"org.strawberrymusicplayer.strawberry", u"org.strawberrymusicplayer.strawberry"},
    Mapping{u"spotify", u"com.spotify.client"},
    Mapping{u"spotify-client", u"com.spotify.client"},
    Mapping{u"com.spotify.Client", u"com.spotify.client"},
    Mapping{u"spotify_spotify", u"com.spotify.client"},
    // Chat. Discord's three channels install side by side, so each keeps its own id.
    Mapping{u"discord", u"com.hnc.Discord"},
    Mapping{u"com.discordapp.Discord", u"com.hnc.Discord"},
    Mapping{u"discord_discord", u"com.hnc.Discord"},
    Mapping{u"discord-canary", u"com.hnc.DiscordCanary"},
    Mapping{u"com.discordapp.DiscordCanary", u"com.hnc.DiscordCanary"},
    Mapping{u"discord-ptb", u"com.hnc.DiscordPTB"},
    Mapping{u"com.discordapp.DiscordPTB", u"com.hnc.DiscordPTB"},
    Mapping{u"slack", u"com.slack.Slack"},
    Mapping{u"com.slack.Slack", u"com.slack.Slack"},
    Mapping{u"slack_slack", u"com.slack.Slack"},
    Mapping{u"signal-desktop", u"org.signal.Signal"},
    Mapping{u"org.signal.Signal", u"org.signal.Signal"},
    Mapping{u"signal-desktop_signal-desktop", u"org.signal.Signal"},
    Mapping{u"org.telegram.desktop", u"org.telegram.desktop"},
    Mapping{u"telegramdesktop", u"org.telegram.desktop"},
    Mapping{u"telegram-desktop", u"org.telegram.desktop"},
    Mapping{u"telegram-desktop_telegram-desktop", u"org.telegram.desktop"},
    Mapping{u"element-desktop", u"im.riot.Riot"},
    Mapping{u"im.riot.Riot", u"im.riot.Riot"},
    Mapping{u"element-desktop_element-desktop", u"im.riot.Riot"},
    // Calls.
    Mapping{u"Zoom", u"us.zoom.xos"},
    Mapping{u"zoom", u"us.zoom.xos"},
    Mapping{u"us.zoom.Zoom", u"us.zoom.xos"},
    Mapping{u"zoom-client_zoom-client", u"us.zoom.xos"},
    // Microsoft Teams: the retired vendor package, and the client that replaced it on Linux.
    Mapping{u"teams", u"com.microsoft.teams"},
    Mapping{u"teams-insiders", u"com.microsoft.teams"},
    Mapping{u"teams-for-linux", u"com.microsoft.teams2"},
    Mapping{u"com.github.IsmaelMartinez.teams_for_linux", u"com.microsoft.teams2"},
    Mapping{u"teams-for-linux_teams-for-linux", u"com.microsoft.teams2"},
    Mapping{u"webex", u"com.cisco.webexmeetingsapp"},
    Mapping{u"Webex", u"com.cisco.webexmeetingsapp"},
    Mapping{u"com.cisco.Webex", u"com.cisco.webexmeetingsapp"},
    Mapping{u"skypeforlinux", u"com.skype.Client"},
    Mapping{u"com.skype.Client", u"com.skype.Client"},
    Mapping{u"skype_skypeforlinux", u"com.skype.Client"},
    // OBS Studio: flatpak and current distro packages share one id; older packages used "obs".
    Mapping{u"com.obsproject.Studio", u"com.obsproject.obs-studio"},
    Mapping{u"obs", u"com.obsproject.obs-studio"},
    Mapping{u"obs-studio", u"com.obsproject.obs-studio"},
    Mapping{u"obs-studio_obs-studio", u"com.obsproject.obs-studio"},
    // Games.
    Mapping{u"steam", u"com.valvesoftware.Steam"},
    Mapping{u"com.valvesoftware.Steam", u"com.valvesoftware.Steam"},
    Mapping{u"steam_steam", u"com.valvesoftware.Steam"},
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
