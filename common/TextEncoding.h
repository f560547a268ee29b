#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>
#include <QStringList>

// How a text file is encoded: told by its byte-order mark, or the locale's 8-bit encoding
// ("Ansi") when it has none.
enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// The 8-bit encoding used for files without a byte-order mark. The locale's own by default;
// tests set another so that they do not depend on the machine's locale.
QStringConverter::Encoding ansiEncoding();
void setAnsiEncoding(QStringConverter::Encoding encoding);

// The encoding told by the first bytes, and the length of its byte-order mark (0 for Ansi).
TextEncoding detectEncoding(const QByteArray &bytes, qsizetype *bomLength = nullptr);

// The whole of bytes as text, the byte-order mark skipped.
QString decodeText(const QByteArray &bytes, TextEncoding *encoding = nullptr);

// text in the encoding, preceded by its byte-order mark (none for Ansi).
QByteArray encodeText(const QString &text, TextEncoding encoding);

// Splits text into lines at CR LF, LF or CR; a final line break makes no empty last line.
QStringList splitLines(const QString &text);
