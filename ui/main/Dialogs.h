#pragma once

#include <QString>

class QWidget;

// The dialogs the main window asks the user with: the file dialogs of Save and Load, and the
// report of an error. The program uses these; a test hands the window its own answers instead.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // The chosen file, empty when cancelled.
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &folder,
                                 const QString &filter);
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                 const QString &filter);
    virtual void showError(QWidget *parent, const QString &message);
};
