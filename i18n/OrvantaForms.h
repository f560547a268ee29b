#pragma once

#include <QMainWindow>

// The base of both windows of the program: a window applies the current language once when it
// is built and again after every language change.
class TOrvantaForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TOrvantaForm(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // Puts the current language on the window; overrides call the base first.
    virtual void ApplyLanguage();
};
