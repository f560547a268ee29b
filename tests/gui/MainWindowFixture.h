#pragma once

// A main window on a settings file of its own, with a clock the test moves by hand.

#include "common/OrvantaLibGui.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/AppIniClass.h"
#include "settings/StartupState.h"
#include "common/DateTime.h"
#include "stopwatch/TimeText.h"
#include "ui/main/Main.h"
#include "tests/ManualClock.h"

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

class MainWindowFixture
{
public:
    MainWindowFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        setTimeSeparator(u':');
        orvantaLanguagesStartup();
        Clock::setInstance(&clock);
        setErrorReportHandler([this](const QString &message) { errors << message; });
        setOpenDocumentHandler([this](const QString &target) { opened << target; });
        closeRequested = false;
        dataIni = dir.filePath(QStringLiteral("Data.ini"));
        documentsFolderPath = dir.path() + u'/';
    }

    ~MainWindowFixture()
    {
        form.reset();
        closeStore();
        Clock::setInstance(nullptr);
        setErrorReportHandler({});
        setOpenDocumentHandler({});
    }

    void openStore()
    {
        if (!appIni)
            appIni = new AppIni;
        appIni->setDecimalSeparator(u'.');
        appIni->setIniFileName(dataIni);
    }

    void closeStore()
    {
        delete appIni;
        appIni = nullptr;
    }

    // Builds and shows the window as start-up does.
    MainWindow *start()
    {
        openStore();
        form = std::make_unique<MainWindow>();
        form->applySystemSettings();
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

    static DateTime sec(double s) { return s * 1000.0 / MSecsPerDay; }

    ManualClock clock{46013.5};
    QTemporaryDir dir;
    QString dataIni;
    QStringList errors;
    QStringList opened;
    std::unique_ptr<MainWindow> form;
};
