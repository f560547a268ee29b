#pragma once

#include <QFont>
#include <QPointer>
#include <QWidget>

class LapListView;

// The line of column titles above the lap list ("Lap", "Lap time", "Total", and "Difference" and
// "Note" while shown), each title at the left edge of its column in the rows below. It follows the
// list it is made for: its model's titles, the columns shown, the scale and the palette, and it
// hides while the list's header option is off. Placed directly above the list, as wide as it.
// Assistive technology reads it as a group of column headers named by their titles.
class LapListHeader : public QWidget
{
    Q_OBJECT

public:
    LapListHeader(LapListView *list, QWidget *parent);

    // The titles shown, left to right, with their rectangles in the header.
    struct Title
    {
        QString text;
        QRect rect;
    };
    QList<Title> titles() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void follow();
    QFont titleFont() const;

    QPointer<LapListView> m_list;
};
