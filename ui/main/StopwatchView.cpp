// One stopwatch on screen: its time panel with the fitted digits, its buttons and its lap list.

#include "ui/main/StopwatchView.h"

#include "common/FitSearch.h"
#include "common/OrvantaLibGui.h"
#include "i18n/OrvantaForms.h"
#include "stopwatch/LapModel.h"
#include "ui/main/LapNoteEditor.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/TimeText.h"
#include "ui/widgets/ActionButton.h"
#include "ui/widgets/DisplayFrame.h"
#include "ui/main/LapListHeader.h"
#include "ui/main/LapListView.h"
#include "ui/widgets/OrvantaTheme.h"
#include "ui/widgets/StopwatchActions.h"
#include "ui/widgets/StopwatchHistory.h"
#include "ui/widgets/TimeLabel.h"
#include "ui/main/TimePanel.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <vector>

namespace {

// The widest text of the format: the digits are fitted to it, so they keep their size as the time runs.
QString digitPattern(TimeFormat format)
{
    return formatTimeTextMSecs(0, format, u':');
}

QFont tahoma(int points, bool bold)
{
    QFont font(QStringLiteral("Tahoma"), points);
    // Where Tahoma is missing, a Latin face with a bold weight, whatever the user's language:
    // a Chinese or Japanese locale would otherwise get a face without bold for the digits.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    font.setBold(bold);
    return font;
}

// The font size in points at which the format's pattern fills, but does not exceed, the given
// size: grown from the current size by whole points while it stays strictly inside, then shrunk
// until it fits, within 4 to 1000 points. Each size tried loads a font, so the sizes are found by
// halving, starting from the size the current one scales to, with the same result.
int fittedPointSize(QFont font, const QSize &room, const QString &pattern)
{
    struct Measure
    {
        int points;
        int width;
        int height;
    };
    std::vector<Measure> measured;
    auto measure = [&font, &measured, &pattern](int points) {
        for (const Measure &m : measured) {
            if (m.points == points)
                return m;
        }
        font.setPointSize(points);
        const QFontMetrics metrics(font);
        measured.push_back({points, metrics.horizontalAdvance(pattern), metrics.height()});
        return measured.back();
    };
    auto inside = [&](int points) {
        const Measure m = measure(points);
        return m.width < room.width() && m.height < room.height();
    };
    auto fits = [&](int points) {
        const Measure m = measure(points);
        return m.width <= room.width() && m.height <= room.height();
    };
    const int current = qBound(4, font.pointSize(), 1000);
    const Measure now = measure(current);
    const double scale = qMin(now.width > 0 ? double(room.width()) / now.width : 1000.0,
                              now.height > 0 ? double(room.height()) / now.height : 1000.0);
    const int guess = int(qBound(4.0, current * scale, 1000.0));
    if (inside(current)) {
        // Grown while strictly inside: the first size that is not, or 1000; then the largest
        // size up to it that fits.
        const int lastInside = largestFitting(current, 1000, guess, inside);
        const int grown = qMin(lastInside + 1, 1000);
        return fits(grown) ? grown : lastInside;
    }
    return largestFitting(4, current, guess, fits);
}

// The Start/Stop caption is green or red, colours chosen for the light faces of buttons. On a dark
// face (a dark palette) the colour is moved towards the face's own text colour until it reads.
QColor startCaptionColor(bool running, const QPushButton *button)
{
    const QColor wanted = running ? QColor(0xFF, 0x00, 0x00) : QColor(0x00, 0x80, 0x00);
    const QPalette own = QApplication::palette(button);
    const QColor face = own.color(QPalette::Button);
    if (relativeLuminance(face) >= 0.5)
        return wanted;
    return readableTextColor(wanted, face, own.color(QPalette::ButtonText));
}

} // namespace

StopwatchView::StopwatchView(StopwatchSession *session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("stopwatchView"));
    m_actions = new StopwatchActions(session, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("spltMain"));
    m_splitter->setHandleWidth(5);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setOpaqueResize(true);
    layout->addWidget(m_splitter);
    createTimePanel();
    createLapsPane();
    m_splitter->addWidget(m_timePanel);
    m_splitter->addWidget(m_lapsPane);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setSizes({522 - 26 - 5 - 268, 268});
    connect(m_splitter, &QSplitter::splitterMoved, this, &StopwatchView::lapsPaneResized);

    connect(session, &StopwatchSession::displayChanged, this, &StopwatchView::showTimes);
    connect(session, &StopwatchSession::runningChanged, this, &StopwatchView::showRunning);
    // Another format has another width: the digits are fitted to it.
    connect(session, &StopwatchSession::timeFormatChanged, this, &StopwatchView::layoutTimePanel);
    connect(session, &StopwatchSession::stateChanged, this,
            [this] { m_actions->setLapSelected(m_lapList->itemIndex() >= 0); });
    connect(m_actions, &StopwatchActions::lapCommandRequested, this,
            [this](StopwatchCommand command) { runLapCommand(int(command)); });
    followLapList();
}

void StopwatchView::createTimePanel()
{
    m_timePanel = new TimePanel(m_splitter);
    m_timePanel->setObjectName(QStringLiteral("pnlTop"));
    m_lapTimeLabel = new TimeLabel(m_timePanel);
    m_lapTimeLabel->setObjectName(QStringLiteral("lblTimeLap"));
    m_lapTimeLabel->setFont(tahoma(12, true));
    m_lapTimeLabel->setForegroundRole(QPalette::PlaceholderText);
    m_lapTimeLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_timeLabel = new TimeLabel(m_timePanel);
    m_timeLabel->setObjectName(QStringLiteral("lblTime"));
    m_timeLabel->setFont(tahoma(36, true));
    m_timeLabel->setAlignment(Qt::AlignCenter);
    m_startButton = new QPushButton(QStringLiteral("Start"), m_timePanel);
    m_startButton->setObjectName(QStringLiteral("btnStart"));
    m_startButton->setFont(tahoma(12, true));
    m_startButton->setFocusPolicy(Qt::TabFocus);
    QPalette startPalette = m_startButton->palette();
    startPalette.setColor(QPalette::ButtonText, QColor(0x00, 0x80, 0x00));
    m_startButton->setPalette(startPalette);
    m_secondButton = new ActionButton(m_timePanel);
    m_secondButton->setObjectName(QStringLiteral("btnReset"));
    m_secondButton->setFont(tahoma(12, true));
    m_secondButton->setFocusPolicy(Qt::TabFocus);
    m_secondButton->setAction(m_actions->reset());
    connect(m_startButton, &QPushButton::clicked, m_session, &StopwatchSession::startOrStop);
    connect(m_timePanel, &TimePanel::resized, this, &StopwatchView::layoutTimePanel);
    connect(m_timePanel, &TimePanel::clicked, this, &StopwatchView::clicked);
    connect(m_timeLabel, &TimeLabel::clicked, this, &StopwatchView::clicked);
    connect(m_lapTimeLabel, &TimeLabel::clicked, this, &StopwatchView::clicked);
}

void StopwatchView::createLapsPane()
{
    m_lapsPane = new QWidget(m_splitter);
    m_lapsPane->setObjectName(QStringLiteral("pnlLaps"));
    auto *lapsLayout = new QVBoxLayout(m_lapsPane);
    lapsLayout->setContentsMargins(3, 0, 3, 3);
    m_lapListFrame = new QWidget(m_lapsPane);
    m_lapListFrame->setObjectName(QStringLiteral("shpAlarmView"));
    auto *frameLayout = new QVBoxLayout(m_lapListFrame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->setSpacing(0);
    m_lapList = new LapListView(m_lapListFrame);
    m_lapList->setObjectName(QStringLiteral("lbAlarmView"));
    // The column titles stand right above the rows, in the same frame.
    auto *header = new LapListHeader(m_lapList, m_lapListFrame);
    header->stackUnder(m_lapList); // read before the rows too
    frameLayout->addWidget(header);
    frameLayout->addWidget(m_lapList);
    lapsLayout->addWidget(m_lapListFrame);
    m_lapsPane->installEventFilter(this);

    connect(m_lapList, &LapListView::selectionChanged, this,
            [this] { m_actions->setLapSelected(m_lapList->itemIndex() >= 0); });
    connect(m_lapList, &LapListView::deleteRequested, m_actions->deleteLap(), &QAction::trigger);
    connect(m_lapList, &LapListView::editRequested, m_actions->edit(), &QAction::trigger);
    connect(m_lapList, &LapListView::contextMenuRequestedAt, this, &StopwatchView::lapMenuRequested);
}

// The lap list shows the session's laps through a model that follows the session itself; made
// before the connection below, so that the new lap's row is there when it is selected.
void StopwatchView::followLapList()
{
    m_lapList->setModel(new LapModel(m_session, m_lapList));
    m_noteEditor = new LapNoteEditor(m_lapList);
    connect(m_session, &StopwatchSession::lapAdded, m_lapList, [this] { m_lapList->setItemIndex(0); });
}

void StopwatchView::selectNewestLap()
{
    if (!m_session->laps().isEmpty())
        m_lapList->setItemIndex(0);
    m_actions->setLapSelected(m_lapList->itemIndex() >= 0);
}

void StopwatchView::runLapCommand(int command)
{
    if (StopwatchCommand(command) == StopwatchCommand::EditNote) {
        m_noteEditor->openSelected();
        return;
    }
    // Laps are not edited; Edit exists so that Enter and a double-click have a target.
    if (StopwatchCommand(command) != StopwatchCommand::DeleteLap)
        return;
    const int selected = m_lapList->itemIndex();
    if (m_lapList->count() == 0 || selected < 0)
        return;
    if (!m_actions->history()->deleteLap(m_lapList->lapIndexOfRow(selected)))
        return;
    m_lapList->setItemIndex(qMin(selected, m_lapList->count() - 1));
    m_actions->setLapSelected(m_lapList->itemIndex() >= 0);
}

void StopwatchView::showTimes(const QString &total, const QString &lap, bool fromRefreshLoop)
{
    // On each refresh the labels are painted and sent to the screen straight away: that runs up to
    // a hundred times a second, and a repaint scheduled through the event loop costs the loop
    // another pass each time. After a command the repaint waits for the event loop, so that
    // commands coming quickly (a flood of laps) repaint no faster than the refresh.
    // Both labels are painted in one pass and sent in one flush.
    if (m_displayFrame && fromRefreshLoop) {
        // Painted with the other stopwatches' changes when the refresh round ends.
        m_displayFrame->change(m_timeLabel, total);
        m_displayFrame->change(m_lapTimeLabel, lap);
        return;
    }
    TimeLabel::showTexts({{m_timeLabel, total}, {m_lapTimeLabel, lap}}, fromRefreshLoop);
}

void StopwatchView::showRunning(bool running)
{
    m_startButton->setText(running ? m_actions->stop()->text() : m_actions->start()->text());
    QPalette p = m_startButton->palette();
    p.setColor(QPalette::ButtonText, startCaptionColor(running, m_startButton));
    m_startButton->setPalette(p);
    m_secondButton->setAction(running ? m_actions->lap() : m_actions->reset());
}

void StopwatchView::applyLanguage()
{
    m_actions->applyLanguage();
    m_lapList->applyLanguage(languagesOf(this));
    showRunning(m_session->isRunning());
}

void StopwatchView::focusStartButton()
{
    m_startButton->setFocus(Qt::OtherFocusReason);
}

void StopwatchView::setScale(double scale)
{
    m_lapList->setScale(scale);
    m_lapList->setItemHeight(int(36 * scale));
    const int minimum = int(150 * scale);
    m_timePanel->setMinimumHeight(minimum);
    m_lapsPane->setMinimumHeight(minimum);
}

void StopwatchView::setTheme(const OrvantaTheme *theme)
{
    m_lapList->setTheme(theme);
}

void StopwatchView::setLapColumns(const LapListColumns &columns)
{
    m_lapList->setColumns(columns);
}

void StopwatchView::setLineColor(const QColor &color)
{
    m_timePanel->setLineColor(color);
    m_lapListFrame->setAutoFillBackground(true);
    QPalette framePalette = m_lapListFrame->palette();
    framePalette.setColor(QPalette::Window, color);
    m_lapListFrame->setPalette(framePalette);
}

void StopwatchView::setLapPrefix(const QString &prefix)
{
    m_lapPrefix = prefix;
    m_lapList->setLapPrefix(prefix);
}

int StopwatchView::digitPointSize() const
{
    return m_timeLabel->font().pointSize();
}

void StopwatchView::layoutTimePanel()
{
    const int w = m_timePanel->width();
    const int h = m_timePanel->height();
    const int b = (w - 48) / 2;
    m_lapTimeLabel->setGeometry(16, 16, w - 32, 19);
    m_timeLabel->setGeometry(16, 48, w - 32, h - 110);
    m_startButton->setGeometry(16, h - 54, b, 41);
    m_secondButton->setGeometry(b + 32, h - 54, b, 41);

    QFont font = m_timeLabel->font();
    font.setPointSize(fittedPointSize(font, m_timeLabel->size(), digitPattern(m_session->timeFormat())));
    if (font.pointSize() != m_timeLabel->font().pointSize())
        m_timeLabel->setFont(font);
    emit digitsFitted();
}

int StopwatchView::lapsPaneHeight() const
{
    return m_lapsPane->height();
}

void StopwatchView::setLapsPaneHeight(int height)
{
    const QList<int> sizes = m_splitter->sizes();
    int total = sizes.value(0) + sizes.value(1);
    if (total <= 0)
        total = m_splitter->height() - m_splitter->handleWidth();
    height = qBound(0, height, total);
    m_splitter->setSizes({total - height, height});
}

void StopwatchView::keepLapsPaneHeight(int chromeHeight, int barHint)
{
    const int t = m_timePanel->height();
    const int l = m_lapsPane->height();
    const int m = m_timePanel->minimumHeight();
    const int s = m_splitter->handleWidth();
    const int c = m_splitter->height() + chromeHeight;
    if (t < m || (t > m && l < 250)) {
        const int laps = qMax(m_lapsPane->minimumHeight(), c - s - barHint - m);
        const int total = t + l;
        m_splitter->setSizes({qMax(0, total - laps), laps});
    }
}

bool StopwatchView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lapsPane && event->type() == QEvent::Resize)
        emit lapsPaneResized();
    return QWidget::eventFilter(watched, event);
}

void StopwatchView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_lapList->viewport()->update();
}
