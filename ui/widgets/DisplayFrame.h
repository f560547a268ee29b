#pragma once

#include <QPointer>
#include <QRect>
#include <QString>

#include <vector>

class TimeLabel;

// What the time labels changed during one refresh round, painted together when the round ends:
// each window in one pass with one flush, however many stopwatches changed in it (the selected
// one's labels, the rows of the others, the floating window). The refresh calls paint() after
// its updates; every label handed to change() must be of a stopwatch that refresh serves.
class DisplayFrame
{
public:
    // Changes the label's text; what changed is painted by the next paint().
    void change(TimeLabel *label, const QString &text);
    // Paints every change kept since the last paint, at once, and forgets them.
    void paint();
    bool isEmpty() const { return m_changes.empty(); }

private:
    std::vector<std::pair<QPointer<TimeLabel>, QRect>> m_changes;
};
