/*
 * Saves, exports, copies, prints and loads the results of the stopwatch in the current view. The
 * ways out first sample the session, so a running stopwatch gives its present times, and then
 * build text, a lap sheet or a report. load() chooses between JSON and results text by content and
 * changes the stopwatch only after its checks have passed. Text loading and saving share the
 * encoding; saving and exporting share a folder, and loading keeps its own.
 */
#include "ui/main/ResultsCommands.h"

#include "common/LapLimit.h"
#include "common/OrvantaLib.h"
#include "common/OrvantaLibGui.h"
#include "common/ProductInfo.h"
#include "export/LapExport.h"
#include "export/LapImport.h"
#include "export/Report.h"
#include "export/ResultsText.h"
#include "i18n/OrvantaForms.h"
#include "i18n/OrvantaLanguages.h"
#include "stopwatch/StopwatchSession.h"
#include "ui/main/Dialogs.h"
#include "ui/widgets/StopwatchActions.h"
#include "ui/widgets/StopwatchHistory.h"
#include "ui/main/StopwatchView.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Without a language catalogue the English names are used.
QString resultsFilter(const OrvantaLang *lang)
{
    const QString textFiles = lang ? lang->text(111, QStringLiteral("Text files")) : QStringLiteral("Text files");
    const QString allFiles = lang ? lang->text(110, QStringLiteral("All files")) : QStringLiteral("All files");
    return resultsFileFilter(textFiles, allFiles);
}

// The program's own lap files besides the results text.
QString openFilter(const OrvantaLang *lang)
{
    return resultsFilter(lang) + u";;JSON files (*.json)"_s;
}

// Whether the file starts as the program's JSON lap file does (a file that cannot be read is
// left to the results text's reading, which names the failure).
bool fileLooksLikeLapJson(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // 65536 bytes at most, so recognising a large file does not read it whole.
    return looksLikeLapJson(file.read(64 * 1024));
}

} // namespace

// A Dialogs object is created only if the caller gave none. m_ownDialogs must stay declared before
// m_dialogs, whose initialiser reads it.
ResultsCommands::ResultsCommands(StopwatchView *view, const QString &documentsFolder, Dialogs *dialogs,
                                 QWidget *window)
    : QObject(window)
    , m_view(view)
    , m_ownDialogs(dialogs ? nullptr : std::make_unique<Dialogs>())
    , m_dialogs(dialogs ? dialogs : m_ownDialogs.get())
    , m_window(window)
    , m_documentsFolder(documentsFolder)
{
    setObjectName(u"resultsCommands"_s);
}

// Defined here, where Dialogs is a complete type, as the unique_ptr needs for deleting it.
ResultsCommands::~ResultsCommands() = default;

// Const for this object only: sampling updates the session it reads from.
QStringList ResultsCommands::resultsLines() const
{
    m_view->session()->sampleNow(); // a running stopwatch's times up to now
    const StopwatchSession *session = m_view->session();
    return buildResultsText(session->laps(), m_view->lapPrefix(), session->lapText(), session->totalText());
}

void ResultsCommands::save()
{
    // The action's caption serves as the dialog title, so the window must contain an action of
    // this name.
    QString fileName = m_dialogs->saveFileName(m_window, m_window->findChild<QAction *>(u"actSave"_s)->text(),
                                               m_saveFolder, resultsFilter(languagesOf(m_window)));
    if (fileName.isEmpty())
        return;
    fileName = withDefaultExtension(fileName);
    QString error;
    // Written in the encoding of the last results text loaded, or Ansi if there was none, so a
    // file loaded and saved again keeps its encoding.
    if (!saveResultsFile(fileName, resultsLines(), m_encoding, &error)) {
        m_dialogs->showError(m_window, error);
        return;
    }
    // Remembered only after a successful write, so a folder that failed is not proposed next time.
    m_saveFolder = QFileInfo(fileName).absolutePath();
}

void ResultsCommands::exportCsv()
{
    exportAs("actExportCsv", u"csv"_s, u"CSV files (*.csv)"_s);
}

void ResultsCommands::exportJson()
{
    exportAs("actExportJson", u"json"_s, u"JSON files (*.json)"_s);
}

// The common path of both exports. actionName must be the object name of an action in the window,
// whose caption becomes the dialog title.
void ResultsCommands::exportAs(const char *actionName, const QString &extension, const QString &filter)
{
    QString fileName = m_dialogs->saveFileName(
        m_window, m_window->findChild<QAction *>(QString::fromLatin1(actionName))->text(), m_saveFolder, filter);
    if (fileName.isEmpty())
        return;
    fileName = withExportExtension(fileName, extension);
    // Sampled after the dialog closes, so a running stopwatch is exported with its times at that
    // point, not at the time the command was chosen.
    m_view->session()->sampleNow();
    const LapSheet sheet = lapSheetOf(m_view->session()->stopwatch());
    // The text columns as the display shows the times; the milliseconds columns are exact.
    const TimeFormat format = m_view->session()->timeFormat();
    // Anything but "csv" is written as JSON; a third format needs its own branch here.
    const QByteArray bytes = extension == u"csv"_s ? lapSheetCsv(sheet, format) : lapSheetJson(sheet, format);
    QString error;
    if (!saveLapExport(fileName, bytes, &error)) {
        m_dialogs->showError(m_window, error);
        return;
    }
    m_saveFolder = QFileInfo(fileName).absolutePath();
}

// Reads into a local object first, so a file that fails to load leaves the stopwatch untouched.
void ResultsCommands::loadLapJson(const QString &fileName)
{
    LoadedLapFile loaded;
    QString error;
    if (!loadLapJsonFile(fileName, &loaded, &error)) {
        m_dialogs->showError(m_window, error);
        return;
    }
    // m_encoding keeps its value, since it belongs to the results text.
    m_openFolder = QFileInfo(fileName).absolutePath();
    // Applied through the history, as load() does; unlike results text, this file also brings
    // notes.
    m_view->actions()->history()->applyLoadedResults(loaded.results, loaded.notes);
    m_view->selectNewestLap();
}

void ResultsCommands::load()
{
    const QString fileName = m_dialogs->openFileName(m_window, m_window->findChild<QAction *>(u"actLoad"_s)->text(),
                                                     m_openFolder, openFilter(languagesOf(m_window)));
    // A cancelled dialog and a name that does not exist both end without a message.
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    // The content decides, so a lap file with another extension is still read as JSON.
    if (fileLooksLikeLapJson(fileName)) {
        loadLapJson(fileName);
        return;
    }
    QString error;
    QStringList lines;
    TextEncoding encoding = TextEncoding::Ansi;
    if (!loadResultsFile(fileName, &lines, &encoding, &error)) {
        m_dialogs->showError(m_window, error);
        return;
    }
    if (!isResultsText(lines)) {
        // A wrong file picked in the dialog must not cost the user the stopwatch in hand.
        m_dialogs->showError(m_window, QStringLiteral("\"%1\" holds no results of the stopwatch: its first line is "
                                                      "neither a lap with its times nor a time. The stopwatch is "
                                                      "left as it is.")
                                           .arg(QDir::toNativeSeparators(fileName)));
        return;
    }
    LoadedResults results = parseLoadedResults(lines);
    // Exactly kMaxLaps laps are still accepted.
    if (results.laps.size() > kMaxLaps) {
        // Taken, they could be neither kept nor saved: the stopwatch in hand stays as it is.
        const QString text = u"\"%1\" holds %2 laps, more than the %3 a stopwatch keeps. "
                             "The stopwatch is left as it is."_s;
        const QLocale locale;
        m_dialogs->showError(m_window, OrvantaLang::formatText(catalogText(languagesOf(m_window), 201, text),
                                                               {QDir::toNativeSeparators(fileName),
                                                                locale.toString(qlonglong(results.laps.size())),
                                                                locale.toString(qlonglong(kMaxLaps))}));
        return;
    }
    // Past the last refusal: a rejected file changes neither the encoding, the folder nor the
    // stopwatch.
    m_encoding = encoding;
    m_openFolder = QFileInfo(fileName).absolutePath();
    m_view->actions()->history()->applyLoadedResults(results);
    m_view->selectNewestLap();
}

// Each line, the last included, ends in CR LF: lines a and b give "a\r\nb\r\n".
void ResultsCommands::copy()
{
    QString text;
    for (const QString &line : resultsLines()) {
        text += line;
        text += u"\r\n";
    }
    copyTextToClipboard(text);
}

// Writes the report without asking for a file name and opens it if that worked. Nothing returns
// between the two cursor calls, so they stay paired; an early return added there would leave the
// busy cursor on.
void ResultsCommands::print()
{
    beginBusyCursor();
    m_view->session()->sampleNow();
    const StopwatchSession *session = m_view->session();
    ReportInput input;
    input.lapLabelText = session->lapText();
    input.totalLabelText = session->totalText();
    input.laps = session->laps();
    input.notes = session->lapNotes();
    input.rowCount = int(session->laps().size());
    input.lapPrefix = m_view->lapPrefix();
    input.productVersion = appProductVersion();
    input.dateTimeText = reportDateTimeText(QDateTime::currentDateTime(), QLocale::system());
    input.rightsNotice = rightsNotice();
    input.siteRoot = productSiteRoot();
    input.languages = languagesOf(m_window);
    const QString fileName = reportFileName(m_documentsFolder);
    QString error;
    const bool written = writeReportFile(fileName, buildReportDocument(input), &error);
    if (written)
        openDocument(fileName);
    endBusyCursor();
    // Shown after the busy cursor has ended, so the user does not face an error under a waiting
    // cursor.
    if (!written)
        showErrorReport(m_window, error);
}
