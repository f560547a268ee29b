#pragma once

#include <QString>

#include <optional>

class QWidget;

// The dialogs the main window asks the user with: the file dialogs of Save and Load, the report
// of an error, a question to confirm and a line of text to type. The program uses these; a test hands the window its own answers instead.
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
    // Whether the user answers Yes.
    virtual bool confirm(QWidget *parent, const QString &title, const QString &question);
    // The text typed, starting from text; nothing when cancelled.
    virtual std::optional<QString> askText(QWidget *parent, const QString &title, const QString &label,
                                           const QString &text);
};
