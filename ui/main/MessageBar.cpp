/*
 * Shows one message at a time in a coloured bar, with an optional action button and a close
 * button. showMessage() replaces the text, topic and action together, and clearMessage() hides the
 * bar again if the topic matches. The topic and the hidden state are what the other methods go by.
 * Colours are derived from the palette by messageBarColors(), both when the bar is painted and
 * when applyColors() renews the label and icons after a palette or style change.
 */
#include "ui/main/MessageBar.h"

#include "ui/widgets/OrvantaTheme.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The error colour of the desktops' message bars, and how much of it the face takes.
const QColor ErrorColor(0xDA, 0x44, 0x53);
// 51 of 255 is 0.2. Over a white window the red part becomes 0.2 * 218 + 0.8 * 255, about 248,
// which gives a pale pink face.
constexpr int FaceAlpha = 51; // a fifth
constexpr int IconSize = 16;

// The error mark: a disc in the error colour with a white cross, drawn for the screen's pixel ratio.
QPixmap errorMark(qreal ratio)
{
    // The pixmap has real screen pixels, 24 by 24 at a ratio of 1.5, while the ratio set on it
    // lets the drawing below keep to 16 by 16 coordinates.
    QPixmap pixmap(QSize(IconSize, IconSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so it is cleared before anything is drawn on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ErrorColor);
    painter.drawEllipse(QRectF(0.5, 0.5, IconSize - 1, IconSize - 1));
    painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(5.2, 5.2), QPointF(10.8, 10.8));
    painter.drawLine(QPointF(10.8, 5.2), QPointF(5.2, 10.8));
    return pixmap;
}

// A thin cross in the text colour, so that the close button reads on a light and a dark face.
QIcon closeCross(const QColor &color, qreal ratio)
{
    QPixmap pixmap(QSize(IconSize, IconSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(4, 4), QPointF(12, 12));
    painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    return QIcon(pixmap);
}

} // namespace

// The face is mixed first because the text colour is chosen against it and not against the bare
// window. White is handed in as the alternative on a face with luminance below 0.5, black on a
// lighter one.
MessageBarColors messageBarColors(const QPalette &palette)
{
    MessageBarColors colors;
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    QColor tint = ErrorColor;
    tint.setAlpha(FaceAlpha);
    colors.frame = ErrorColor;
    colors.face = compositeOver(tint, window);
    colors.text = readableTextColor(palette.color(QPalette::Active, QPalette::WindowText), colors.face,
                                    relativeLuminance(colors.face) < 0.5 ? QColor(Qt::white) : QColor(Qt::black));
    return colors;
}

MessageBar::MessageBar(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(u"barMessage"_s);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->setSpacing(6);

    m_icon = new QLabel(this);
    m_icon->setObjectName(u"imgMessage"_s);
    m_icon->setFixedSize(IconSize, IconSize);
    layout->addWidget(m_icon, 0, Qt::AlignTop);

    m_text = new QLabel(this);
    m_text->setObjectName(u"lblMessage"_s);
    m_text->setWordWrap(true);
    // Messages can contain file names and error texts; as plain text, characters such as angle
    // brackets appear literally.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setFocusPolicy(Qt::NoFocus);
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(m_text, 1);

    m_action = new QToolButton(this);
    m_action->setObjectName(u"btnMessageAction"_s);
    m_action->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_action->setFocusPolicy(Qt::TabFocus);
    // Hidden explicitly, or the empty button would appear together with the bar. showMessage()
    // shows it when there is an action.
    m_action->hide();
    layout->addWidget(m_action, 0, Qt::AlignTop);

    m_close = new QToolButton(this);
    m_close->setObjectName(u"btnCloseMessage"_s);
    m_close->setAutoRaise(true);
    m_close->setIconSize(QSize(IconSize, IconSize));
    // Reached with Tab only: showing the bar never moves the focus.
    m_close->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(m_close, 0, Qt::AlignTop);
    // Passes the current topic, so the match in clearMessage() succeeds whatever the message is
    // about.
    connect(m_close, &QToolButton::clicked, this, [this] { clearMessage(m_topic); });
    setCloseText(u"Close"_s);

    applyColors();
    hide();
}

void MessageBar::setCloseText(const QString &text)
{
    m_close->setToolTip(text);
    m_close->setAccessibleName(text);
}

QString MessageBar::text() const
{
    return m_text->text();
}

// The button keeps its default action after the bar is closed, so the hidden state has to be
// checked first.
QAction *MessageBar::action() const
{
    return isHidden() ? nullptr : m_action->defaultAction();
}

// Sets up the whole message before announcing it: messageShown is emitted last, when text, topic
// and action already agree. Replacing a message does not emit messageCleared.
void MessageBar::showMessage(const QString &text, Topic topic, QAction *action)
{
    m_topic = topic;
    // Removing the old action also resets the button's default action. Otherwise a message without
    // an action would still report the previous one.
    if (QAction *old = m_action->defaultAction())
        m_action->removeAction(old);
    if (action)
        m_action->setDefaultAction(action); // its caption names the button for screen readers too
    m_action->setVisible(action != nullptr);
    // Compared before the label changes. The label keeps its text while the bar is hidden, so a
    // failure repeated after closing the bar counts as the same text too.
    const bool same = m_text->text() == text;
    m_text->setText(text);
    show();
    // A label tells assistive technology only of a changed text; a repeated failure is news too.
    if (same) {
        QAccessibleEvent event(m_text, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    emit messageShown(text);
}

// A call for another topic, or while the bar is hidden, does nothing and emits no signal. The
// topic is reset before messageCleared goes out, so a receiver sees the bar as empty.
void MessageBar::clearMessage(Topic topic)
{
    if (m_topic != topic || isHidden())
        return;
    m_topic = Topic::None;
    hide();
    emit messageCleared();
}

// applyColors() sets a palette on the label and not on the bar, so it does not lead back into this
// branch.
void MessageBar::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange
        || event->type() == QEvent::StyleChange)
        applyColors();
}

void MessageBar::applyColors()
{
    const MessageBarColors colors = messageBarColors(palette());
    QPalette own = m_text->palette();
    own.setColor(QPalette::WindowText, colors.text);
    own.setColor(QPalette::Text, colors.text);
    m_text->setPalette(own);
    const qreal ratio = devicePixelRatioF();
    m_icon->setPixmap(errorMark(ratio));
    m_close->setIcon(closeCross(colors.text, ratio));
    update();
}

void MessageBar::paintEvent(QPaintEvent *)
{
    const MessageBarColors colors = messageBarColors(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The frame's pen is 2 wide and centred on the edge of the box. With an inset of 1.5 it covers
    // 0.5 to 2.5 from the border, so none of it is cut off.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(colors.frame, 2));
    painter.setBrush(colors.face);
    painter.drawRoundedRect(box, 4, 4);
}
