#pragma once

// A main window on a settings file of its own, with a clock the test moves by hand.

#include "common/OrvantaLibGui.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/AppIniClass.h"
#include "settings/StartupState.h"
#include "common/DateTime.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/TimerThread.h"
#include "stopwatch/TimeText.h"
#include "ui/floating/Floating.h"
#include "ui/main/Dialogs.h"
#include "ui/main/Main.h"
#include "tests/ManualClock.h"
#include "ui/main/Metronome.h"
#include "ui/widgets/OrvantaTheme.h"
#include "ui/main/StopwatchView.h"
#include "ui/widgets/TimeLabel.h"

#include <QApplication>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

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

// The window's dialogs answered by the test: the file dialogs give what save and open return
// for (initial folder, filter), the questions what confirmAnswer and textAnswer return; unset,
// the real dialogs show. Errors are reported as usual.
class FakeDialogs : public Dialogs
{
public:
    QString saveFileName(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filter) override
    {
        return save ? save(folder, filter) : Dialogs::saveFileName(parent, caption, folder, filter);
    }
    QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filter) override
    {
        return open ? open(folder, filter) : Dialogs::openFileName(parent, caption, folder, filter);
    }

    bool confirm(QWidget *parent, const QString &title, const QString &question) override
    {
        questions << question;
        return confirmAnswer ? confirmAnswer(question) : Dialogs::confirm(parent, title, question);
    }
    std::optional<QString> askText(QWidget *parent, const QString &title, const QString &label,
                                   const QString &text) override
    {
        return textAnswer ? textAnswer(text) : Dialogs::askText(parent, title, label, text);
    }

    std::function<QString(const QString &, const QString &)> save;
    std::function<QString(const QString &, const QString &)> open;
    // The answer to a question (Yes: true), and the text typed for a given one; unset, the real
    // dialogs show. Every question asked is kept.
    std::function<bool(const QString &)> confirmAnswer;
    std::function<std::optional<QString>(const QString &)> textAnswer;
    QStringList questions;
};

// What the window's parts show, by their names.
inline QString timeTextOf(const QObject *window) { return part<TimeLabel>(window, "lblTime")->text(); }
inline QString lapTimeTextOf(const QObject *window) { return part<TimeLabel>(window, "lblTimeLap")->text(); }
inline Metronome *metronomeOf(const QObject *window) { return part<Metronome>(window, "metronome"); }

// The floating window beside the main window (a window of its own, not one of its children),
// built now when it was not yet.
inline FloatingWindow *floatingOf(const QObject *window)
{
    if (auto *main = qobject_cast<MainWindow *>(const_cast<QObject *>(window)))
        return main->floatingWindow();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *floating = qobject_cast<FloatingWindow *>(w))
            return floating;
    }
    return nullptr;
}

class MainWindowFixture
{
public:
    MainWindowFixture()
    {
        current = &dialogs;
        QStandardPaths::setTestModeEnabled(true);
        setTimeSeparator(u':');
        Clock::setInstance(&clock);
        setErrorReportHandler([this](const QString &message) { errors << message; });
        setOpenDocumentHandler([this](const QString &target) { opened << target; });
        dataIni = dir.filePath(QStringLiteral("Data.ini"));
        startup.documentsFolder = dir.path() + u'/';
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
        if (!store)
            store = std::make_unique<AppIni>();
        store->setDecimalSeparator(u'.');
        store->setIniFileName(dataIni);
    }

    void closeStore() { store.reset(); }

    // Builds and shows the window as start-up does.
    MainWindow *start()
    {
        openStore();
        form = std::make_unique<MainWindow>(startup, AppContext{store.get(), &languages, &theme}, &dialogs);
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

    // What Data.ini holds once the store's writer has written everything asked of it.
    QByteArray fileBytes() const
    {
        if (store)
            store->waitForWrites();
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

    // The dialogs of the window the test runs (one fixture at a time).
    static FakeDialogs &dialogsOf(const MainWindow *) { return *current; }

    FakeDialogs dialogs;
    StartupState startup; // what the window is started for, its documents folder
    inline static FakeDialogs *current = nullptr;
    ManualClock clock{46013.5};
    QTemporaryDir dir;
    QString dataIni;
    QStringList errors;
    QStringList opened;
    // What the program makes at start-up, made here for each test: the store (while the window
    // runs), the language catalog (the program's "Langs/" and the system language until a test
    // starts it over) and the row palette.
    std::unique_ptr<AppIni> store;
    LanguageCatalog languages;
    OrvantaTheme theme;
    std::unique_ptr<MainWindow> form;
};
