#pragma once

#include "settings/GlobalKeys.h"
#include "ui/main/GlobalShortcutsDialog.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class OrvantaLang;
class PortalShortcuts;
class X11KeyGrab;

// Puts the keys into effect: through the XDG desktop portal where the session bus offers its
// GlobalShortcuts interface (PortalShortcuts: Wayland, and the desktops that have it on X11 too),
// else on X11 by a passive grab on the root window (X11KeyGrab). Each press hands the command's
// number (common/RemoteCommands.h) to the command callback. Keys another program holds, and keys
// that cannot be had here, are left out and named in the problems apply() returns; what the
// portal's desktop refuses later comes as problemsFound.
class GlobalShortcuts : public QObject, public GlobalKeyBinder
{
    Q_OBJECT

public:
    using Command = std::function<void(int message)>;
    enum class Backend { None, Portal, X11 };

    explicit GlobalShortcuts(Command command, QObject *parent = nullptr);
    ~GlobalShortcuts() override;

    // The language of the texts of problems (nullptr: English).
    void setLanguages(const OrvantaLang *languages) { m_languages = languages; }
    // Releases the keys in effect and takes keys instead; one text per key that could not be had.
    QStringList apply(const GlobalKeys &keys) override;
    // Tries each key not in effect now with a grab given back at once.
    QStringList check(const GlobalKeys &keys) const override;
    // The keys asked for by the last apply().
    GlobalKeys keys() const { return m_keys; }
    // The way the keys go, chosen at the first apply() with keys (None before, and where none works).
    Backend backend() const { return m_backend; }

signals:
    void problemsFound(const QStringList &problems);

private:
    Command m_command;
    const OrvantaLang *m_languages = nullptr;
    GlobalKeys m_keys;
    // The portal where the session bus offers it, else the X11 grab where there is X11.
    static Backend availableBackend();
    void chooseBackend();

    X11KeyGrab *m_grab = nullptr;
    PortalShortcuts *m_portal = nullptr;
    Backend m_backend = Backend::None;
    bool m_chosen = false;
    mutable std::optional<Backend> m_available; // what check() found, kept for the next checks
};
