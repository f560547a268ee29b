/*
 * Goes through the arguments once, from left to right, and gathers them in a CommandLine. Options
 * with words move the index past the words they take; the plain switches are tested on what is
 * left.
 */
#include "app/CommandLine.h"

bool isSwitch(const QString &parameter, const QString &name)
{
    // This also guarantees a first character for at(0) below. For START, "-start" fits with 6 = 5
    // + 1, while "--start" is too long.
    if (parameter.size() != name.size() + 1)
        return false;
    const QChar first = parameter.at(0);
    if (first != u'-' && first != u'/')
        return false;
    return QStringView(parameter).mid(1).compare(name, Qt::CaseInsensitive) == 0;
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine result;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &parameter = arguments.at(i);
        // Only the first export option is taken, with up to two parameters after it, whatever they
        // look like: "--export csv a.csv" moves the index by two.
        if (!result.exportLaps && (parameter == QStringLiteral("--export") || isSwitch(parameter, QStringLiteral("EXPORT")))) {
            result.exportLaps = true;
            if (i + 1 < arguments.size())
                result.exportFormat = arguments.at(++i);
            if (i + 1 < arguments.size())
                result.exportFile = arguments.at(++i);
            continue;
        }
        if (parameter == u"--remote") {
            result.remote = true;
            result.remoteWord = i + 1 < arguments.size() ? arguments.at(++i) : QString();
            continue;
        }
        if (parameter.startsWith(u"--remote=")) {
            result.remote = true;
            // 9 is the length of "--remote="; with nothing behind it the word is empty. A later
            // --remote replaces the word.
            result.remoteWord = parameter.mid(9);
            continue;
        }
        if (parameter == u"--stopwatch") {
            result.stopwatchGiven = true;
            result.stopwatch = i + 1 < arguments.size() ? arguments.at(++i) : QString();
            continue;
        }
        if (parameter.startsWith(u"--stopwatch=")) {
            result.stopwatchGiven = true;
            result.stopwatch = parameter.mid(12);
            continue;
        }
        // A switch once seen stays set, and several may be set together.
        result.status = result.status || parameter == u"--status";
        result.close = result.close || isSwitch(parameter, QStringLiteral("CLOSE"));
        result.start = result.start || isSwitch(parameter, QStringLiteral("START"));
        result.stop = result.stop || isSwitch(parameter, QStringLiteral("STOP"));
        result.reset = result.reset || isSwitch(parameter, QStringLiteral("RESET"));
        result.uninstall = result.uninstall || isSwitch(parameter, QStringLiteral("UNINSTALL"));
    }
    return result;
}
