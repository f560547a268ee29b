/*
 * Translates command numbers from outside the window into runs of the stopwatch's actions and
 * reports whether something changed.
 */
#include "ui/main/OutsideCommands.h"

#include "common/RemoteCommands.h"
#include "stopwatch/StopwatchSession.h"
#include "ui/widgets/StopwatchActions.h"

bool runOutsideCommand(StopwatchActions &actions, int message)
{
    switch (message) {
    case kRemoteStart:
        return actions.run(StopwatchCommand::Start);
    case kRemoteStop:
        return actions.run(StopwatchCommand::Stop);
    case kRemoteLap:
        return actions.run(StopwatchCommand::Lap);
    case kRemoteStartStop:
        // Decided by the state at this moment, so repeated messages alternate.
        return actions.run(actions.session()->isRunning() ? StopwatchCommand::Stop : StopwatchCommand::Start);
    case kRemoteReset: {
        // The Reset key waits for the stopwatch to stop; the message does the stop itself.
        const bool stopped = actions.run(StopwatchCommand::Stop);
        // A stop that took effect counts as a change even if the reset then does nothing.
        return actions.run(StopwatchCommand::Reset) || stopped;
    }
    default:
        return false;
    }
}
