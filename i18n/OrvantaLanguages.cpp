#include "i18n/OrvantaLanguages.h"

TOrvantaLang *Lang = nullptr;
int LangId = 9;

QString TOrvantaLang::GetText(int number, const QString &defaultText) const
{
    const auto it = m_texts.constFind(number);
    return it == m_texts.constEnd() ? defaultText : it.value();
}

QString TOrvantaLang::FormatText(const QString &text, const QStringList &values)
{
    QString result = text;
    for (qsizetype i = 0; i < values.size(); ++i)
        result.replace(u'%' + QString::number(i + 1), values.at(i), Qt::CaseInsensitive);
    return result;
}

void OrvantaLanguagesStartup()
{
    if (!Lang)
        Lang = new TOrvantaLang;
    LangId = 9;
}

void OrvantaLanguagesShutdown()
{
    delete Lang;
    Lang = nullptr;
}
