#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class QLabel;
class QTimer;
class QWidget;

// The program's own hint window: a tooltip that is moved to a given point and stays there,
// with no time limit, until it is hidden. Its text is shown as it is ("&" too).
class TrackingTooltip
{
public:
    TrackingTooltip();
    ~TrackingTooltip();
    TrackingTooltip(const TrackingTooltip &) = delete;
    TrackingTooltip &operator=(const TrackingTooltip &) = delete;

    void show(const QString &text, const QPoint &globalPos);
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
