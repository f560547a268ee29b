// Results out and in: the text file, the clipboard and the printable report.

#include "ui/main/Main.h"

using namespace Qt::StringLiterals;

#include "ui/main/AppActions.h"

#include "common/OrvantaLib.h"
#include "common/OrvantaLibGui.h"
#include "common/ProductInfo.h"
#include "export/Report.h"
#include "export/ResultsText.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/StartupState.h"
#include "common/LapLimit.h"
#include "stopwatch/TimerThread.h"
#include "ui/main/LapListView.h"
#include "ui/main/TimeLabel.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <QTimer>

namespace {

// Each text has its own English fallback, so the filter is complete even without a language
// object.
QString resultsFilter()
{
    const OrvantaLang *lang = Lang;
    const QString textFiles = lang ? lang->text(111, QStringLiteral("Text files")) : QStringLiteral("Text files");
    const QString allFiles = lang ? lang->text(110, QStringLiteral("All files")) : QStringLiteral("All files");
    return resultsFileFilter(textFiles, allFiles);
}

} // namespace

// Builds the text from the session and the labels on screen, then writes it. The lines are built
// after the dialog closes, so they show the stopwatch as it stands then.
void MainWindow::onSaveTriggered()
{
    const QString filter = resultsFilter();
    // A set saveDialog takes the place of Qt's dialog. The name returned is not final, since
    // withDefaultExtension() is still applied to it, and Qt's dialog is told not to ask about an
    // existing file.
    QString fileName = saveDialog ? saveDialog(m_saveFolder, filter)
                                  : QFileDialog::getSaveFileName(this, m_actions->save()->text(), m_saveFolder, filter,
                                                                 nullptr, QFileDialog::DontConfirmOverwrite);
    // An empty name means the dialog was cancelled, and nothing has been changed yet.
    if (fileName.isEmpty())
        return;
    m_resultsLines = buildResultsText(m_session->laps(), m_lapPrefix, m_lapTimeLabel->text(), m_timeLabel->text());
    fileName = withDefaultExtension(fileName);
    QString error;
    // m_resultsEncoding is the encoding noted by the last successful load, so results read from a
    // file are written back in the same one.
    if (!saveResultsFile(fileName, m_resultsLines, m_resultsEncoding, &error)) {
        showErrorReport(this, error);
        return;
    }
    // Reached after a successful write only, so a failed save does not change the folder offered
    // next time.
    m_saveFolder = QFileInfo(fileName).absolutePath();
    m_resultsLines.clear();
}

// Reads and checks the file in local variables first. The members and the session change only
// after the last check, so each early return leaves the running stopwatch untouched.
void MainWindow::onLoadTriggered()
{
    const QString filter = resultsFilter();
    const QString fileName = openDialog ? openDialog(m_openFolder, filter)
                                        : QFileDialog::getOpenFileName(this, m_actions->load()->text(), m_openFolder, filter);
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    QString error;
    QStringList lines;
    TextEncoding encoding = TextEncoding::Ansi;
    if (!loadResultsFile(fileName, &lines, &encoding, &error)) {
        showErrorReport(this, error);
        return;
    }
    if (!isResultsText(lines)) {
        // A wrong file picked in the dialog must not cost the user the stopwatch in hand.
        showErrorReport(this, QStringLiteral("\"%1\" holds no results of the stopwatch: its first line is neither a "
                                       "lap with its times nor a time. The stopwatch is left as it is.")
                            .arg(QDir::toNativeSeparators(fileName)));
        return;
    }
    LoadedResults results = parseLoadedResults(lines);
    // Exactly kMaxLaps laps are accepted; one more is refused. The whole file is turned down
    // rather than cut short.
    if (results.laps.size() > kMaxLaps) {
        // Taken, they could be neither kept nor saved: the stopwatch in hand stays as it is.
        const QString text = u"\"%1\" holds %2 laps, more than the %3 a stopwatch keeps. "
                             "The stopwatch is left as it is."_s;
        // The default locale groups the digits of both counts, so 12345 reads 12,345 in an English
        // one.
        const QLocale locale;
        showErrorReport(this, OrvantaLang::formatText(Lang ? Lang->text(201, text) : text,
                                                      {QDir::toNativeSeparators(fileName),
                                                       locale.toString(qlonglong(results.laps.size())),
                                                       locale.toString(qlonglong(kMaxLaps))}));
        return;
    }
    m_resultsLines = lines;
    m_resultsEncoding = encoding;
    m_openFolder = QFileInfo(fileName).absolutePath();
    // The session takes the laps before the list is touched, and row 0 is selected only if there
    // is a lap. The actions are updated last, from the new state.
    m_session->applyLoadedResults(results);
    if (!m_session->laps().isEmpty())
        m_lapList->setItemIndex(0);
    updateActions();
    m_resultsLines.clear();
}

// Puts the same lines on the clipboard that a save would write. Each line ends in a carriage
// return and line feed, the last one too: lines a and b become a, break, b, break.
void MainWindow::onCopyTriggered()
{
    m_resultsLines = buildResultsText(m_session->laps(), m_lapPrefix, m_lapTimeLabel->text(), m_timeLabel->text());
    QString text;
    for (const QString &line : std::as_const(m_resultsLines)) {
        text += line;
        text += u"\r\n";
    }
    copyTextToClipboard(text);
    m_resultsLines.clear();
}

// Collects the texts on screen and the session's laps into one input, writes the report to a file
// and opens that file. Nothing is sent to a printer here.
void MainWindow::onPrintTriggered()
{
    beginBusyCursor();
    ReportInput input;
    input.lapLabelText = m_lapTimeLabel->text();
    input.totalLabelText = m_timeLabel->text();
    input.laps = m_session->laps();
    input.rowCount = m_lapList->count();
    input.lapPrefix = m_lapPrefix;
    input.productVersion = appProductVersion();
    input.dateTimeText = reportDateTimeText(QDateTime::currentDateTime(), QLocale::system());
    input.rightsNotice = rightsNotice();
    input.siteRoot = productSiteRoot();
    const QString fileName = reportFileName(documentsFolderPath);
    QString error;
    const bool written = writeReportFile(fileName, buildReportDocument(input), &error);
    if (written)
        openDocument(fileName);
    // The busy cursor ends before an error is reported, so the user does not meet the message with
    // a waiting pointer.
    endBusyCursor();
    if (!written)
        showErrorReport(this, error);
}
