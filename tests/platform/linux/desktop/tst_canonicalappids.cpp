// Every spelling of one app (distro package, flatpak, snap) gives the one id its sound choices
// are stored under, and the ids the built-in scenes and call detection name stay as they are.
#include <QSet>
#include <QTest>

#include "platform/linux/desktop/CanonicalAppIds.h"

using namespace lk;

// Qt Test runs oneIdPerApp once for each row that oneIdPerApp_data adds, so a new app needs a row
// and no new test code.
class TestCanonicalAppIds : public QObject {
    Q_OBJECT
private slots:
    void oneIdPerApp_data() {
        QTest::addColumn<QStringList>("desktopIds");
        QTest::addColumn<QString>("id");
        // Taking ids as a QStringList lets each row pass a plain braced list. The id becomes a
        // QString to match its column, because QFETCH needs the exact column type.
        auto row = [](const char* name, QStringList ids, const char* id) {
            QTest::newRow(name) << ids << QString::fromLatin1(id);
        };
        // These are two package names, the reverse-DNS name and the snap form, where snap and app
        // name are joined by an underscore. All four have to come back as org.mozilla.firefox.
        row("Firefox", {"firefox", "firefox-esr", "org.mozilla.firefox", "firefox_firefox"},
            "org.mozilla.firefox");
        row("Chromium",
            {"chromium", "chromium-browser", "org.chromium.Chromium", "chromium_chromium"},
            "org.chromium.Chromium");
        row("Google Chrome", {"google-chrome", "com.google.Chrome"}, "com.google.Chrome");
        row("Brave", {"brave-browser", "com.brave.Browser", "brave_brave"}, "com.brave.Browser");
        row("Microsoft Edge", {"microsoft-edge", "com.microsoft.Edge"}, "com.microsoft.Edge");
        row("Thunderbird",
            {"thunderbird", "org.mozilla.Thunderbird", "net.thunderbird.Thunderbird",
             "thunderbird_thunderbird"},
            "org.mozilla.Thunderbird");
        row("VLC", {"vlc", "org.videolan.VLC", "vlc_vlc"}, "org.videolan.VLC");
        row("mpv", {"mpv", "io.mpv.Mpv", "mpv_mpv"}, "io.mpv.Mpv");
        row("Rhythmbox", {"rhythmbox", "org.gnome.Rhythmbox3"}, "org.gnome.Rhythmbox3");
        row("Elisa", {"elisa", "org.kde.elisa", "elisa_elisa"}, "org.kde.elisa");
        row("Lollypop", {"lollypop", "org.gnome.Lollypop"}, "org.gnome.Lollypop");
        row("Audacious", {"audacious", "org.atheme.audacious"}, "org.atheme.audacious");
        row("Clementine", {"clementine", "org.clementine_player.Clementine"},
            "org.clementine_player.Clementine");
        row("Strawberry", {"strawberry", "org.strawberrymusicplayer.strawberry"},
            "org.strawberrymusicplayer.strawberry");
        // The comparison is exact, so even the flatpak spelling changes here: com.spotify.Client
        // becomes com.spotify.client, with a small c.
        row("Spotify", {"spotify", "spotify-client", "com.spotify.Client", "spotify_spotify"},
            "com.spotify.client");
        // The expected id is none of the listed spellings, so only the last check in oneIdPerApp
        // passes com.hnc.Discord itself through the lookup.
        row("Discord", {"discord", "com.discordapp.Discord", "discord_discord"}, "com.hnc.Discord");
        row("Discord Canary", {"discord-canary", "com.discordapp.DiscordCanary"},
            "com.hnc.DiscordCanary");
        row("Discord PTB", {"discord-ptb", "com.discordapp.DiscordPTB"}, "com.hnc.DiscordPTB");
        row("Slack", {"slack", "com.slack.Slack", "slack_slack"}, "com.slack.Slack");
        row("Signal", {"signal-desktop", "org.signal.Signal", "signal-desktop_signal-desktop"},
            "org.signal.Signal");
        row("Telegram",
            {"org.telegram.desktop", "telegramdesktop", "telegram-desktop",
             "telegram-desktop_telegram-desktop"},
            "org.telegram.desktop");
        row("Element", {"element-desktop", "im.riot.Riot", "element-desktop_element-desktop"},
            "im.riot.Riot");
        // Both Zoom and zoom are listed because the lookup respects case, so each needs its own
        // match.
        row("Zoom", {"Zoom", "zoom", "us.zoom.Zoom", "zoom-client_zoom-client", "us.zoom.xos"},
            "us.zoom.xos");
        // The two Teams clients keep separate ids: teams gives com.microsoft.teams, while
        // teams-for-linux gives com.microsoft.teams2. Merging them would make both share one
        // stored choice.
        row("Teams (retired client)", {"teams", "teams-insiders", "com.microsoft.teams"},
            "com.microsoft.teams");
        row("Teams",
            {"teams-for-linux", "com.github.IsmaelMartinez.teams_for_linux",
             "teams-for-linux_teams-for-linux", "com.microsoft.teams2"},
            "com.microsoft.teams2");
        row("Webex", {"webex", "Webex", "com.cisco.Webex", "com.cisco.webexmeetingsapp"},
            "com.cisco.webexmeetingsapp");
        // The two halves of this snap id differ, so a snap spelling can't be derived by doubling
        // the package name.
        row("Skype", {"skypeforlinux", "com.skype.Client", "skype_skypeforlinux"},
            "com.skype.Client");
        row("OBS Studio",
            {"com.obsproject.Studio", "obs", "obs-studio", "obs-studio_obs-studio",
             "com.obsproject.obs-studio"},
            "com.obsproject.obs-studio");
        row("Steam", {"steam", "com.valvesoftware.Steam", "steam_steam"},
            "com.valvesoftware.Steam");
        // An unknown id comes back unchanged, not empty, so apps outside the table still have a
        // key.
        row("an app the table does not know keeps its desktop id", {"org.gnome.Calculator"},
            "org.gnome.Calculator");
        // The table matches firefox but not Firefox, which therefore passes through as an unknown
        // id.
        row("spellings differ in case", {"Firefox"}, "Firefox");
    }

    void oneIdPerApp() {
        QFETCH(QStringList, desktopIds);
        QFETCH(QString, id);
        // QCOMPARE leaves the function at the first mismatch, so later spellings in that row stay
        // unchecked until the earlier one passes.
        for (const QString& desktopId : desktopIds) {
            QCOMPARE(CanonicalAppIds::canonical(desktopId), id);
        }
        // An id the core stores is never renamed again.
        QCOMPARE(CanonicalAppIds::canonical(id), id);
    }

    // The catalog reports this same id as its own bundle identifier, and the installed-application
    // scan compares against it to leave the app's own entry out.
    void ownEntry() {
        QCOMPARE(CanonicalAppIds::canonical(CanonicalAppIds::ownDesktopId()),
                 QStringLiteral("app.larkspindle.mac"));
    }
};

QTEST_GUILESS_MAIN(TestCanonicalAppIds)
#include "tst_canonicalappids.moc"
