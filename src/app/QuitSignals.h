// Ends the program cleanly on SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in a terminal, a
// closed terminal): the signal only writes a byte to a pipe, and the event loop quits, so the
// taps stop and every app's routing is put back as on Quit.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace lk {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // Whether the handlers are in place.
    bool isInstalled() const { return notifier_ != nullptr; }

signals:
    void quitRequested(int signal);

private:
    static void onSignal(int signal);
    void readSignal();

    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace lk
