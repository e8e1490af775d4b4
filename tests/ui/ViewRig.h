// The views' test rig: the real store and scene controller on the simulated platform, the
// real QML of the module loaded offscreen in the Basic style, and the gestures view tests
// need: find an item by objectName, click it, type, read its texts and accessible texts.
#pragma once

#include <QtQml/qqmlextensionplugin.h>
#include <QAccessible>
#include <QCoreApplication>
#include <QDateTime>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

#include "SceneFixture.h"
#include "ui/ViewEngine.h"

Q_IMPORT_QML_PLUGIN(LarkspindlePlugin)

namespace lk {

class ViewRig {
public:
    // `before` prepares the simulated system before the store and the controller are made.
    explicit ViewRig(const std::function<void(SceneFixture&)>& before = {}) {
        qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
        system_ = std::make_unique<SceneFixture>(QDateTime(QDate(2026, 1, 5), QTime(8, 0)), before);
        engine_ = std::make_unique<QQmlEngine>();
        prepareViewEngine(*engine_, store());
    }
    ~ViewRig() {
        window_.reset();
        // The scene graph hands its textures back through deleteLater.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        engine_.reset();
        system_.reset();
    }

    SceneFixture& system() { return *system_; }
    AudioStore& store() { return system_->store(); }
    SceneController& scenes() { return system_->controller(); }
    QQmlEngine& engine() { return *engine_; }
    QQuickWindow* window() const { return window_.get(); }

    // Loads a view file of the module with the store and the controller as its `store` and
    // `scenes` properties, plus `properties`. A view that is not a window is put into one.
    // The window is shown (offscreen) and exposed; null when the file does not load.
    QQuickWindow* load(const QString& path, QVariantMap properties = {}) {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QQmlComponent component(engine_.get(), viewUrl(path));
        // Qt 6.4 crashes creating a component that did not load: say why instead.
        if (!component.isReady()) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        properties.insert(QStringLiteral("store"), QVariant::fromValue(&store()));
        properties.insert(QStringLiteral("scenes"), QVariant::fromValue(&scenes()));
        QObject* object = component.createWithInitialProperties(properties);
        if (!object) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        if (auto* window = qobject_cast<QQuickWindow*>(object)) {
            window_.reset(window);
        } else if (auto* item = qobject_cast<QQuickItem*>(object)) {
            auto* window = new QQuickWindow;
            window_.reset(window);
            item->setParentItem(window->contentItem());
            item->setParent(window);
            window->resize(int(item->implicitWidth()), int(item->implicitHeight()));
        } else {
            delete object;
            return nullptr;
        }
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get())) {
            return nullptr;
        }
        return window_.get();
    }

    // Closes the loaded window, so models the test made can go before the rig.
    void unload() {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The loaded window's first item named `name` (in the visual tree, which also holds the
    // delegates of lists), or null.
    template <typename T = QQuickItem>
    T* find(const QString& name) const {
        for (QQuickItem* item : findAll(name)) {
            if (T* typed = qobject_cast<T*>(item)) {
                return typed;
            }
        }
        return nullptr;
    }
    // Every item named `name`, in visual-tree order.
    QList<QQuickItem*> findAll(const QString& name) const {
        QList<QQuickItem*> found;
        if (window_) {
            collect(window_->contentItem(), name, found);
            // Items not (yet) in the visual tree, such as a window's own children.
            for (QQuickItem* item : window_->findChildren<QQuickItem*>(name)) {
                if (!found.contains(item)) {
                    found << item;
                }
            }
        }
        return found;
    }
    static void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
        if (item->objectName() == name) {
            found << item;
        }
        for (QQuickItem* child : item->childItems()) {
            collect(child, name, found);
        }
    }
    // `parent`'s first descendant item named `name`, or null.
    static QQuickItem* child(QQuickItem* parent, const QString& name) {
        if (!parent) {
            return nullptr;
        }
        QList<QQuickItem*> found;
        for (QQuickItem* c : parent->childItems()) {
            collect(c, name, found);
        }
        return found.isEmpty() ? nullptr : found.first();
    }

    // Lets bindings, layouts and the scene graph catch up.
    void settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (window_ && window_->isExposed()) {
            // Views lay out (and lists make their rows) when the next frame is prepared.
            QSignalSpy frame(window_.get(), &QQuickWindow::afterAnimating);
            window_->requestUpdate();
            frame.wait(200);
        }
    }

    // A left click at the centre of `item`, as a user's pointer would give it.
    void click(QQuickItem* item) {
        QVERIFY(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window_.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        settle();
    }
    // Keys typed into the item that has the focus (click a field first).
    void type(const QString& text) {
        for (const char32_t codePoint : text.toUcs4()) {
            const QString one = QString::fromUcs4(&codePoint, 1);
            QTest::sendKeyEvent(QTest::Press, window_.get(), Qt::Key_unknown, one, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, window_.get(), Qt::Key_unknown, one,
                                Qt::NoModifier);
        }
        settle();
    }
    void key(Qt::Key key) {
        QTest::keyClick(window_.get(), key);
        settle();
    }

    // What a screen reader reads for `item`.
    static QString accessibleName(QQuickItem* item) {
        QAccessibleInterface* face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return face ? face->text(QAccessible::Name) : QString();
    }
    static QString accessibleDescription(QQuickItem* item) {
        QAccessibleInterface* face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return face ? face->text(QAccessible::Description) : QString();
    }
    static QAccessible::State accessibleState(QQuickItem* item) {
        QAccessibleInterface* face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return face ? face->state() : QAccessible::State();
    }
    // A property of an item, as the view sees it.
    static QVariant read(QQuickItem* item, const char* property) {
        return item ? item->property(property) : QVariant();
    }

    // An application installed, launched and with one audio process (pid), playing or not.
    AudioObjectID addApp(const QString& id, const QString& name, std::int32_t pid,
                         bool playing = false, const QIcon& icon = QIcon()) {
        // The bundle is named by pid: names may be anything (a thousand characters, a slash).
        const QString location = system_->catalog().addEntry(
            QStringLiteral("/Applications"), QString::number(pid) + QStringLiteral(".app"), id);
        system_->catalog().setDisplayName(location, name);
        if (!icon.isNull()) {
            system_->workspace().setFileIcon(location, icon);
        }
        system_->workspace().launch(RunningApp{pid, id, location, ActivationPolicy::regular});
        const AudioObjectID object = system_->audio().addProcess(pid, id, playing);
        system_->audio().notifyProcessListChanged();
        refresh();
        return object;
    }
    // A process of the system (no application), named for its group.
    AudioObjectID addSystemProcess(std::int32_t pid, const QByteArray& name, bool playing) {
        system_->process().setName(pid, name);
        const AudioObjectID object = system_->audio().addProcess(pid, std::nullopt, playing);
        system_->audio().notifyProcessListChanged();
        refresh();
        return object;
    }
    // The store's next refresh has run and the views have caught up.
    void refresh() {
        system_->refresh();
        settle();
    }

    // A scene that keeps nothing and lowers every other source.
    static SoundScene lowering() {
        SoundScene scene;
        scene.id = QStringLiteral("quiet");
        scene.name = QStringLiteral("Quiet");
        scene.others = OthersRule::lowered;
        return scene;
    }

    // The gain a process is heard at: its running tap's settled gain, or 1 without a tap.
    float heard(AudioObjectID process) {
        const auto tap = system_->audio().tapCapturing(process);
        if (!tap) {
            return 1.0f;
        }
        return system_->audio().settledGain(tap->aggregate).value_or(-1.0f);
    }

private:
    std::unique_ptr<SceneFixture> system_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
};

}  // namespace lk
