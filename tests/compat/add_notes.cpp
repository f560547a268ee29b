// Gives the laps of every stopwatch in a Data.ini notes, through this version's own store and
// writer, as the program would save them: add_notes DATA_INI. Prints one line per stopwatch
// ("1: 3 laps") on standard output.
#include "settings/AppIniClass.h"
#include "stopwatch/StatePersistence.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    AppIni ini;
    if (!ini.setIniFileName(QString::fromLocal8Bit(argv[1])))
        return 3;
    StoredStopwatchSet set = readStoredStopwatchSet(ini, 0);
    // Notes that the line format must carry: separators, line breaks, blanks at the ends, markup.
    const QStringList odd{u"start, \"fast\" = 1"_s, QString(), u" two\nlines\t[Main] "_s,
                          u"\u05E9\u05DC\u05D5\u05DD \U0001F3C3 \\n"_s};
    auto give = [&odd](StoredStopwatch &state) {
        state.notes.clear();
        for (qsizetype i = 0; i < state.laps.size(); ++i)
            state.notes.append(odd.at(i % odd.size()));
    };
    give(set.first);
    for (StoredExtraStopwatch &extra : set.extras)
        give(extra.state);
    QString error;
    if (!writeStoredStopwatchSet(ini, set, &error)) {
        QTextStream(stderr) << error << '\n';
        return 4;
    }
    QTextStream out(stdout);
    out << "1: " << set.first.laps.size() << " laps\n";
    for (const StoredExtraStopwatch &extra : set.extras)
        out << extra.number << ": " << extra.state.laps.size() << " laps\n";
    return 0;
}
