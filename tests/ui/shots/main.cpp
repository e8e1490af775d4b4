// Renders every registered state of every window to PNG files, named -light or -dark after the
// palette the desktop gave the process:
//   larkspindle-screenshots OUTPUT_DIR [NAME_PREFIX...]
// Meant for a real X server (Xvfb), where the scene graph draws as on a desktop. Dark pictures
// come from a run under a dark platform theme (tools/screenshots.sh): setting a palette after
// start reaches the application but not every control, so it would draw what no desktop shows.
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
    // Named by the views' own rule for a dark palette.
    const QString suffix =
        lk::Colors().dark() ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
    int failed = 0;
    int written = 0;
    for (const lk::Shot& shot : lk::Shots::all()) {
        if (!prefixes.isEmpty() &&
            std::none_of(prefixes.begin(), prefixes.end(),
                         [&](const QString& p) { return shot.name.startsWith(p); })) {
            continue;
        }
        lk::ViewRig rig(shot.before);
        QQuickWindow* window = shot.render(rig);
        const QString file = out.filePath(shot.name + suffix);
        if (!window) {
            std::fprintf(stderr, "%s: the window did not load\n", qPrintable(shot.name));
            ++failed;
            continue;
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
    if (written == 0 && failed == 0) {
        std::fprintf(stderr, "no state matched\n");
        return 1;
    }
    return failed == 0 ? 0 : 1;
}
