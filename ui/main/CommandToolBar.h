#pragma once

#include <QList>
#include <QToolBar>

class QToolButton;

// The tool bar of the main window, tbrMain: a button for each of a list of commands. The captions
// of the captioned buttons go as the window narrows: Chimewick's first, then Copy, Save and Print.
class CommandToolBar : public QToolBar
{
    Q_OBJECT

public:
    // Each entry: the command's action (nullptr: a line) and whether its button shows its caption.
    CommandToolBar(const QList<std::pair<QAction *, bool>> &buttons, QWidget *parent);

    // Measures the widths at which the captions go, with room for every button.
    void measure();
    // Shows or hides the captions for a window of the given width.
    void fitWidth(int width);

private:
    QList<QToolButton *> m_captioned; // tbCopy, tbSave, tbPrint
    QToolButton *m_last = nullptr;    // tbChimewick: its caption goes when less wide
    int m_wideThreshold = 462;
    int m_narrowThreshold = 382;
};
