#pragma once

#include <QKeyCombination>

class AppIni;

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
