// Stands in for the program in the instance tests: takes part in the bus as its own program file
// and prints, one line each, what happens. It ends by itself after $LAPSMITH_HELPER_SECONDS
// (default 30) with exit code 3, so that a test that hangs never holds up the run.
//
//   instance_helper serve   "listening <socket>", "others <n>", "owns <0|1>", then
//                           "command <message> <marker1> <marker2>" for each command received;
//                           ends with exit code 0 at the Exit command
//   instance_helper find    "found <n>"
//   instance_helper close   tells the others to exit, "found <n>"

#include "app/InstanceBus.h"
#include "common/RemoteCommands.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

class Recorder : public QObject
{
protected:
    bool event(QEvent *event) override
    {
        if (event->type() != RemoteCommandEvent::eventType())
            return QObject::event(event);
        const auto *command = static_cast<RemoteCommandEvent *>(event);
        say(QStringLiteral("command %1 %2 %3").arg(command->message()).arg(command->param1()).arg(command->param2()));
        if (command->message() == kRemoteExit)
            QCoreApplication::exit(0);
        return true;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString mode = arguments.value(1);
    const QString programFilePath = QCoreApplication::applicationFilePath();

    bool ok = false;
    int seconds = qEnvironmentVariableIntValue("LAPSMITH_HELPER_SECONDS", &ok);
    if (!ok || seconds <= 0)
        seconds = 30;
    QTimer::singleShot(seconds * 1000, &application, [] { QCoreApplication::exit(3); });

    if (mode == QLatin1String("find") || mode == QLatin1String("close")) {
        say(QStringLiteral("found %1").arg(InstanceBus::findInstances(programFilePath, mode == QLatin1String("close"))));
        return 0;
    }
    if (mode != QLatin1String("serve"))
        return 2;

    Recorder recorder;
    InstanceBus bus(programFilePath, &recorder);
    if (!bus.listen()) {
        say(QStringLiteral("error ") + bus.errorString());
        return 2;
    }
    say(QStringLiteral("listening ") + bus.socketPath());
    say(QStringLiteral("others %1").arg(InstanceBus::findInstances(programFilePath, false)));
    say(QStringLiteral("owns %1").arg(findOtherInstances() ? 0 : 1));
    return QCoreApplication::exec();
}
