#include "i18n/OrvantaForms.h"

TOrvantaForm::TOrvantaForm(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
{
}

void TOrvantaForm::ApplyLanguage()
{
}
