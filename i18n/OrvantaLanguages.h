#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The catalog of numbered texts of the current language. While English is in force it is empty
// and every lookup returns the built-in English text the caller passes.
class TOrvantaLang
{
public:
    // The entry's text when the catalog has one (an empty text too), else defaultText.
    QString GetText(int number, const QString &defaultText) const;

    // text with every "%1" replaced by the first value, "%2" by the second and so on.
    static QString FormatText(const QString &text, const QStringList &values);

    bool hasText(int number) const { return m_texts.contains(number); }
    void setText(int number, const QString &text) { m_texts.insert(number, text); }
    void clear() { m_texts.clear(); }

private:
    QHash<int, QString> m_texts;
};

// The program-wide catalog, created at start-up and released at exit.
extern TOrvantaLang *Lang;

// The current language identifier (9 English, 7 German, ...).
extern int LangId;

// The language unit's start-up step and its release.
void OrvantaLanguagesStartup();
void OrvantaLanguagesShutdown();
