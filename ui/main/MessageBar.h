#pragma once

#include <QColor>
#include <QFrame>

class QAction;
class QLabel;
class QPalette;
class QToolButton;

// The colours of the message bar under a palette: a frame in the error colour, a face of that
// colour laid thinly over the window colour, and a text colour that reads on the face.
struct MessageBarColors
{
    QColor frame;
    QColor face;
    QColor text;
};
MessageBarColors messageBarColors(const QPalette &palette);

// A bar across the window that tells the user of a fault without taking the keyboard away: an
// icon, the message and a button that closes the bar. It takes no focus when it shows, so every
// key goes on to where it went before. Each message is told anew to assistive technology, also
// when it repeats the one before.
class MessageBar : public QFrame
{
    Q_OBJECT

public:
    // What the message is about: the next successful save removes a save failure only; an offer
    // carries a command the user may take up (Undo after a Reset).
    enum class Topic { None, SaveFailure, Notice, Offer };

    explicit MessageBar(QWidget *parent = nullptr);

    // Shows the bar with text, in place of any message it showed; with an action, a button for it
    // beside the text (reached with Tab, as the close button; it takes no focus when shown).
    void showMessage(const QString &text, Topic topic, QAction *action = nullptr);
    // The action of the message shown; nullptr: none.
    QAction *action() const;
    // Hides the bar when it shows a message about topic.
    void clearMessage(Topic topic);

    QString text() const;
    Topic topic() const { return m_topic; }
    // The caption of the close button, in the user's language.
    void setCloseText(const QString &text);

signals:
    // A message was shown (once per showMessage), and the bar was hidden again.
    void messageShown(const QString &text);
    void messageCleared();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColors();

    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    QToolButton *m_action = nullptr; // btnMessageAction
    QToolButton *m_close = nullptr;
    Topic m_topic = Topic::None;
};
