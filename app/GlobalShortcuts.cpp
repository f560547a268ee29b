#include "app/GlobalShortcuts.h"

#include "common/RemoteCommands.h"
#include "app/X11KeyGrab.h"
#include "i18n/OrvantaLanguages.h"

#include <QKeySequence>

using namespace Qt::StringLiterals;

GlobalShortcuts::GlobalShortcuts(Command command, QObject *parent)
    : QObject(parent)
    , m_command(std::move(command))
{
}

GlobalShortcuts::~GlobalShortcuts() = default;

QStringList GlobalShortcuts::apply(const GlobalKeys &keys, const OrvantaLang *languages)
{
    delete m_grab;
    m_grab = nullptr;
    QStringList problems;
    if (keys.isEmpty())
        return problems;
    if (!X11KeyGrab::isAvailable()) {
        problems << catalogText(languages, 324, u"Global shortcuts are not available on this desktop"_s);
        return problems;
    }
    m_grab = new X11KeyGrab(this);
    connect(m_grab, &X11KeyGrab::activated, this, [this](int message) {
        if (m_command)
            m_command(message);
    });
    const struct
    {
        QKeyCombination key;
        int message;
    } wanted[] = {{keys.startStop, kRemoteStartStop}, {keys.lap, kRemoteLap}, {keys.reset, kRemoteReset}};
    for (const auto &entry : wanted) {
        if (!GlobalKeys::isSet(entry.key))
            continue;
        const QString name = QKeySequence(entry.key).toString(QKeySequence::NativeText);
        switch (m_grab->grab(entry.message, QKeySequence(entry.key))) {
        case X11KeyGrab::Outcome::Grabbed:
            break;
        case X11KeyGrab::Outcome::HeldByAnother:
            problems << OrvantaLang::formatText(catalogText(languages, 325, u"The key %1 is held by another program"_s), {name});
            break;
        case X11KeyGrab::Outcome::Unsupported:
            problems << OrvantaLang::formatText(catalogText(languages, 326, u"The key %1 cannot be a global shortcut here"_s), {name});
            break;
        }
    }
    return problems;
}
