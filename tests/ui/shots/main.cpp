// Renders every registered state of every window, light and dark, to PNG files:
//   larkspindle-screenshots OUTPUT_DIR [NAME_PREFIX...]
// Meant for a real X server (Xvfb), where the scene graph draws as on a desktop.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QTest>
#include <cstdio>

#include "Shots.h"
#include "app/ViewStyle.h"
#include "ui/Colors.h"
#include "ui/ViewEngine.h"

namespace {

// On a dark desktop the platform theme hands its palette to Qt Quick's controls as well as to
// the application; here the palette is only the application's, so the window gets it too.
void givePalette(QQuickWindow* window, const QPalette& palette) {
    auto* target = window->property("palette").value<QObject*>();
    if (!target) {
        return;
    }
    static const std::pair<const char*, QPalette::ColorRole> roles[] = {
        {"window", QPalette::Window},
        {"windowText", QPalette::WindowText},
        {"base", QPalette::Base},
        {"alternateBase", QPalette::AlternateBase},
        {"text", QPalette::Text},
        {"button", QPalette::Button},
        {"buttonText", QPalette::ButtonText},
        {"brightText", QPalette::BrightText},
        {"highlight", QPalette::Highlight},
        {"highlightedText", QPalette::HighlightedText},
        {"toolTipBase", QPalette::ToolTipBase},
        {"toolTipText", QPalette::ToolTipText},
        {"placeholderText", QPalette::PlaceholderText},
        {"light", QPalette::Light},
        {"midlight", QPalette::Midlight},
        {"mid", QPalette::Mid},
        {"dark", QPalette::Dark},
        {"shadow", QPalette::Shadow},
    };
    for (const auto& [name, role] : roles) {
        target->setProperty(name, palette.color(QPalette::Active, role));
    }
    // Setting a role sets it for every group: disabled controls get their own colours back.
    if (auto* disabled = target->property("disabled").value<QObject*>()) {
        for (const auto& [name, role] : roles) {
            disabled->setProperty(name, palette.color(QPalette::Disabled, role));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Drawn as the program draws them, in its own style, so the pictures show what users see.
    lk::chooseViewRenderer();
    lk::chooseViewStyle();
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [NAME_PREFIX...]\n", argv[0]);
        return 2;
    }
    const QDir out(args.at(1));
    QDir().mkpath(out.path());
    const QStringList prefixes = args.mid(2);
    const QPalette light = QGuiApplication::palette();
    int failed = 0;
    int written = 0;
    for (const lk::Shot& shot : lk::Shots::all()) {
        if (!prefixes.isEmpty() &&
            std::none_of(prefixes.begin(), prefixes.end(),
                         [&](const QString& p) { return shot.name.startsWith(p); })) {
            continue;
        }
        for (const bool dark : {false, true}) {
            QGuiApplication::setPalette(dark ? lk::Colors::darkPalette() : light);
            lk::ViewRig rig(shot.before);
            QQuickWindow* window = shot.render(rig);
            const QString file = out.filePath(
                shot.name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
            if (!window) {
                std::fprintf(stderr, "%s: the window did not load\n", qPrintable(shot.name));
                ++failed;
                continue;
            }
            if (dark) {
                givePalette(window, lk::Colors::darkPalette());
            }
            // Animations (the spring, the playing indicator) get a moment to land.
            rig.settle();
            QTest::qWait(400);
            const QImage image = window->grabWindow();
            if (image.isNull() || !image.save(file)) {
                std::fprintf(stderr, "%s: could not write %s\n", qPrintable(shot.name),
                             qPrintable(file));
                ++failed;
                continue;
            }
            std::printf("%s\n", qPrintable(file));
            ++written;
        }
    }
    if (written == 0 && failed == 0) {
        std::fprintf(stderr, "no state matched\n");
        return 1;
    }
    return failed == 0 ? 0 : 1;
}
