// The Scenes pane on the view rig: its model made with the rig's real controller and store
// and the simulated platform, the keysym table of the program, and the pane loaded.
#pragma once

#include <memory>

#include "ViewRig.h"
#include "platform/linux/x11/X11KeyTable.h"
#include "ui/settings/ScenesPaneModel.h"

namespace lk {

class ScenesPaneRig {
public:
    explicit ScenesPaneRig(const std::function<void(SceneFixture&)>& before = {},
                           const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates))
        : rig_(before) {
        SceneFixture& f = rig_.system();
        f.hotKeyCenter().setKeyTranslator(&X11KeyTable::macKeyCode);
        pane_ = std::make_unique<ScenesPaneModel>(
            SceneEditorModel::Services{f.controller(), f.store(), f.hotKeyCenter(), f.secrets(),
                                       f.focus(), f.clock(), locale});
    }
    ~ScenesPaneRig() {
        rig_.unload();  // the view goes before its model
        pane_.reset();
    }

    ViewRig& rig() { return rig_; }
    ScenesPaneModel& pane() { return *pane_; }
    // Tall enough for the whole editor, so every control can be clicked without scrolling.
    QQuickWindow* load(int height = 1500) {
        QQuickWindow* window =
            rig_.load(QStringLiteral("settings/ScenesPane.qml"),
                      {{QStringLiteral("pane"), QVariant::fromValue(pane_.get())}});
        if (window && !window->contentItem()->childItems().isEmpty()) {
            window->contentItem()->childItems().first()->setHeight(height);
            window->resize(window->width(), height);
            rig_.settle();
        }
        return window;
    }

private:
    ViewRig rig_;
    std::unique_ptr<ScenesPaneModel> pane_;
};

}  // namespace lk
