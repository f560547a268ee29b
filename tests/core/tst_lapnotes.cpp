/*
 * Drives the notes of laps through sessions, a set of stopwatches, exports, the list model and the
 * store, and compares what comes back. Every run of a test gets an empty temporary folder, a store
 * opened on a file in it and a clock that the test moves by hand. The round trips save, then open
 * a new store over the same file, so that the values come from disk and not from memory. A session
 * is given a plain pointer to the store, so it has to be gone before the store is replaced. After
 * saveState, waitForSaves has to come before the bytes of the file are compared.
 */
#include "export/LapExport.h"
#include "export/LapImport.h"
#include "export/ResultsText.h"
#include "stopwatch/LapModel.h"
#include "settings/AppIniClass.h"
#include "stopwatch/StatePersistence.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/StopwatchSet.h"
#include "stopwatch/TimeText.h"
#include "tests/ManualClock.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QSettings>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

// The notes of laps: how they follow the laps of a session, and how Data.ini keeps them.
class TestLapNotes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    // QtTest pairs a test with the slot of the same name plus _data, which fills a table of rows.
    // The test then runs once a row, with init and cleanup around each run, so no row sees the
    // file of another.
    void notesFollowTheLaps_data();
    void notesFollowTheLaps();
    void setLapNoteTellsAndSaves();
    void oddNotesComeBackExactly_data();
    void oddNotesComeBackExactly();
    void noStaleNoteIsLeftInTheFile();
    void handWrittenNotesAreReadSafely_data();
    void handWrittenNotesAreReadSafely();
    void eachStopwatchKeepsItsOwnNotes();
    void exportsCarryTheNotes();
    void modelShowsAndEditsTheNotes();
    void setOfStopwatchesSavesAndRestoresEachOnesNotes();
    void notesInTheNativeSettings();

private:
    // A file that can't be opened gives the same empty array as an empty file, so a test may poll
    // this before the first save has made the file.
    QByteArray fileBytes() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Puts a file under the store as if edited by hand. The bytes are closed, and so flushed,
    // before the store is opened again; a session has to be made after this call, since the store
    // it replaces is destroyed. A failed QVERIFY in here returns from the helper only.
    void writeFile(const QByteArray &bytes)
    {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        reopenStore();
    }
    void reopenStore()
    {
        // The new store is built before the old one is destroyed by the assignment. Sessions still
        // holding the old pointer would be left with a dead store, hence the s.reset() calls
        // before this helper is used.
        m_store = std::make_unique<AppIni>();
        // Fixes the point as decimal separator before the file is opened, so numbers such as 1E-5
        // or 2.50 do not depend on the locale of the machine.
        m_store->setDecimalSeparator(u'.');
        QVERIFY(m_store->setIniFileName(m_path));
    }
    // Gives a session tied to the present m_store. As it owns the state it writes once more when
    // destroyed, so destroying it is itself a save and needs the store alive.
    std::unique_ptr<StopwatchSession> makeSession()
    {
        auto session = std::make_unique<StopwatchSession>();
        session->setStore(m_store.get());
        session->setOwnsState(true);
        return session;
    }
    // The names of the note keys of a section of the file, in file order.
    QStringList noteKeys(const QString &section = u"Main"_s) const
    {
        const QString text = QString::fromUtf8(fileBytes());
        // The header is looked for with its line end, so the name has to match whole: "Stopwatch2"
        // does not find "[Stopwatch20]".
        const qsizetype at = text.indexOf(u"["_s + section + u"]\r\n"_s);
        if (at < 0)
            return {};
        // The section runs up to the next line that starts with a bracket. The search starts one
        // past its own header, and without a next section the length -1 takes the rest of the
        // text.
        const qsizetype end = text.indexOf(u"\r\n["_s, at + 1);
        const QString body = text.mid(at, end < 0 ? -1 : end - at);
        QStringList keys;
        // Letter case is ignored but the captured name keeps the spelling of the file, so a
        // leftover "note4" shows up in the list and fails the comparison instead of being missed.
        static const QRegularExpression line(u"^(Note[0-9]+)="_s, QRegularExpression::MultilineOption
                                                                    | QRegularExpression::CaseInsensitiveOption);
        for (auto it = line.globalMatch(body); it.hasNext();)
            keys.append(it.next().captured(1));
        // Sorted as text, so the tests need not care where in the section a key was added. With
        // more than ten laps Note10 would come before Note2.
        keys.sort();
        return keys;
    }
    // Every lap's note, oldest first, as "a|b|" (an empty field for a lap without one).
    static QString notesOf(const StopwatchSession &s)
    {
        // Goes by the laps and not by the list of notes, so missing notes at the end still show as
        // fields: three laps with only the first noted give "a||". No laps at all and a single lap
        // without a note both give an empty string.
        QStringList notes;
        for (qsizetype i = 0; i < s.laps().size(); ++i)
            notes.append(s.lapNote(i));
        return notes.join(u'|');
    }

    // A time is a count of days, so .5 is noon and a second is 1/86400. Declared first, the clock
    // is destroyed last, after the store and the folder.
    ManualClock m_clock{46013.5};
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppIni> m_store;
    QString m_path;
};

void TestLapNotes::init()
{
    // The separator and the clock instance are set for the whole process, not for one session.
    // They are set again for every run so that times read like 00:00:01.00 and start from the same
    // moment.
    setTimeSeparator(u':');
    Clock::setInstance(&m_clock);
    m_clock.set(46013.5);
    // Replacing the folder removes the one of the run before with its file. The store on it was
    // already dropped in cleanup.
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(u"Data.ini"_s);
    reopenStore();
}

void TestLapNotes::cleanup()
{
    // The store goes while its folder and the clock are still there; only then is the clock, a
    // member of this object, taken out of use.
    m_store.reset();
    Clock::setInstance(nullptr);
}

void TestLapNotes::notesFollowTheLaps_data()
{
    // Steps, one a word: L a lap; N<i>=<text> a note on lap i; D<i> delete lap i; R reset and start;
    // S save, then a new session restores the file; J load a JSON lap file of the laps and notes
    // in hand; T load the results text of the laps in hand; X stop.
    QTest::addColumn<QString>("steps");
    // Lap numbers in the steps count from 0 at the oldest lap. Steps are split at blanks, so the
    // text of a note in this table can't hold one.
    QTest::addColumn<QString>("notes"); // every lap's note, oldest first
    QTest::newRow("a new lap has none") << u"L L N0=first L"_s << u"first||"_s;
    // Deleting lap 1 of a, b, c removes b and moves c from index 2 to 1, which reads "a|c".
    QTest::newRow("delete takes the note along") << u"L L L N0=a N1=b N2=c D1"_s << u"a|c"_s;
    // Lap 0 goes and the old lap 1 becomes lap 0, its time now counted together with the deleted
    // one. Its note b stays with it, and the last lap still has none.
    QTest::newRow("the merged neighbour keeps its own") << u"L L L N1=b D0"_s << u"b|"_s;
    QTest::newRow("delete the newest") << u"L L N0=a N1=b D1"_s << u"a"_s;
    QTest::newRow("delete a lap without a note") << u"L L L N2=c D0"_s << u"|c"_s;
    // Two deletions at the front move the note from index 3 to 2 and then to 1, leaving two laps
    // and "|d".
    QTest::newRow("a note on a later lap, earlier deleted") << u"L L L L N3=d D0 D0"_s << u"|d"_s;
    QTest::newRow("reset clears them") << u"L L N0=a N1=b X R"_s << u""_s;
    QTest::newRow("laps after a reset have none") << u"L N0=a X R L L"_s << u"|"_s;
    QTest::newRow("emptied") << u"L L N0=a N0="_s << u"|"_s;
    QTest::newRow("restored") << u"L L L N0=a N2=c S"_s << u"a||c"_s;
    QTest::newRow("restored after a delete") << u"L L L N0=a N2=c D0 S"_s << u"|c"_s;
    // No X before the S, so the session is saved while running. The lap after the restore can only
    // be taken if the stopwatch runs on, and it must not inherit a note.
    QTest::newRow("restored running, then a lap") << u"L N0=a S L"_s << u"a|"_s;
    QTest::newRow("JSON brings its notes") << u"L L N1=b X J"_s << u"|b"_s;
    QTest::newRow("results text brings none") << u"L L N0=a N1=b X T"_s << u"|"_s;
}

void TestLapNotes::notesFollowTheLaps()
{
    QFETCH(QString, steps);
    QFETCH(QString, notes);
    auto s = makeSession();
    s->start();
    for (const QString &step : steps.split(u' ', Qt::SkipEmptyParts)) {
        // The clock moves before each step, whatever it is, so that no two laps of a row end at
        // the same time.
        m_clock.advanceMSecs(1250);
        const QChar op = step.at(0);
        if (op == u'L') {
            s->lap();
        } else if (op == u'N') {
            // For "N0=first" the equals sign is at 2: mid(1, 1) is the lap "0" and mid(3) the
            // note. "N0=" leaves an empty text, which takes the note away.
            const qsizetype eq = step.indexOf(u'=');
            QVERIFY(s->setLapNote(step.mid(1, eq - 1).toInt(), step.mid(eq + 1)));
        } else if (op == u'D') {
            QVERIFY(s->deleteLap(step.mid(1).toInt()));
        } else if (op == u'R') {
            s->reset();
            s->start();
        } else if (op == u'X') {
            s->stop();
        } else if (op == u'S') {
            s->saveState(false);
            s->waitForSaves();
            const qsizetype laps = s->laps().size();
            // With a dot the session itself is destroyed; s->reset() with an arrow only clears its
            // laps. The lap count is therefore taken before this line, and the store is replaced
            // after it.
            s.reset(); // writes once more at its end
            reopenStore();
            s = makeSession();
            s->restoreState();
            QCOMPARE(s->laps().size(), laps);
        } else if (op == u'J') {
            LoadedLapFile loaded;
            QString error;
            // The notes make the trip through the JSON text and its parser, so the row fails if
            // either side leaves them out.
            QVERIFY2(parseLapJson(lapSheetJson(lapSheetOf(s->stopwatch()), TimeFormat::Hundredths), &loaded, &error),
                     qPrintable(error));
            // Emptied first, so that notes found afterwards can only have come from the file.
            s->reset(); // the file is all there is
            s->applyLoadedResults(loaded.results, loaded.notes);
        } else if (op == u'T') {
            // The running lap of a second after the last lap.
            const QStringList text = buildResultsText(s->laps(), u"Lap "_s, u"00:00:01.00"_s,
                                                      formatTimeText(s->laps().last() + 1.0 / 86400));
            // No list of notes is passed here, and the session still has its old ones at this
            // point. The row expects "|", so loading plain results has to drop a and b rather than
            // leave them on the new laps.
            s->applyLoadedResults(parseLoadedResults(text));
        }
    }
    QCOMPARE(notesOf(*s), notes);
    // The list of notes may be shorter than the laps, as laps at the end without a note need no
    // entry, but it may not be longer: an extra entry would land on the next lap taken.
    QVERIFY(s->lapNotes().size() <= s->laps().size());
    // An index on either side of the range gives an empty text, so callers need no check of their
    // own.
    QCOMPARE(s->lapNote(-1), QString());
    QCOMPARE(s->lapNote(s->laps().size()), QString());
}

void TestLapNotes::setLapNoteTellsAndSaves()
{
    auto s = makeSession();
    s->start();
    m_clock.advanceMSecs(1000);
    s->lap();
    s->lap();
    // Taking laps may leave a save waiting. It is done with here, so that a running save timer
    // further down can only come from the note.
    s->saveState(false);
    s->waitForSaves();
    QVERIFY(!s->saveTimer()->isActive());
    QSignalSpy changed(s.get(), &StopwatchSession::lapNoteChanged);
    // With two laps the indexes are 0 and 1. A refused note must return false without a signal and
    // without asking for a save.
    QVERIFY(!s->setLapNote(2, u"no such lap"_s));
    QVERIFY(!s->setLapNote(-1, u"no such lap"_s));
    QCOMPARE(changed.count(), 0);
    QVERIFY(!s->saveTimer()->isActive());

    QVERIFY(s->setLapNote(1, u"water"_s));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<qsizetype>(), qsizetype(1));
    QVERIFY(s->saveTimer()->isActive());
    // Nothing calls saveState here: the timer has to fire by itself. The macro runs the event loop
    // while it waits, up to five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(fileBytes().contains("Note1=water\r\n"), 5000);

    // The same note again changes nothing.
    QVERIFY(s->setLapNote(1, u"water"_s));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!s->saveTimer()->isActive());

    // A note longer than a lap keeps is cut, never in the middle of a character.
    QString longNote = QString(kMaxLapNoteLength - 1, u'x') + u"\U0001F600"_s;
    QVERIFY(s->setLapNote(0, longNote));
    QCOMPARE(s->lapNote(0), QString(kMaxLapNoteLength - 1, u'x'));
}

void TestLapNotes::oddNotesComeBackExactly_data()
{
    QTest::addColumn<QString>("note");
    QTest::newRow("plain") << u"water, 2 cups"_s;
    QTest::newRow("LF") << u"first\nsecond"_s;
    QTest::newRow("CR LF and CR") << u"a\r\nb\rc"_s;
    QTest::newRow("equals signs") << u"=a=b="_s;
    QTest::newRow("blanks at both ends") << u"  spaced  "_s;
    QTest::newRow("one blank") << u" "_s;
    QTest::newRow("tabs") << u"\ta\tb\t"_s;
    QTest::newRow("backslashes") << u"C:\\temp\\n \\u0041 \\"_s;
    QTest::newRow("byte-order mark") << u"\uFEFFmarked\uFEFF"_s;
    QTest::newRow("no-break and ideographic spaces at the ends") << u"\u00A0x\u3000"_s;
    QTest::newRow("line and paragraph separators") << u"a\u2028b\u2029"_s;
    QTest::newRow("control characters") << u"\x01\x1f\x7f\u0085"_s;
    // Built from a QChar, so that the zero is a character of the string, not the end of a literal.
    QTest::newRow("NUL") << QString(QChar(0)) + u"after"_s;
    QTest::newRow("a section line") << u"[Main]"_s;
    QTest::newRow("a comment") << u"; not a comment"_s;
    QTest::newRow("a number") << u"12"_s;
    // Kept as a number, it could come back as 1500; a note has to keep its own spelling.
    QTest::newRow("a number the file writes otherwise") << u"1.50e+03"_s;
    QTest::newRow("right to left") << u"\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627"_s;
    QTest::newRow("emoji") << u"\U0001F3C3 fast"_s;
    QTest::newRow("non-characters") << u"\uFFFE\uFFFF\U0010FFFF"_s;
    // Half a surrogate pair has no valid UTF-8 form, so written raw it would be replaced. It
    // survives only if the file holds it in an escaped form.
    QTest::newRow("lone surrogates") << QString(QChar(0xD800)) + u"x"_s + QString(QChar(0xDC00));
    // The limit applies to the note itself, so one of full length has to come back whole even
    // where its form in the file is longer.
    QTest::newRow("longest") << QString(kMaxLapNoteLength, u'\\');
}

void TestLapNotes::oddNotesComeBackExactly()
{
    QFETCH(QString, note);
    StoredStopwatch state;
    state.isClear = false;
    state.startTime = state.startTimeLap = state.stopTime = 46013.5;
    // The laps are fractions of a day: 1e-5 is 0.864 seconds.
    state.laps = {1e-5, 2e-5, 3e-5};
    QByteArray withoutNotes;
    {
        QVERIFY(writeStoredStopwatch(*m_store, state));
        // The same state is first written without notes, as the measure for which bytes the notes
        // may add.
        withoutNotes = fileBytes();
    }
    // The odd note stands between two plain ones, so a note that spills over its line or swallows
    // the next one is noticed.
    state.notes = {u"before"_s, note, u"after"_s};
    QVERIFY(writeStoredStopwatch(*m_store, state));
    const QByteArray bytes = fileBytes();
    // The notes are lines added after the laps; every other byte stays.
    QVERIFY(bytes.startsWith(withoutNotes.left(withoutNotes.size() - 2)));
    // The last two bytes of the file without notes are its closing empty line, and the notes go in
    // before it. Split at LF, the remainder gives three note lines, a lone CR and an empty piece,
    // so five; a raw LF inside a note would make six.
    const QList<QByteArray> lines = bytes.mid(withoutNotes.size() - 2).split('\n');
    QCOMPARE(lines.size(), 5); // three notes, the section's empty line, the end
    for (const QByteArray &line : lines.mid(0, 3)) {
        // The CR at the end belongs to the line ending. Another one inside would mean a line break
        // of the note was written raw.
        QVERIFY2(line.endsWith('\r') && !line.chopped(1).contains('\r'), line.constData());
        QVERIFY(line.startsWith("Note"));
    }

    reopenStore();
    const StoredStopwatch back = readStoredStopwatch(*m_store, 46014.0);
    QCOMPARE(back.laps, state.laps);
    QCOMPARE(back.notes.size(), 3);
    QCOMPARE(back.notes.at(1), note);
    QCOMPARE(back.notes.at(0), u"before"_s);
    QCOMPARE(back.notes.at(2), u"after"_s);
    QCOMPARE(unescapedLapNote(escapedLapNote(note)), note);
}

void TestLapNotes::noStaleNoteIsLeftInTheFile()
{
    // Keys left by hand or by an earlier run: past the laps, in another letter case, a note that
    // reads as a number (the file keeps such runs as numbers).
    writeFile("[Main]\r\nNote9=stale\r\nnote4=stale too\r\nNote5=12\r\nNote6=13\r\nOther=kept\r\n");
    auto s = makeSession();
    s->start();
    // Four laps make 0 to 3 the valid indexes, so Note4, Note5, Note6 and Note9 of the file all
    // lie past the laps.
    for (int i = 0; i < 4; ++i) {
        m_clock.advanceMSecs(1000);
        s->lap();
    }
    QVERIFY(s->setLapNote(0, u"a"_s));
    QVERIFY(s->setLapNote(2, u"c"_s));
    QVERIFY(s->setLapNote(3, u"d"_s));
    s->saveState(false);
    s->waitForSaves();
    // Lap 1 has no note and therefore no key, not an empty one. The leftovers are gone, whatever
    // their letter case.
    QCOMPARE(noteKeys(), (QStringList{u"Note0"_s, u"Note2"_s, u"Note3"_s}));
    QVERIFY(fileBytes().contains("Other=kept\r\n"));

    // With lap 0 gone, c moves from Note2 to Note1 and d from Note3 to Note2. Note0 and Note3 have
    // to disappear, or a later restore would give d to a fourth lap as well.
    QVERIFY(s->deleteLap(0));
    s->saveState(false);
    s->waitForSaves();
    QCOMPARE(noteKeys(), (QStringList{u"Note1"_s, u"Note2"_s}));
    QVERIFY(fileBytes().contains("Note1=c\r\n"));
    QVERIFY(fileBytes().contains("Note2=d\r\n"));

    QVERIFY(s->setLapNote(2, QString()));
    s->saveState(false);
    s->waitForSaves();
    QCOMPARE(noteKeys(), QStringList{u"Note1"_s});

    s->reset();
    s->saveState(false);
    s->waitForSaves();
    QCOMPARE(noteKeys(), QStringList());
    QVERIFY(fileBytes().contains("Other=kept\r\n"));
    // What is in memory is what is on disk: a new store reads no note back either.
    s.reset();
    reopenStore();
    QVERIFY(readStoredStopwatch(*m_store, 46014.0).notes.isEmpty());
}

void TestLapNotes::handWrittenNotesAreReadSafely_data()
{
    QTest::addColumn<QByteArray>("lines"); // after three laps
    QTest::addColumn<QString>("notes");    // every lap's note, oldest first
    // The file holds single backslashes here. One that starts no known escape is kept as an
    // ordinary character.
    QTest::newRow("a backslash before another letter") << QByteArray("Note0=C:\\Data\\x\r\n") << u"C:\\Data\\x||"_s;
    // An escape without its four hex digits, or a backslash at the very end, is taken as plain
    // text instead of being dropped.
    QTest::newRow("a short \\u") << QByteArray("Note0=\\u12\r\nNote1=\\uZZZZ\r\nNote2=end\\\r\n")
                                 << u"\\u12|\\uZZZZ|end\\"_s;
    // The three laps allow only 0 to 2, so neither name belongs to a lap, and no lap is added for
    // them.
    QTest::newRow("beyond the laps") << QByteArray("Note3=past\r\nNote-1=x\r\n") << u"||"_s;
    QTest::newRow("leading zeros are another name") << QByteArray("Note01=x\r\n") << u"||"_s;
    QTest::newRow("repeated: the first counts") << QByteArray("Note1=one\r\nNote1=two\r\n") << u"|one|"_s;
    QTest::newRow("letter case") << QByteArray("NOTE2=loud\r\n") << u"||loud"_s;
    QTest::newRow("empty") << QByteArray("Note0=\r\n") << u"||"_s;
    // The notes come back with the spelling of the file: 2.50 keeps its zero and 3E+00 its
    // exponent.
    QTest::newRow("numbers") << QByteArray("Note0=1\r\nNote1=2.50\r\nNote2=3E+00\r\n") << u"1|2.50|3E+00"_s;
    QTest::newRow("too long") << QByteArray("Note0=") + QByteArray(5000, 'y') + QByteArray("\r\n")
                              << QString(kMaxLapNoteLength, u'y') + u"||"_s;
}

void TestLapNotes::handWrittenNotesAreReadSafely()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, notes);
    // The state is stopped with three laps, and the row's lines follow in the same section. As
    // writeFile replaces the store, the session is made only afterwards.
    writeFile("\xEF\xBB\xBF[Main]\r\nIsClear=0\r\nIsStopped=1\r\nLapsCount=3\r\nLap0=1E-5\r\nLap1=2E-5\r\nLap2=3E-5\r\n"
              + lines);
    auto s = makeSession();
    s->restoreState();
    QCOMPARE(s->laps().size(), 3); // no lap is lost for a note
    QCOMPARE(notesOf(*s), notes);
}

void TestLapNotes::eachStopwatchKeepsItsOwnNotes()
{
    StoredStopwatchSet set;
    set.first.isClear = false;
    set.first.laps = {1e-5, 2e-5};
    // One note for two laps: the list may end early. It is compared as it was given further down,
    // so reading must not pad it with empty entries.
    set.first.notes = {u"main 1"_s};
    StoredExtraStopwatch second;
    second.number = 2;
    second.name = u"Heat"_s;
    second.state.isClear = false;
    second.state.laps = {1e-5, 2e-5, 3e-5};
    // The empty entries in front hold the place of laps 0 and 1; only the third makes a key,
    // Note2.
    second.state.notes = {QString(), QString(), u"heat 3"_s};
    set.extras.append(second);
    set.selected = 2;
    QVERIFY(writeStoredStopwatchSet(*m_store, set));
    // The first stopwatch is kept in the section Main, an extra one in a section named after its
    // number.
    QCOMPARE(noteKeys(u"Main"_s), QStringList{u"Note0"_s});
    QCOMPARE(noteKeys(u"Stopwatch2"_s), QStringList{u"Note2"_s});

    reopenStore();
    StoredStopwatchSet back = readStoredStopwatchSet(*m_store, 46014.0);
    QCOMPARE(back.first.notes, set.first.notes);
    QCOMPARE(back.extras.size(), 1);
    QCOMPARE(back.extras.at(0).state.notes, second.state.notes);

    // A lap gone from the second stopwatch takes its note from that section only.
    back.extras[0].state.laps.removeLast();
    // Laps and notes are separate lists and have to be shortened together. The two entries left
    // are empty, so no note key remains in Stopwatch2.
    back.extras[0].state.notes.removeLast();
    QVERIFY(writeStoredStopwatchSet(*m_store, back));
    QCOMPARE(noteKeys(u"Main"_s), QStringList{u"Note0"_s});
    QCOMPARE(noteKeys(u"Stopwatch2"_s), QStringList());
}

void TestLapNotes::exportsCarryTheNotes()
{
    auto s = makeSession();
    s->start();
    m_clock.advanceMSecs(1000);
    s->lap();
    m_clock.advanceMSecs(1000);
    s->lap();
    QVERIFY(s->setLapNote(1, u"two, \"quoted\""_s));
    const QByteArray csv = lapSheetCsv(lapSheetOf(s->stopwatch()), TimeFormat::Hundredths);
    // A field with a comma or a quote is put in quotes and each inner quote is doubled. The line
    // end right after it shows that the note is the last column.
    QVERIFY(csv.contains(",\"two, \"\"quoted\"\"\"\r\n"));
    // The stored state (what --export reads) carries them as well.
    s.reset(); // saves at its end
    reopenStore();
    const QByteArray json = lapSheetJson(lapSheetOf(readStoredStopwatch(*m_store, 46014.0), 46014.0),
                                         TimeFormat::Hundredths);
    LoadedLapFile loaded;
    QString error;
    QVERIFY2(parseLapJson(json, &loaded, &error), qPrintable(error));
    // The empty first entry matters: without it the note would move from lap 1 to lap 0.
    QCOMPARE(loaded.notes, (QStringList{QString(), u"two, \"quoted\""_s}));
}

void TestLapNotes::modelShowsAndEditsTheNotes()
{
    auto s = makeSession();
    LapModel model(s.get());
    // The tester watches the signals of the model and turns a broken model rule into a test
    // failure, so it is made before the first row appears.
    auto tester = std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    s->start();
    for (int i = 0; i < 3; ++i) {
        m_clock.advanceMSecs(1000);
        s->lap();
    }
    QVERIFY(s->setLapNote(0, u"first"_s));
    // Rows run from the newest lap down, against the order of the session: with three laps, row 2
    // is lap 0.
    const QModelIndex oldest = model.index(2, LapModel::NoteColumn);
    QCOMPARE(oldest.data(Qt::DisplayRole).toString(), u"first"_s);
    QCOMPARE(oldest.data(Qt::EditRole).toString(), u"first"_s);
    QCOMPARE(model.index(0, LapModel::NoteColumn).data().toString(), QString());
    QCOMPARE(model.index(2, LapModel::LapColumn).data(Qt::AccessibleTextRole).toString(),
             u"Lap 1, 00:00:01.00, 00:00:01.00, first"_s);
    // A row without a note is read as before.
    QCOMPARE(model.index(0, LapModel::LapColumn).data(Qt::AccessibleTextRole).toString(),
             u"Lap 3, 00:00:01.00, 00:00:03.00, +0.00"_s);

    // Only the note column can be edited.
    for (int c = 0; c < LapModel::ColumnCount; ++c) {
        const bool editable = model.flags(model.index(1, c)) & Qt::ItemIsEditable;
        QCOMPARE(editable, c == LapModel::NoteColumn);
        if (c != LapModel::NoteColumn)
            QVERIFY(!model.setData(model.index(1, c), u"x"_s, Qt::EditRole));
    }
    // Only the edit role writes. The right column with another role has to be refused as well, and
    // the note stays empty.
    QVERIFY(!model.setData(model.index(1, LapModel::NoteColumn), u"x"_s, Qt::DisplayRole));
    QCOMPARE(s->lapNote(1), QString());

    // An edit reaches the session, and its change comes back for that row with the spoken text.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setData(model.index(1, LapModel::NoteColumn), u"middle"_s, Qt::EditRole));
    QCOMPARE(s->lapNote(1), u"middle"_s);
    QVERIFY(s->saveTimer()->isActive());
    // Just one signal for an edit: the model must not tell of it once for setData and again for
    // the change of the session.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 1);
    // The changed range reaches the last column, and the roles include the spoken text, since that
    // text ends with the note and is read from the lap column too.
    QCOMPARE(changed.at(0).at(1).toModelIndex().column(), LapModel::ColumnCount - 1);
    QVERIFY(changed.at(0).at(2).value<QList<int>>().contains(Qt::AccessibleTextRole));
    QVERIFY(model.index(1, 0).data(Qt::AccessibleTextRole).toString().endsWith(u", middle"_s));

    // A note set on the session itself is told the same way; the rows follow a deletion.
    QVERIFY(s->setLapNote(2, u"newest"_s));
    QCOMPARE(changed.count(), 2);
    // Lap 2 is the newest of three, so the change is told for row 0.
    QCOMPARE(changed.at(1).at(0).toModelIndex().row(), 0);
    // (The tester takes the relabelled rows above a deleted one for a fault of the model.)
    tester.reset();
    QVERIFY(s->deleteLap(1));
    // Deleting lap 1 takes the middle row out: the newest lap stays in row 0 and the oldest moves
    // up from row 2 to 1.
    QCOMPARE(model.index(0, LapModel::NoteColumn).data().toString(), u"newest"_s);
    QCOMPARE(model.index(1, LapModel::NoteColumn).data().toString(), u"first"_s);

    // A plain split list has no notes to edit.
    const QList<DateTime> laps{1e-5};
    // Built on a bare list, the model has no session that could keep a note. It takes a pointer,
    // so the list is declared first and outlives it.
    LapModel plain(&laps);
    QVERIFY(!(plain.flags(plain.index(0, LapModel::NoteColumn)) & Qt::ItemIsEditable));
    // setData without a role uses the edit role, so the refusal comes from the missing session and
    // not from the role.
    QVERIFY(!plain.setData(plain.index(0, LapModel::NoteColumn), u"x"_s));
}

void TestLapNotes::setOfStopwatchesSavesAndRestoresEachOnesNotes()
{
    {
        // The inner block ends the set, and with it the sessions, before the store below them is
        // replaced.
        StopwatchSet set;
        set.setStore(m_store.get());
        set.setOwnsState(true);
        StopwatchSession *second = set.add();
        QVERIFY(second);
        // Both take two laps at the same moment, the second of no length. The notes then go on
        // different indexes, 0 and 1, so notes mixed up between the stopwatches would show.
        for (StopwatchSession *s : {set.session(0), second}) {
            s->start();
            m_clock.advanceMSecs(1000);
            s->lap();
            s->lap();
            s->stop();
        }
        QVERIFY(set.session(0)->setLapNote(0, u"first's"_s));
        QVERIFY(second->setLapNote(1, u"second's"_s));
        set.saveState(false);
        set.waitForSaves();
    }
    QCOMPARE(noteKeys(u"Main"_s), QStringList{u"Note0"_s});
    QCOMPARE(noteKeys(u"Stopwatch2"_s), QStringList{u"Note1"_s});
    reopenStore();
    StopwatchSet set;
    set.setStore(m_store.get());
    set.setOwnsState(true);
    set.restoreState();
    // The new set starts without being told of a second stopwatch; the count of 2 has to come from
    // the file.
    QCOMPARE(set.count(), 2);
    QCOMPARE(notesOf(*set.session(0)), u"first's|"_s);
    QCOMPARE(notesOf(*set.session(1)), u"|second's"_s);
}

// Without a file name the store keeps its values in the native settings (the registry on
// Windows); the notes go there the same way, and so do the removals.
void TestLapNotes::notesInTheNativeSettings()
{
    // Has to come before the first native QSettings object is made, as those that exist already
    // keep their path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir->filePath(u"native"_s));
    AppIni native;
    QVERIFY(native.setIniFileName(QString()));
    QVERIFY(native.usesRegistry());
    // The temporary object writes the key out when it is destroyed at the end of the statement.
    // The store is already open by then, so it has to remove a key it did not write itself.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, u"Orvanta"_s, u"Lapsmith"_s).setValue(u"Note7"_s, u"stale"_s);
    StoredStopwatch state;
    state.isClear = false;
    state.laps = {1e-5, 2e-5, 3e-5};
    state.notes = {u" one\nline "_s, QString(), u"three"_s};
    QVERIFY(writeStoredStopwatch(native, state));
    StoredStopwatch back = readStoredStopwatch(native, 46014.0);
    QCOMPARE(back.laps.size(), 3);
    QCOMPARE(back.notes, state.notes);
    const QSettings stored(QSettings::NativeFormat, QSettings::UserScope, u"Orvanta"_s, u"Lapsmith"_s);
    QVERIFY(!stored.contains(u"Note7"_s));
    // The middle lap has an empty note, which leaves no key behind.
    QVERIFY(!stored.contains(u"Note1"_s));
    // With the first lap gone, "three" moves from Note2 to Note1, and Note2 has to be removed.
    state.laps.removeFirst();
    state.notes.removeFirst();
    QVERIFY(writeStoredStopwatch(native, state));
    back = readStoredStopwatch(native, 46014.0);
    QCOMPARE(back.notes, (QStringList{QString(), u"three"_s}));
    // QSettings objects on the same settings in one process share their data, so this older object
    // sees the removal without being made again.
    QVERIFY(!stored.contains(u"Note2"_s));
}

// The tests need an event loop for the save timer but no window, so a plain QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestLapNotes)
#include "tst_lapnotes.moc"
