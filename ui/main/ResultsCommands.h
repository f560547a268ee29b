#pragma once

#include "common/TextEncoding.h"

#include <QObject>
#include <QStringList>

class Dialogs;
class QWidget;
class StopwatchView;

// Results out and in for the stopwatch a view shows: the text file, the clipboard and the
// printable report. The results are built from the session's laps and times.
class ResultsCommands : public QObject
{
    Q_OBJECT

public:
    // window: the parent of the dialogs.
    ResultsCommands(StopwatchView *view, Dialogs *dialogs, QWidget *window);

    void save();
    void load();
    void copy();
    void print();

private:
    QStringList resultsLines() const;

    StopwatchView *m_view;
    Dialogs *m_dialogs;
    QWidget *m_window;
    TextEncoding m_encoding = TextEncoding::Ansi;
    QString m_saveFolder;
    QString m_openFolder;
};
