/*
 * Makes the wanted keys work as global shortcuts through the desktop portal or, failing that, an
 * X11 grab, and passes each press to one callback as a command number. apply() replaces the keys
 * in effect, while check() only tries keys out. Both use one choice of backend: whichever runs
 * first looks for it, and the result is kept for the life of the object. Problems with a grab are
 * returned at once; those of the portal come later by signal.
 */
#include "app/GlobalShortcuts.h"

#include "common/RemoteCommands.h"
#include "app/X11KeyGrab.h"
#include "app/PortalShortcuts.h"
#include "i18n/OrvantaLanguages.h"

#include <QKeySequence>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The command number goes along with the key into the grab, so a press needs no lookup.
struct WantedKey
{
    QKeyCombination key;
    int message;
};

// Leaves out keys that are not set, so neither apply() nor check() reports a problem for them.
QList<WantedKey> wantedKeys(const GlobalKeys &keys)
{
    QList<WantedKey> wanted;
    for (const WantedKey &entry : {WantedKey{keys.startStop, kRemoteStartStop}, WantedKey{keys.lap, kRemoteLap},
                                   WantedKey{keys.reset, kRemoteReset}}) {
        if (GlobalKeys::isSet(entry.key))
            wanted.append(entry);
    }
    return wanted;
}

QString keyName(QKeyCombination key)
{
    return QKeySequence(key).toString(QKeySequence::NativeText);
}

// The text for a key that could not be grabbed; empty when it was.
QString grabProblem(X11KeyGrab::Outcome outcome, QKeyCombination key, const OrvantaLang *languages)
{
    // There is no default case, so a compiler can warn when an outcome is added without a text.
    switch (outcome) {
    case X11KeyGrab::Outcome::Grabbed:
        break;
    case X11KeyGrab::Outcome::HeldByAnother:
        return OrvantaLang::formatText(catalogText(languages, 325, u"The key %1 is held by another program"_s), {keyName(key)});
    case X11KeyGrab::Outcome::Unsupported:
        return OrvantaLang::formatText(catalogText(languages, 326, u"The key %1 cannot be a global shortcut here"_s), {keyName(key)});
    }
    return QString();
}

} // namespace

GlobalShortcuts::GlobalShortcuts(Command command, QObject *parent)
    : QObject(parent)
    , m_command(std::move(command))
{
}

GlobalShortcuts::~GlobalShortcuts() = default;

QStringList GlobalShortcuts::apply(const GlobalKeys &keys)
{
    // The old grab has to go before the new one is made: released later, it would take away the
    // keys that both have.
    delete m_grab;
    m_grab = nullptr;
    // Stored before anything can fail: keys() tells what was asked for, even when no backend
    // works.
    m_keys = keys;
    QStringList problems;
    if (keys.isEmpty()) {
        if (m_portal)
            m_portal->bind(keys); // closes the session with the keys before
        return problems;
    }
    // Asked for only once there are keys to bind, so a program without global shortcuts never
    // creates the portal object.
    chooseBackend();
    if (m_backend == Backend::Portal) {
        m_portal->bind(keys);
        return problems;
    }
    if (m_backend != Backend::X11) {
        problems << catalogText(m_languages, 324, u"Global shortcuts are not available on this desktop"_s);
        return problems;
    }
    // A new grab object for each apply() starts with no keys, so nothing of the earlier set can
    // remain.
    m_grab = new X11KeyGrab(this);
    connect(m_grab, &X11KeyGrab::activated, this, [this](int message) {
        if (m_command)
            m_command(message);
    });
    // A key that fails does not stop the others: with three keys and one held elsewhere, two take
    // effect and one text is returned.
    for (const WantedKey &entry : wantedKeys(keys)) {
        const QString problem = grabProblem(m_grab->grab(entry.message, QKeySequence(entry.key)), entry.key, m_languages);
        if (!problem.isEmpty())
            problems << problem;
    }
    return problems;
}

QStringList GlobalShortcuts::check(const GlobalKeys &keys) const
{
    QStringList problems;
    if (keys.isEmpty())
        return problems;
    // Asked once: the dialog checks at every change of a key.
    if (!m_available)
        m_available = m_chosen ? m_backend : availableBackend();
    const Backend backend = *m_available;
    if (backend == Backend::Portal)
        return problems; // the desktop asks the user and owns the binding
    if (backend != Backend::X11) {
        problems << catalogText(m_languages, 324, u"Global shortcuts are not available on this desktop"_s);
        return problems;
    }
    const QList<WantedKey> held = m_grab ? wantedKeys(m_keys) : QList<WantedKey>();
    X11KeyGrab trial; // given back when it goes
    for (const WantedKey &entry : wantedKeys(keys)) {
        // A key this program holds already is no problem; grabbing it again on the same
        // connection and giving it back would take it from the grab in effect.
        const bool ours = std::any_of(held.begin(), held.end(), [&entry](const WantedKey &h) { return h.key == entry.key; });
        if (ours)
            continue;
        const QString problem = grabProblem(trial.grab(entry.message, QKeySequence(entry.key)), entry.key, m_languages);
        if (!problem.isEmpty())
            problems << problem;
    }
    return problems;
}

GlobalShortcuts::Backend GlobalShortcuts::availableBackend()
{
    // The portal is asked first, so it is used on X11 too when the session offers it.
    if (PortalShortcuts::isOffered())
        return Backend::Portal;
    return X11KeyGrab::isAvailable() ? Backend::X11 : Backend::None;
}

void GlobalShortcuts::chooseBackend()
{
    if (m_chosen)
        return;
    // Set even when no backend is found, so the search is not repeated at the next apply().
    m_chosen = true;
    m_backend = m_available ? *m_available : availableBackend();
    if (m_backend == Backend::Portal) {
        // The portal object is made once and kept; later calls of apply() only bind other keys on
        // it, or none.
        m_portal = new PortalShortcuts([this](int message) {
            if (m_command)
                m_command(message);
        }, this);
        m_portal->setLanguages(m_languages);
        connect(m_portal, &PortalShortcuts::problemsFound, this, &GlobalShortcuts::problemsFound);
    }
}
