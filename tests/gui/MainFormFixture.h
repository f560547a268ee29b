#pragma once

// A main window on a settings file of its own, with a clock the test moves by hand.

#include "common/OrvantaLibGui.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/AppIniClass.h"
#include "settings/StartupState.h"
#include "stopwatch/DateTime.h"
#include "stopwatch/TimeText.h"
#include "ui/main/Main.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A part of a window by the name the program gives it ("lblTime", "actStart"); a missing part
// fails the test at once.
template <typename T>
T *part(const QObject *window, const char *name)
{
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("the window has no part named %s", name);
    return found;
}

class TMainFormFixture
{
public:
    TMainFormFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        SetTimeSeparator(u':');
        orvantaLanguagesStartup();
        TClock::setInstance(&clock);
        SetErrorReportHandler([this](const QString &message) { errors << message; });
        SetOpenDocumentHandler([this](const QString &target) { opened << target; });
        CloseRequested = false;
        dataIni = dir.filePath(QStringLiteral("Data.ini"));
        DocumentsFolder = dir.path() + u'/';
    }

    ~TMainFormFixture()
    {
        form.reset();
        closeStore();
        TClock::setInstance(nullptr);
        SetErrorReportHandler({});
        SetOpenDocumentHandler({});
    }

    void openStore()
    {
        if (!AppIni)
            AppIni = new TAppIni;
        AppIni->setDecimalSeparator(u'.');
        AppIni->SetIniFileName(dataIni);
    }

    void closeStore()
    {
        delete AppIni;
        AppIni = nullptr;
    }

    // Builds and shows the window as start-up does.
    TMainForm *start()
    {
        openStore();
        form = std::make_unique<TMainForm>();
        form->ApplySystemSettings();
        form->show();
        return form.get();
    }

    // Ends the program the usual way: the window is destroyed, the store released.
    void stop()
    {
        form.reset();
        closeStore();
    }

    QByteArray fileBytes() const
    {
        QFile file(dataIni);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void writeFile(const QByteArray &bytes) const
    {
        QFile file(dataIni);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    static TDateTime sec(double s) { return s * 1000.0 / MSecsPerDay; }

    TManualClock clock{46013.5};
    QTemporaryDir dir;
    QString dataIni;
    QStringList errors;
    QStringList opened;
    std::unique_ptr<TMainForm> form;
};
