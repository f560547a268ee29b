/*
 * Shows one stopwatch session as a row 32 pixels high: name, total time and two buttons. The
 * session's signals bring new times and formats, and the shared StopwatchActions decide which
 * command each button runs. The row does not select or rename anything itself: clicks only emit
 * selectRequested and renameRequested, and the owner answers by calling setSelected() and
 * setName(). The session and the actions are held as plain pointers and must outlive the row's use
 * of them.
 */
#include "ui/main/CompactStopwatchView.h"

#include "stopwatch/StopwatchSession.h"
#include "stopwatch/TimeText.h"
#include "ui/widgets/ActionButton.h"
#include "ui/widgets/DisplayFrame.h"
#include "ui/widgets/StopwatchActions.h"
#include "ui/widgets/TimeLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

namespace {

QFont rowFont(int points, bool bold)
{
    QFont font(u"Tahoma"_s, points);
    // The families are tried in order, so a system without Tahoma falls back to one of the other
    // two.
    font.setFamilies({u"Tahoma"_s, u"DejaVu Sans"_s, u"Liberation Sans"_s});
    font.setBold(bold);
    return font;
}

} // namespace

CompactStopwatchView::CompactStopwatchView(StopwatchSession *session, StopwatchActions *actions, QWidget *parent)
    : QFrame(parent)
    , m_session(session)
    , m_actions(actions)
{
    setObjectName(u"pnlStopwatch"_s);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    setFixedHeight(32);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 6, 2);
    layout->setSpacing(6);
    m_name = new QLabel(this);
    m_name->setObjectName(u"lblStopwatchName"_s);
    m_name->setFont(rowFont(9, false));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setMinimumWidth(40);
    // A QLabel has no click signals, so its mouse events are watched in eventFilter().
    m_name->installEventFilter(this);
    m_time = new TimeLabel(this);
    m_time->setObjectName(u"lblStopwatchTime"_s);
    m_time->setFont(rowFont(12, true));
    m_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Comes after setFont(), because the width is measured with the label's own font.
    fitTimeWidth();
    m_time->setText(session->shownTotalText());
    m_start = new ActionButton(this);
    m_start->setObjectName(u"btnStopwatchStart"_s);
    m_second = new ActionButton(this);
    m_second->setObjectName(u"btnStopwatchReset"_s);
    for (ActionButton *button : {m_start, m_second}) {
        button->setFont(rowFont(9, true));
        // Tab reaches the buttons, but a mouse click on one leaves the keyboard focus where it
        // was.
        button->setFocusPolicy(Qt::TabFocus);
        button->setFixedWidth(72);
    }
    // Only the name stretches, so the time and the buttons line up at the right from row to row.
    layout->addWidget(m_name, 1);
    layout->addWidget(m_time);
    layout->addWidget(m_start);
    layout->addWidget(m_second);

    // m_displayFrame is read at each change, not at connection, so a frame set or removed later
    // takes effect with the next text.
    connect(session, &StopwatchSession::displayChanged, this, [this](const QString &total, const QString &, bool fromRefreshLoop) {
        // Painted as the full view paints its digits: from the refresh loop with the round's
        // other changes, in the window's one flush of the round.
        if (m_displayFrame && fromRefreshLoop)
            m_displayFrame->change(m_time, total);
        else
            TimeLabel::showTexts({{m_time, total}}, fromRefreshLoop);
    });
    connect(session, &StopwatchSession::timeFormatChanged, this, &CompactStopwatchView::fitTimeWidth);
    connect(m_time, &TimeLabel::clicked, this, &CompactStopwatchView::selectRequested);
    connect(actions, &StopwatchActions::bindingsChanged, this, &CompactStopwatchView::rebindButtons);
    // The signals report only later changes, so the first actions and colours are set by hand.
    rebindButtons();
    applyColors();
}

void CompactStopwatchView::fitTimeWidth()
{
    // Room for the widest text of the format.
    const QString pattern = formatTimeTextMSecs(0, m_session->timeFormat(), u':');
    // The minimum width comes from the zero time in the session's format plus 8 pixels, so the row
    // does not shift as digits change. It runs again when the format changes.
    m_time->setMinimumWidth(QFontMetrics(m_time->font()).horizontalAdvance(pattern) + 8);
}

void CompactStopwatchView::setName(const QString &name)
{
    m_name->setText(name);
    m_name->setToolTip(name);
}

QString CompactStopwatchView::name() const
{
    return m_name->text();
}

void CompactStopwatchView::setSelected(bool selected)
{
    // Without a change there is no need to set the font and palette again, which would repaint the
    // row.
    if (selected == m_selected)
        return;
    m_selected = selected;
    QFont font = m_name->font();
    font.setBold(selected);
    m_name->setFont(font);
    applyColors();
}

// Runs whenever the stopwatch starts or stops: the same two buttons are given other actions, so
// the row never decides itself what a click means.
void CompactStopwatchView::rebindButtons()
{
    m_start->setAction(m_actions->startOrStop());
    m_second->setAction(m_actions->lapOrReset());
}

void CompactStopwatchView::applyColors()
{
    // The selected row takes a light tint of the selection colour, the others the window's own.
    QPalette p = palette();
    // The colours come from the parent and not from the row, whose own window colour may already
    // be tinted: mixing from that would deepen the tint at each call.
    const QPalette own = parentWidget() ? parentWidget()->palette() : QPalette();
    QColor back = own.color(QPalette::Window);
    if (m_selected) {
        const QColor h = own.color(QPalette::Highlight);
        // Three parts window colour to one part highlight: a channel of 240 with a highlight of 40
        // becomes 180 + 10 = 190.
        back = QColor::fromRgbF(back.redF() * 0.75f + h.redF() * 0.25f, back.greenF() * 0.75f + h.greenF() * 0.25f,
                                back.blueF() * 0.75f + h.blueF() * 0.25f);
    }
    p.setColor(QPalette::Window, back);
    setPalette(p);
}

bool CompactStopwatchView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_name) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            // Selection is asked for first, so that the owner renames the row that was clicked.
            // Returning true keeps the double-click from the label and the row.
            emit selectRequested();
            emit renameRequested();
            return true;
        }
        // The type is tested before the cast, as only then is the event known to be a QMouseEvent.
        // The press is announced but not consumed.
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            emit selectRequested();
    }
    return QFrame::eventFilter(watched, event);
}

void CompactStopwatchView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit selectRequested();
    QFrame::mousePressEvent(event);
}

// A new parent can bring another palette, so the tint is mixed afresh. PaletteChange is not
// answered here, because applyColors() sets the palette and would be entered again from within
// itself.
void CompactStopwatchView::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        applyColors();
}
