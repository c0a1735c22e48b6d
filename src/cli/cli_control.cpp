/*
 * Sends one command to the running owner of the connection and turns the outcome into a printed
 * text and an exit code. runNext and runDisconnect differ only in the client method and the
 * confirmation text they hand to commandOwner. That one prints the text on an answer and leaves
 * the other outcomes to complainOfOwner.
 */
#include "cli/cli_control.h"

#include <cstdio>

#include "cli/cli_texts.h"

namespace vemo::cli {

namespace {

using Outcome = platform::ControlClient::Outcome;

// The owner answers once it has taken the command; the work (a hang-up and a dial) follows in
// the owner, and status shows how it went.
Exit commandOwner(const RunContext& run, Outcome (platform::ControlClient::*command)(),
                  const QString& taken) {
    platform::ControlClient owner;
    const Outcome outcome = (owner.*command)();
    // The reason is read from the same client object that made the call, before it goes out of
    // scope.
    if (outcome != Outcome::Answered) return complainOfOwner(run, outcome, owner.error());
    std::fputs((taken + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    return Exit::Ok;
}

}  // namespace

Exit complainOfOwner(const RunContext& run, Outcome outcome, const QString& why) {
    // Outcomes that share an exit code still differ in their text, and why is used only for
    // Refused and Failed.
    switch (outcome) {
        case Outcome::Answered:
            return Exit::Ok;
        case Outcome::NoneRunning:
            complain(noClientRunningText(run.language));
            return Exit::NotRunning;
        case Outcome::NoLine:
            complain(noLineToChangeText(run.language));
            return Exit::NotRunning;
        case Outcome::Refused:
            complain(clientRefusedText(run.language, why));
            return Exit::Busy;
        case Outcome::Failed:
            complain(clientFailedText(run.language, why));
            return Exit::Busy;
    }
    // Reached only by a value outside the enumerators, which then counts as a failed call.
    return Exit::Busy;
}

Exit runNext(const RunContext& run, const CommandLine&) {
    return commandOwner(run, &platform::ControlClient::nextLine, nextLineTakenText(run.language));
}

Exit runDisconnect(const RunContext& run, const CommandLine&) {
    return commandOwner(run, &platform::ControlClient::disconnect,
                        disconnectTakenText(run.language));
}

}  // namespace vemo::cli
