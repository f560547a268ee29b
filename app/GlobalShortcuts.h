#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QStringList>

#include <functional>

class AppIni;
class X11KeyGrab;

// The keys that run Start/Stop, Lap and Reset while another program has the focus. None is set
// by default. Stored in Data.ini as "GlobalKeyStartStop", "GlobalKeyLap" and "GlobalKeyReset",
// each the key with its modifiers as one integer (Qt's combined key value; 0 or missing: none),
// which older versions ignore.
struct GlobalKeys
{
    // Unset keys are QKeyCombination() (Qt::Key_unknown); 0 counts as unset too.
    static bool isSet(QKeyCombination key) { return key.toCombined() != 0 && key.key() != Qt::Key_unknown; }

    QKeyCombination startStop;
    QKeyCombination lap;
    QKeyCombination reset;

    bool isEmpty() const;
    friend bool operator==(const GlobalKeys &, const GlobalKeys &) = default;
};

GlobalKeys readGlobalKeys(const AppIni &store);
bool writeGlobalKeys(AppIni *store, const GlobalKeys &keys);

// Puts the keys into effect: on X11 by a passive grab on the root window (X11KeyGrab). Each press
// hands the command's number (app/RemoteCommands.h) to the command callback. Keys another program
// holds, and keys that cannot be had here, are left out and named in the problems apply() returns.
class GlobalShortcuts : public QObject
{
    Q_OBJECT

public:
    using Command = std::function<void(int message)>;

    explicit GlobalShortcuts(Command command, QObject *parent = nullptr);
    ~GlobalShortcuts() override;

    // Releases the keys in effect and takes keys instead; one text per key that could not be had.
    QStringList apply(const GlobalKeys &keys);

private:
    Command m_command;
    X11KeyGrab *m_grab = nullptr;
};
