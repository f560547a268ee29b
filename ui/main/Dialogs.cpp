#include "ui/main/Dialogs.h"

#include "common/OrvantaLibGui.h"

#include <QFileDialog>

QString Dialogs::saveFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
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
