// The screenshot command's states: each window's source file here registers its named
// states, and the runner renders every one in a light and a dark palette to NAME-light.png
// and NAME-dark.png. A new window adds a file of its own:
//
//   static const lk::Shots::Add welcomeShots{
//       {"welcome-first-run", {}, [](lk::ViewRig& rig) { return
//       rig.load("welcome/WelcomeWindow.qml"); }},
//   };
#pragma once

#include <QList>
#include <QQuickWindow>
#include <QString>
#include <functional>
#include <initializer_list>

#include "ViewRig.h"

namespace lk {

struct Shot {
    QString name;
    // Prepares the simulated system before the store and the controller exist (may be empty).
    std::function<void(SceneFixture&)> before;
    // Loads the window, brings it into the state, and returns it (null when it failed).
    std::function<QQuickWindow*(ViewRig&)> render;
};

class Shots {
public:
    static QList<Shot>& all() {
        static QList<Shot> shots;
        return shots;
    }
    struct Add {
        Add(std::initializer_list<Shot> shots) {
            for (const Shot& shot : shots) {
                all().append(shot);
            }
        }
    };
};

}  // namespace lk
