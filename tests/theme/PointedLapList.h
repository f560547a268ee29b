#pragma once

// A lap list whose pointer the test places, for tests that look at a hot row.

#include "ui/main/LapListView.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace themetest {

class ProbeLapListView : public LapListView
{
public:
    QPoint cursor{-10000, -10000}; // global

    void moveTo(const QPoint &pos)
    {
        cursor = viewport()->mapToGlobal(pos);
        QMouseEvent event(QEvent::MouseMove, QPointF(pos), QPointF(cursor), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &event);
    }

protected:
    QPoint globalCursorPos() const override { return cursor; }
};

} // namespace themetest
