#pragma once

#include "common/TextEncoding.h"

#include <QObject>
#include <QStringList>

#include <memory>

class Dialogs;
class QWidget;
class StopwatchView;

// Results out and in for the stopwatch a view shows: the text file, the clipboard and the
// printable report. The results are built from the session's laps and times.
class ResultsCommands : public QObject
{
    Q_OBJECT

public:
    // documentsFolder: where the report is written, ending in "/"; window: the parent of the
    // dialogs; dialogs: nullptr for the program's own.
    ResultsCommands(StopwatchView *view, const QString &documentsFolder, Dialogs *dialogs, QWidget *window);
    ~ResultsCommands() override;

    // The stopwatch shown now: the commands act on it.
    void setView(StopwatchView *view) { m_view = view; }

    void save();
    void load();
    // The laps of the stopwatch as a CSV or JSON file.
    void exportCsv();
    void exportJson();
    void copy();
    void print();

private:
    QStringList resultsLines() const;
    void exportAs(const char *actionName, const QString &extension, const QString &filter);
    void loadLapJson(const QString &fileName);

    StopwatchView *m_view;
    std::unique_ptr<Dialogs> m_ownDialogs;
    Dialogs *m_dialogs;
    QWidget *m_window;
    QString m_documentsFolder;
    TextEncoding m_encoding = TextEncoding::Ansi;
    QString m_saveFolder;
    QString m_openFolder;
};
