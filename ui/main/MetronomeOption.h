#pragma once

#include <QObject>

#include <functional>

class AppIni;
class Metronome;
class QAction;
class StopwatchDeck;

// Options > Turn on metronome: the tick at each new second of the selected stopwatch while the
// item is checked, and the option "MetronomeOn" in the store.
class MetronomeOption : public QObject
{
    Q_OBJECT

public:
    // reportWrite is told whether a write of the option reached the file.
    MetronomeOption(QAction *item, StopwatchDeck *deck, AppIni *store, std::function<void(bool)> reportWrite,
                    QObject *parent);

    // The item was clicked (its check mark has already flipped).
    void toggled();
    // Takes the stored option (when the window first shows).
    void restore();

private:
    QAction *m_item;
    StopwatchDeck *m_deck;
    AppIni *m_store;
    std::function<void(bool)> m_reportWrite;
    Metronome *m_metronome;
};
