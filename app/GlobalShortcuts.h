#pragma once

#include "settings/GlobalKeys.h"
#include "ui/main/GlobalShortcutsDialog.h"

#include <QObject>
#include <QStringList>

#include <functional>

class X11KeyGrab;

// Puts the keys into effect: on X11 by a passive grab on the root window (X11KeyGrab). Each press
// hands the command's number (common/RemoteCommands.h) to the command callback. Keys another program
// holds, and keys that cannot be had here, are left out and named in the problems apply() returns.
class GlobalShortcuts : public QObject, public GlobalKeyBinder
{
    Q_OBJECT

public:
    using Command = std::function<void(int message)>;

    explicit GlobalShortcuts(Command command, QObject *parent = nullptr);
    ~GlobalShortcuts() override;

    // Releases the keys in effect and takes keys instead; one text per key that could not be had.
    QStringList apply(const GlobalKeys &keys) override;
    // Tries each key not in effect now with a grab given back at once.
    QStringList check(const GlobalKeys &keys) const override;
    // The keys asked for by the last apply().
    GlobalKeys keys() const { return m_keys; }

private:
    Command m_command;
    GlobalKeys m_keys;
    X11KeyGrab *m_grab = nullptr;
};
