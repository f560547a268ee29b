#pragma once

#include "ui/main/LapListView.h"

#include <QList>
#include <QObject>

#include <functional>

class AppIni;
class LanguageCatalog;
class QAction;
class StopwatchDeck;

// The lap list's options of one window, for the lists of all its stopwatches: the header line
// ("LapListHeader"), the difference to the lap before ("LapDifference") and the marks on the
// fastest and the slowest lap ("LapMarks"), all shown unless stored otherwise. Each is a
// checkable item of the lap list's menu; a click applies it to every list of the deck and writes
// it at once. Nothing is read or written without a store.
class LapListOptions : public QObject
{
    Q_OBJECT

public:
    // reportWrite is told whether a write of an option reached the file.
    LapListOptions(StopwatchDeck *deck, AppIni *store, std::function<void(bool)> reportWrite, QObject *parent);

    // The items, in the menu's order: pmiLapListHeader, pmiLapDifference, pmiLapMarks.
    QList<QAction *> items() const { return m_items; }
    LapListColumns columns() const;
    void applyLanguage(const LanguageCatalog *languages);

private:
    void apply();

    StopwatchDeck *m_deck;
    AppIni *m_store;
    std::function<void(bool)> m_reportWrite;
    QList<QAction *> m_items;
};
