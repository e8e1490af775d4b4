// The program's command line: --help, --version, scene URLs for a launch, and the verbs that
// drive the running instance from a terminal or a keyboard shortcut (list, mute, unmute,
// toggle, volume, scene, unmute-all). The process that is given a command line reads it once
// to decide what to do; the instance reads it again and carries it out through the same store
// and controller operations as the popover.
//
// Exit status: 0 done, 1 an unknown or ambiguous name, bad input or a URL the instance cannot
// use, 2 no instance running.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "app/SingleInstance.h"

namespace lk {

class AppDelegate;

class CommandLine {
public:
    static constexpr int failed = 1;
    static constexpr int notRunning = 2;

    // The arguments after the program's name.
    static QStringList arguments(int argc, char** argv);
    // No verb, no --help or --version: the program starts, or hands its URLs over.
    static bool isLaunch(const QStringList& arguments);
    // --help, --version, a command line the parser refuses, or a verb for the instance that
    // listens at `socketPath` (empty: the program's own): prints the outcome and gives the
    // exit status.
    static int runClient(const QStringList& arguments, const QString& socketPath = {});
    // A launch: when another instance runs, hands it the URLs, prints its reply and gives its
    // exit status. None when this process is now the instance, or must run on its own.
    static std::optional<int> handOver(SingleInstance& instance, const QStringList& arguments);
    // Writes a reply to standard output and error; gives its status.
    static int print(const SingleInstance::Reply& reply);

    // The instance's side: carries out the command lines that later launches send.
    explicit CommandLine(AppDelegate& delegate) : delegate_(delegate) {}
    SingleInstance::Reply run(const QStringList& arguments);
    // The instance's own launch: its URLs go to the controller; the unusable ones are told on
    // standard error, as a later launch would tell them.
    void startWith(const QStringList& arguments);

private:
    SingleInstance::Reply runVerb(const QString& verb, const QStringList& operands, bool json);
    SingleInstance::Reply list(bool json) const;
    SingleInstance::Reply setSource(const QString& verb, const QStringList& operands);
    SingleInstance::Reply setScene(const QStringList& operands);
    SingleInstance::Reply unmuteAll();

    AppDelegate& delegate_;
};

}  // namespace lk
