#include "app/GlobalShortcuts.h"

#include "app/RemoteCommands.h"
#include "app/X11KeyGrab.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/AppIniClass.h"

#include <QKeySequence>

using namespace Qt::StringLiterals;

namespace {

const QString kStartStopKey = u"GlobalKeyStartStop"_s;
const QString kLapKey = u"GlobalKeyLap"_s;
const QString kResetKey = u"GlobalKeyReset"_s;

QKeyCombination readKey(const AppIni &store, const QString &name)
{
    const int value = store.readInteger(name, 0);
    const QKeyCombination key = QKeyCombination::fromCombined(value);
    // A stored value that is no key (modifiers only) is no shortcut.
    const int bare = int(key.key());
    if (value == 0 || bare == 0 || bare == Qt::Key_unknown || (bare >= Qt::Key_Shift && bare <= Qt::Key_ScrollLock))
        return QKeyCombination();
    return key;
}

QString text(int number, const QString &english)
{
    return Lang ? Lang->text(number, english) : english;
}

} // namespace

bool GlobalKeys::isEmpty() const
{
    return !isSet(startStop) && !isSet(lap) && !isSet(reset);
}

GlobalKeys readGlobalKeys(const AppIni &store)
{
    return GlobalKeys{readKey(store, kStartStopKey), readKey(store, kLapKey), readKey(store, kResetKey)};
}

bool writeGlobalKeys(AppIni *store, const GlobalKeys &keys)
{
    store->beginBatch();
    const auto value = [](QKeyCombination key) { return GlobalKeys::isSet(key) ? key.toCombined() : 0; };
    store->writeInteger(kStartStopKey, value(keys.startStop));
    store->writeInteger(kLapKey, value(keys.lap));
    store->writeInteger(kResetKey, value(keys.reset));
    return store->commitBatch();
}

GlobalShortcuts::GlobalShortcuts(Command command, QObject *parent)
    : QObject(parent)
    , m_command(std::move(command))
{
}

GlobalShortcuts::~GlobalShortcuts() = default;

QStringList GlobalShortcuts::apply(const GlobalKeys &keys)
{
    delete m_grab;
    m_grab = nullptr;
    QStringList problems;
    if (keys.isEmpty())
        return problems;
    if (!X11KeyGrab::isAvailable()) {
        problems << text(324, u"Global shortcuts are not available on this desktop"_s);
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
            problems << OrvantaLang::formatText(text(325, u"The key %1 is held by another program"_s), {name});
            break;
        case X11KeyGrab::Outcome::Unsupported:
            problems << OrvantaLang::formatText(text(326, u"The key %1 cannot be a global shortcut here"_s), {name});
            break;
        }
    }
    return problems;
}
