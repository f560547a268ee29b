#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

class QLabel;
class QTimer;
class QWidget;

// Where a hint of the given size goes for the pointer at `pointer`: just below it (where the
// platform puts its hints) when the work area has room there, else just above it; and moved
// sideways as far as needed to lie inside the work area. A hint larger than the work area keeps
// to its top and left edges.
QPoint hintPosition(const QSize &hint, const QPoint &pointer, const QRect &workArea);

// The program's own hint window: a tooltip that is moved to a given point and stays there,
// with no time limit, until it is hidden. Its text is shown as it is ("&" too).
class TrackingTooltip
{
public:
    TrackingTooltip();
    ~TrackingTooltip();
    TrackingTooltip(const TrackingTooltip &) = delete;
    TrackingTooltip &operator=(const TrackingTooltip &) = delete;

    // Shows the text for the pointer at pointerPos, inside the work area of the screen there.
    void show(const QString &text, const QPoint &pointerPos);
    void hide();
    bool isVisible() const;
    QString text() const { return m_text; }
    // The window, created at the first show; null before.
    QLabel *window() const { return m_window; }

private:
    QLabel *m_window = nullptr;
    QString m_text;
};

// Shows the hints of the program's controls in the tracking tooltip instead of the platform's
// hint window, for every widget of the application: a hint is due after the hint pause on the
// control under the pointer; moving to another control hides a visible hint and shows the next
// one at once; the platform's own tooltips never show.
class HintTracker : public QObject
{
    Q_OBJECT

public:
    explicit HintTracker(QObject *parent = nullptr);
    ~HintTracker() override;

    static constexpr int HintPause = 500;
    static constexpr int ShortHintPause = 0;

    // The pause before the next hint shows: the hint pause, or the short one right after a
    // visible hint was hidden by a move to another control.
    int hintPause() const { return m_pause; }
    const TrackingTooltip &tooltip() const { return m_tooltip; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hintChanged(QWidget *control);
    void showHint();

    TrackingTooltip m_tooltip;
    QTimer *m_timer = nullptr;
    QPointer<QWidget> m_control;
    QString m_hint;
    int m_pause = HintPause;
    bool m_leaving = false;
};
