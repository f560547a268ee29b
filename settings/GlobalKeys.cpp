/*
 * Loads and stores three shortcuts as combined-key integers: readKey turns a stored value that is
 * no usable key into an unset one, and writing gives an unset key as 0.
 */
#include "settings/GlobalKeys.h"

#include "settings/AppIniClass.h"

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
    // Key_Shift to Key_ScrollLock are the modifier and lock keys, so Ctrl alone is turned down
    // while Ctrl+F5 passes.
    if (value == 0 || bare == 0 || bare == Qt::Key_unknown || (bare >= Qt::Key_Shift && bare <= Qt::Key_ScrollLock))
        return QKeyCombination();
    return key;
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
    AppIni::Batch batch(*store);
    // An unset key holds Qt::Key_unknown, whose combined value is not 0, so it is mapped here.
    const auto value = [](QKeyCombination key) { return GlobalKeys::isSet(key) ? key.toCombined() : 0; };
    store->writeInteger(kStartStopKey, value(keys.startStop));
    store->writeInteger(kLapKey, value(keys.lap));
    store->writeInteger(kResetKey, value(keys.reset));
    return batch.commit();
}
