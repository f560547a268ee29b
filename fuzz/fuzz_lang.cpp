// Arbitrary bytes as a language file: the catalog loader and the list builder's header reader
// never fail, and what they produce keeps its rules: one entry per number, no "##" and no zero
// character left in a text, line breaks only as CR LF, a name and identifier without line breaks,
// and numbers that convert read back the same.

#include "common/TextEncoding.h"
#include "i18n/OrvantaLanguages.h"

#include <QBuffer>
#include <QByteArray>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool lineBreaksAreCrLf(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' && (i + 1 == text.size() || text.at(i + 1) != u'\n'))
            return false;
        if (c == u'\n' && (i == 0 || text.at(i - 1) != u'\r'))
            return false;
    }
    return true;
}

void checkNumber(QStringView text)
{
    int value = 0;
    if (!parseLanguageInteger(text, &value))
        return;
    int back = 0;
    check(parseLanguageInteger(QString::number(value), &back) && back == value);
    const qint64 magnitude = value < 0 ? -qint64(value) : qint64(value);
    const QString hex = (value < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + QString::number(magnitude, 16);
    check(parseLanguageInteger(hex, &back) && back == value);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setAnsiEncoding(QStringConverter::Latin1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // Over a base, as a language is loaded over the English file.
    OrvantaLang lang;
    lang.setText(64, QStringLiteral("Start"));
    lang.addLanguageFile(bytes);
    QSet<int> numbers;
    for (qsizetype i = 0; i < lang.items().size(); ++i) {
        const OrvantaLangItem &item = lang.items().at(i);
        check(!numbers.contains(item.number));
        numbers.insert(item.number);
        check(lang.indexOfText(item.number) == i);
        check(item.number != -1);
        check(!item.text.contains(QStringLiteral("##")));
        check(!item.text.contains(QChar(u'\0')));
        check(lineBreaksAreCrLf(item.text));
        const QString formatted = OrvantaLang::formatText(item.text, {item.text, QStringLiteral("%1")});
        check(item.text.contains(u'%') || formatted == item.text);
    }
    check(lang.indexOfText(64) == 0);

    // As the list builder reads it.
    QBuffer buffer;
    buffer.setData(bytes);
    check(buffer.open(QIODevice::ReadOnly));
    const LanguageFileHeader header = readLanguageFileHeader(&buffer);
    for (const QByteArray &value : {header.name, header.idText})
        check(!value.contains('\r') && !value.contains('\n'));
    checkNumber(QString::fromLatin1(header.idText));
    checkNumber(QString::fromLatin1(bytes.left(32)));

    // An identifier from the first bytes, matched against a list.
    int langId = 0;
    for (qsizetype i = 0; i < 4 && i < bytes.size(); ++i)
        langId = (langId << 8) | quint8(bytes.at(i));
    const QList<OrvantaLangListItem> list{{QStringLiteral("de"), 7, QStringLiteral("Deutsch")},
                                          {QStringLiteral("zh"), 2052, QStringLiteral("Chinese")}};
    const int before = langId;
    const int index = findLanguage(list, &langId);
    check(index == -1 ? langId == before : list.at(index).langId == langId);
    check(isCjkOrRtlLanguage(langId) == isCjkOrRtlLanguage(langId & 0xFF));
    const int windowsId = windowsLanguageId(QLocale(QString::fromLatin1(bytes.left(24))));
    check(windowsId > 0 && startupLanguageId(QLocale(QString::fromLatin1(bytes.left(24)))) > 0);
    return 0;
}
