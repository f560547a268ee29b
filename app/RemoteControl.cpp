/*
 * Covers both ends of the command-line control. On the sending side, the arguments become a
 * message number and an optional stopwatch word, InstanceBus carries them to the owner, and the
 * delivery result becomes a line of text and an exit code, or a command left for a normal start.
 * On the answering side, two factories build the callbacks that resolve such a word and run a
 * command or report a status. Both resolve words through the same lookup, so a name or number
 * means the same whether the program shows one stopwatch or several.
 */
#include "app/RemoteControl.h"

#include "app/CommandLine.h"
#include "app/InstanceBus.h"
#include "common/RemoteCommands.h"
#include "common/ProgramFile.h"
#include "i18n/OrvantaLanguages.h"
#include "stopwatch/Stopwatch.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/StopwatchSet.h"
#include "stopwatch/TimeText.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void printLine(FILE *stream, const QString &line)
{
    const QByteArray bytes = (line + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// The catalog of the user's system language, for the few texts of these modes.
void loadSystemLanguage(LanguageCatalog &languages)
{
    // Only that language's file is read where one of its own file names serves.
    if (const QString code = languages.findLanguageCode(); !code.isEmpty())
        languages.loadLanguage(code, false);
}

QString programFilePath()
{
    // As the program names itself on the bus: the bytes of the name when Qt gives no path.
    QString path = QCoreApplication::applicationFilePath();
    if (path.isEmpty())
        path = QFile::decodeName(programFileNativePath());
    return path;
}

} // namespace

QString statusLine(const RemoteStatus &status)
{
    // The status carries milliseconds, while formatTimeText takes a fraction of a day, hence the
    // division.
    const auto time = [](qint64 ms) { return formatTimeText(double(ms) / MSecsPerDay); };
    return (status.running ? u"running"_s : u"stopped"_s) + u' ' + time(status.elapsedMs) + u' '
        + time(status.lapElapsedMs) + u' ' + QString::number(status.lapCount);
}

std::optional<int> runRemoteControl(int argc, char **argv, int *pendingMessage)
{
    *pendingMessage = 0;
    // The arguments are decoded by hand from argv, without the program name, because no
    // application object exists yet to supply them.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = parseCommandLine(arguments);
    // This return comes before the application object below is made, so a normal start can create
    // its own; Qt allows only one at a time.
    if (!line.remote && !line.status)
        return std::nullopt;

    QCoreApplication application(argc, argv);
    LanguageCatalog languages;
    loadSystemLanguage(languages);
    // Must precede statusLine, so that the printed times use the separator of the system locale.
    setTimeSeparator(localeTimeSeparator(QLocale::system()));
    const auto done = [](int code) { return std::optional<int>(code); };

    // Zero means no command: a plain status request sends it as it is, and remoteMessageForWord
    // gives it for an unknown word.
    int message = 0;
    if (line.remote) {
        message = remoteMessageForWord(line.remoteWord);
        if (message == 0) {
            printLine(stderr, OrvantaLang::formatText(languages.text(320, u"lapsmith: \"%1\" is no command for --remote; "
                                                                "use start, stop, toggle, lap, reset or exit"_s),
                                  {line.remoteWord}));
            return done(2);
        }
    }
    if (line.stopwatchGiven) {
        // The limit counts UTF-8 bytes before trimming, so an "ä" takes two and spaces around the
        // word count too.
        if (line.stopwatch.trimmed().isEmpty() || line.stopwatch.toUtf8().size() > qsizetype(kMaxStopwatchWordBytes)) {
            printLine(stderr, languages.text(333, u"lapsmith: --stopwatch needs the name or the number of a stopwatch"_s));
            return done(2);
        }
        if (message == kRemoteExit) {
            printLine(stderr, languages.text(334, u"lapsmith: exit ends the whole program; it takes no --stopwatch"_s));
            return done(2);
        }
    }
    // From here on an empty word means that no stopwatch was named, since a blank one has been
    // refused above.
    const QString word = line.stopwatchGiven ? line.stopwatch.trimmed() : QString();
    RemoteStatus status;
    const InstanceBus::Delivery delivery = InstanceBus::sendToOwner(programFilePath(), message, word, &status);
    // Has to be tested before the switch, where a delivered message counts as success and returns
    // 0.
    if (delivery == InstanceBus::Delivery::Delivered && status.noSuchStopwatch) {
        printLine(stderr, OrvantaLang::formatText(languages.text(335, u"lapsmith: the running copy has no stopwatch \"%1\""_s), {word}));
        return done(2);
    }
    if (delivery == InstanceBus::Delivery::NoInstance && !word.isEmpty()) {
        // A copy started for the command would not know that stopwatch yet.
        printLine(stderr, languages.text(321, u"lapsmith: Lapsmith is not running"_s));
        return done(1);
    }
    switch (delivery) {
    case InstanceBus::Delivery::Delivered:
        // After an exit command no status line is printed, even when both options were given.
        if (line.status && message != kRemoteExit)
            printLine(stdout, statusLine(status));
        return done(0);
    case InstanceBus::Delivery::NoInstance:
        if (line.remote && message != kRemoteExit) {
            // Started normally, the program runs the command once it has restored its state (a
            // copy started only to end at once would be no use).
            *pendingMessage = message;
            // Only a command without a stopwatch word gets here, so the message number alone is
            // enough for the caller to run it later.
            return std::nullopt;
        }
        printLine(stderr, languages.text(321, u"lapsmith: Lapsmith is not running"_s));
        return done(1);
    case InstanceBus::Delivery::NoOwner:
        printLine(stderr, languages.text(322, u"lapsmith: no running copy of Lapsmith keeps the stopwatch, or none answers"_s));
        return done(1);
    case InstanceBus::Delivery::NotConfirmed:
        printLine(stderr, languages.text(323, u"lapsmith: the running copy did not confirm the command in time"_s));
        return done(1);
    }
    // Reached only if the delivery holds a value other than the four handled above.
    return done(1);
}

// Names are tried before numbers. With names "Run" and "2" and numbers 2 and 5, the word "2" gives
// index 1 by name, although number 2 belongs to index 0; "5" also gives 1, and "run" gives 0.
// Among equal names the first wins.
int stopwatchForWord(const QStringList &names, const QList<int> &numbers, const QString &word)
{
    const QString wanted = word.trimmed();
    if (wanted.isEmpty())
        return -1;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(wanted, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    // A word too large for an int fails the conversion like any other text that is no number, and
    // so names nothing.
    bool isNumber = false;
    const int number = wanted.toInt(&isNumber, 10);
    if (!isNumber || number < 1)
        return -1;
    const qsizetype found = numbers.indexOf(number);
    return found < 0 ? -1 : int(found);
}

RemoteStatus stopwatchStatus(const Stopwatch &stopwatch, bool ownsState)
{
    // Rounds to the nearest millisecond, since a plain cast would cut 12.9 down to 12. A negative,
    // infinite or NaN duration becomes 0 before the cast, which has no defined result for values
    // out of range.
    const auto msecs = [](DateTime duration) {
        const double ms = std::round(duration * MSecsPerDay);
        return std::isfinite(ms) && ms > 0 ? qint64(ms) : qint64(0);
    };
    RemoteStatus status;
    status.ownsState = ownsState;
    status.running = stopwatch.isRunning();
    // A clear stopwatch is not asked for its times; the two fields keep their initial values.
    if (!stopwatch.isClear()) {
        status.elapsedMs = msecs(stopwatch.elapsed());
        status.lapElapsedMs = msecs(stopwatch.lapElapsed());
    }
    status.lapCount = stopwatch.laps().size();
    return status;
}

namespace {

// The lists are built anew at each call, so a rename, an addition or a removal counts from the
// next word on.
int indexForWord(const StopwatchSet *set, const QString &word)
{
    QStringList names;
    QList<int> numbers;
    for (int i = 0; i < set->count(); ++i) {
        names << set->name(i);
        numbers << set->number(i);
    }
    return stopwatchForWord(names, numbers, word);
}

} // namespace

// Both callbacks keep the bare set pointer, so the set must outlive the returned object.
InstanceBus::NamedCommands namedCommandsFor(const StopwatchSet *set, std::function<void(int index, int message)> runCommand)
{
    InstanceBus::NamedCommands named;
    // The result tells whether the word named a stopwatch, not whether the command had an effect:
    // it is true even with no runCommand set.
    named.run = [set, runCommand = std::move(runCommand)](const QString &word, int message) {
        const int index = indexForWord(set, word);
        if (index < 0)
            return false;
        if (runCommand)
            runCommand(index, message);
        return true;
    };
    named.status = [set](const QString &word) {
        const int index = indexForWord(set, word);
        RemoteStatus status;
        // An unknown word still gets an answer with the ownership flag, so the sender can tell it
        // from silence.
        if (index < 0) {
            status.ownsState = set->ownsState();
            status.noSuchStopwatch = true;
            return status;
        }
        set->session(index)->sampleNow(); // up to now also where the display waits a second
        return stopwatchStatus(set->session(index)->stopwatch(), set->ownsState());
    };
    return named;
}

InstanceBus::NamedCommands namedCommandsForOne(std::function<void(int message)> runCommand, std::function<RemoteStatus()> status)
{
    InstanceBus::NamedCommands named;
    named.run = [runCommand = std::move(runCommand)](const QString &word, int message) {
        // With no names and the single number 1, the lookup gives 0 for "1" and -1 for "2" or any
        // name.
        if (stopwatchForWord({}, {1}, word) != 0)
            return false;
        if (runCommand)
            runCommand(message);
        return true;
    };
    named.status = [status = std::move(status)](const QString &word) {
        // The callback's status is kept even when the word does not match; only the flag set next
        // marks the miss. Without a callback a default status is sent.
        RemoteStatus answer = status ? status() : RemoteStatus{};
        answer.noSuchStopwatch = stopwatchForWord({}, {1}, word) != 0;
        return answer;
    };
    return named;
}
