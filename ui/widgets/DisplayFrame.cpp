/*
 * Gathers the areas changed by new label texts, one united rectangle per label, until a single
 * paint call takes them all and the list is emptied.
 */
#include "ui/widgets/DisplayFrame.h"

#include "ui/widgets/TimeLabel.h"

#include <QVarLengthArray>

void DisplayFrame::change(TimeLabel *label, const QString &text)
{
    const QRect changed = label->changeText(text);
    if (changed.isEmpty())
        return;
    for (auto &[kept, area] : m_changes) {
        if (kept == label) {
            area |= changed;
            return;
        }
    }
    m_changes.emplace_back(label, changed);
}

void DisplayFrame::paint()
{
    if (m_changes.empty())
        return;
    QVarLengthArray<std::pair<TimeLabel *, QRect>, 8> areas;
    for (const auto &[label, area] : m_changes) {
        // A label destroyed since its change reads as null here and is dropped.
        if (label)
            areas.append({label.data(), area});
    }
    m_changes.clear();
    TimeLabel::paintAtOnce(std::span<const std::pair<TimeLabel *, QRect>>(areas.data(), std::size_t(areas.size())));
}
