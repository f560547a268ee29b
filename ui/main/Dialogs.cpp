/*
 * Answers the main window's questions with Qt's standard modal dialogs, and passes error messages
 * on to showErrorReport().
 */
#include "ui/main/Dialogs.h"

#include "common/OrvantaLibGui.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

QString Dialogs::saveFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    // An existing file is returned without a question about overwriting, so the caller has to ask
    // that itself.
    return QFileDialog::getSaveFileName(parent, caption, folder, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

QString Dialogs::openFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

void Dialogs::showError(QWidget *parent, const QString &message)
{
    showErrorReport(parent, message);
}

bool Dialogs::confirm(QWidget *parent, const QString &title, const QString &question)
{
    // No is the default button, so pressing Enter at once does not confirm; whatever is not Yes
    // counts as a refusal.
    return QMessageBox::question(parent, title, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

std::optional<QString> Dialogs::askText(QWidget *parent, const QString &title, const QString &label, const QString &text)
{
    bool ok = false;
    const QString typed = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    // Keeps a cancelled dialog apart from an empty text that was accepted with OK.
    if (!ok)
        return std::nullopt;
    return typed;
}
