// Results out and in: the text file, the clipboard and the printable report.

#include "ui/main/Main.h"

#include "ui/main/AppActions.h"

#include "common/OrvantaLib.h"
#include "common/OrvantaLibGui.h"
#include "common/ProductInfo.h"
#include "export/Report.h"
#include "export/ResultsText.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/StartupState.h"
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

QString resultsFilter()
{
    const OrvantaLang *lang = Lang;
    const QString textFiles = lang ? lang->text(111, QStringLiteral("Text files")) : QStringLiteral("Text files");
    const QString allFiles = lang ? lang->text(110, QStringLiteral("All files")) : QStringLiteral("All files");
    return ResultsFileFilter(textFiles, allFiles);
}

} // namespace

void TMainForm::actSaveExecute()
{
    const QString filter = resultsFilter();
    QString fileName = saveDialog ? saveDialog(m_saveFolder, filter)
                                  : QFileDialog::getSaveFileName(this, m_actions->save()->text(), m_saveFolder, filter,
                                                                 nullptr, QFileDialog::DontConfirmOverwrite);
    if (fileName.isEmpty())
        return;
    m_resultsLines = BuildResultsText(m_session->laps(), m_lapPrefix, m_lapTimeLabel->text(), m_timeLabel->text());
    fileName = WithDefaultExtension(fileName);
    QString error;
    if (!SaveResultsFile(fileName, m_resultsLines, m_resultsEncoding, &error)) {
        ShowErrorReport(error);
        return;
    }
    m_saveFolder = QFileInfo(fileName).absolutePath();
    m_resultsLines.clear();
}

void TMainForm::actLoadExecute()
{
    const QString filter = resultsFilter();
    const QString fileName = openDialog ? openDialog(m_openFolder, filter)
                                        : QFileDialog::getOpenFileName(this, m_actions->load()->text(), m_openFolder, filter);
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    QString error;
    QStringList lines;
    TTextEncoding encoding = TTextEncoding::Ansi;
    if (!LoadResultsFile(fileName, &lines, &encoding, &error)) {
        ShowErrorReport(error);
        return;
    }
    if (!IsResultsText(lines)) {
        // A wrong file picked in the dialog must not cost the user the stopwatch in hand.
        ShowErrorReport(QStringLiteral("\"%1\" holds no results of the stopwatch: its first line is neither a "
                                       "lap with its times nor a time. The stopwatch is left as it is.")
                            .arg(QDir::toNativeSeparators(fileName)));
        return;
    }
    m_resultsLines = lines;
    m_resultsEncoding = encoding;
    m_openFolder = QFileInfo(fileName).absolutePath();
    m_session->applyLoadedResults(ParseLoadedResults(m_resultsLines));
    if (!m_session->laps().isEmpty())
        m_lapList->setItemIndex(0);
    UpdateActions();
    m_resultsLines.clear();
}

void TMainForm::actCopyExecute()
{
    m_resultsLines = BuildResultsText(m_session->laps(), m_lapPrefix, m_lapTimeLabel->text(), m_timeLabel->text());
    QString text;
    for (const QString &line : std::as_const(m_resultsLines)) {
        text += line;
        text += u"\r\n";
    }
    CopyTextToClipboard(text);
    m_resultsLines.clear();
}

void TMainForm::actPrintExecute()
{
    BeginBusyCursor();
    TReportInput input;
    input.lapLabelText = m_lapTimeLabel->text();
    input.totalLabelText = m_timeLabel->text();
    input.laps = m_session->laps();
    input.rowCount = m_lapList->count();
    input.lapPrefix = m_lapPrefix;
    input.productVersion = AppProductVersion();
    input.dateTimeText = ReportDateTimeText(QDateTime::currentDateTime(), QLocale::system());
    input.rightsNotice = RightsNotice();
    input.siteRoot = ProductSiteRoot();
    const QString fileName = ReportFileName(DocumentsFolder);
    QString error;
    const bool written = WriteReportFile(fileName, BuildReportDocument(input), &error);
    if (written)
        OpenDocument(fileName);
    EndBusyCursor();
    if (!written)
        ShowErrorReport(error);
}
