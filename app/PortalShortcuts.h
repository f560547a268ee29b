#pragma once

#include "settings/GlobalKeys.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Global shortcuts through the XDG desktop portal (org.freedesktop.portal.GlobalShortcuts on the
// session bus), the way on Wayland and on the desktops that offer it: a session of the portal's
// (CreateSession), the keys handed over as the shortcuts' preferred triggers (BindShortcuts; the
// desktop asks the user and owns the binding), and each Activated signal of the session hands
// the command's number (common/RemoteCommands.h) to the command callback. Every call is answered
// by the portal's Response signal on a request object; nothing here waits for the desktop.
// (PortalShortcutsXdg.cpp; PortalShortcutsWindows.cpp, where there is no session bus, offers none.)
class PortalSession;

class OrvantaLang;

class PortalShortcuts : public QObject
{
    Q_OBJECT

public:
    using Command = std::function<void(int message)>;

    static constexpr const char *kService = "org.freedesktop.portal.Desktop";
    static constexpr const char *kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char *kInterface = "org.freedesktop.portal.GlobalShortcuts";

    explicit PortalShortcuts(Command command, QObject *parent = nullptr);
    // The language of the problems told (nullptr: English).
    void setLanguages(const OrvantaLang *languages) { m_languages = languages; }
    const OrvantaLang *languages() const { return m_languages; }
    // Closes the portal's session: the desktop drops the shortcuts.
    ~PortalShortcuts() override;

    // Whether the session bus has a portal that offers the interface (asks it, at most a few
    // seconds when the portal must be started first).
    static bool isOffered();

    // Hands keys to the portal in a new session (the one before is closed); no keys: none.
    void bind(const GlobalKeys &keys);
    // The ids the desktop bound in the last answer ("start-stop", "lap", "reset").
    QStringList boundIds() const { return m_boundIds; }

    // The trigger text of the shortcuts format the portal reads: "CTRL+ALT+l", "F9".
    static QString triggerText(QKeyCombination key);

signals:
    // The desktop refused or could not bind the keys (texts for the user).
    void problemsFound(const QStringList &problems);
    // The desktop's answer to a bind: the ids it bound.
    void bound(const QStringList &ids);

private:
    friend class PortalSession;
    PortalSession *m_portal = nullptr; // the calls and signals of the portal
    Command m_command;
    const OrvantaLang *m_languages = nullptr;
    QStringList m_boundIds;
};
