#include "common/TextEncoding.h"

#include <atomic>

namespace {

std::atomic<QStringConverter::Encoding> ansiEncoding{QStringConverter::System};

QStringConverter::Encoding converterFor(TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Utf8:
        return QStringConverter::Utf8;
    case TTextEncoding::Utf16LE:
        return QStringConverter::Utf16LE;
    case TTextEncoding::Utf16BE:
        return QStringConverter::Utf16BE;
    case TTextEncoding::Ansi:
        break;
    }
    return AnsiEncoding();
}

} // namespace

QStringConverter::Encoding AnsiEncoding()
{
    return ansiEncoding.load(std::memory_order_relaxed);
}

void SetAnsiEncoding(QStringConverter::Encoding encoding)
{
    ansiEncoding.store(encoding, std::memory_order_relaxed);
}

TTextEncoding DetectEncoding(const QByteArray &bytes, qsizetype *bomLength)
{
    TTextEncoding result = TTextEncoding::Ansi;
    qsizetype length = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        result = TTextEncoding::Utf8;
        length = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        result = TTextEncoding::Utf16LE;
        length = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        result = TTextEncoding::Utf16BE;
        length = 2;
    }
    if (bomLength)
        *bomLength = length;
    return result;
}

QString DecodeText(const QByteArray &bytes, TTextEncoding *encoding)
{
    qsizetype bom = 0;
    const TTextEncoding found = DetectEncoding(bytes, &bom);
    if (encoding)
        *encoding = found;
    // The mark is skipped here; a U+FEFF after it belongs to the text and is kept.
    QStringDecoder decoder(converterFor(found),
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes).sliced(bom));
}

QByteArray EncodeText(const QString &text, TTextEncoding encoding)
{
    QByteArray result;
    switch (encoding) {
    case TTextEncoding::Utf8:
        result = QByteArrayLiteral("\xEF\xBB\xBF");
        break;
    case TTextEncoding::Utf16LE:
        result = QByteArrayLiteral("\xFF\xFE");
        break;
    case TTextEncoding::Utf16BE:
        result = QByteArrayLiteral("\xFE\xFF");
        break;
    case TTextEncoding::Ansi:
        break;
    }
    QStringEncoder encoder(converterFor(encoding), QStringConverter::Flag::Stateless);
    result += encoder.encode(text);
    return result;
}

QStringList SplitLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}
