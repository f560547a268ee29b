/*
 * Converts between file bytes and text, and splits text into lines. The byte order mark alone
 * decides how bytes are read: decodeText skips the mark that detectEncoding finds, and encodeText
 * puts the same mark back, so the encoding reported on reading can be passed on for writing. Text
 * without a mark goes through one process-wide encoding, which setAnsiEncoding can change.
 */
#include "common/TextEncoding.h"

#include <atomic>

namespace {

std::atomic<QStringConverter::Encoding> s_ansiEncoding{QStringConverter::System};

QStringConverter::Encoding converterFor(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringConverter::Utf8;
    case TextEncoding::Utf16LE:
        return QStringConverter::Utf16LE;
    case TextEncoding::Utf16BE:
        return QStringConverter::Utf16BE;
    case TextEncoding::Ansi:
        break;
    }
    return ansiEncoding();
}

} // namespace

QStringConverter::Encoding ansiEncoding()
{
    // Relaxed order is enough, as no other data is published along with this value.
    return s_ansiEncoding.load(std::memory_order_relaxed);
}

void setAnsiEncoding(QStringConverter::Encoding encoding)
{
    s_ansiEncoding.store(encoding, std::memory_order_relaxed);
}

TextEncoding detectEncoding(const QByteArray &bytes, qsizetype *bomLength)
{
    // Without a mark the answer is Ansi, even for bytes that happen to be valid UTF-8.
    TextEncoding result = TextEncoding::Ansi;
    qsizetype length = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        result = TextEncoding::Utf8;
        length = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        result = TextEncoding::Utf16LE;
        length = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        result = TextEncoding::Utf16BE;
        length = 2;
    }
    if (bomLength)
        *bomLength = length;
    return result;
}

QString decodeText(const QByteArray &bytes, TextEncoding *encoding)
{
    qsizetype bom = 0;
    const TextEncoding found = detectEncoding(bytes, &bom);
    if (encoding)
        *encoding = found;
    // The mark is skipped here; a U+FEFF after it belongs to the text and is kept.
    QStringDecoder decoder(converterFor(found),
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes).sliced(bom));
}

QByteArray encodeText(const QString &text, TextEncoding encoding)
{
    QByteArray result;
    switch (encoding) {
    case TextEncoding::Utf8:
        result = QByteArrayLiteral("\xEF\xBB\xBF");
        break;
    case TextEncoding::Utf16LE:
        result = QByteArrayLiteral("\xFF\xFE");
        break;
    case TextEncoding::Utf16BE:
        result = QByteArrayLiteral("\xFE\xFF");
        break;
    case TextEncoding::Ansi:
        break;
    }
    // The encoder is not asked for a mark, so the one added above is the only one; empty text
    // still gives a file holding just its mark, or no bytes for Ansi.
    QStringEncoder encoder(converterFor(encoding), QStringConverter::Flag::Stateless);
    result += encoder.encode(text);
    return result;
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            // CR LF counts as one line end: in "a\r\nb" the LF is stepped over and the next line
            // starts at 3. Otherwise an empty line would appear between the two.
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    // A line end closes a line and opens none, so "a\n" gives one line and empty text gives none.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}
