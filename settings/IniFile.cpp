#include "settings/IniFile.h"

#include "common/TextEncoding.h"

#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Names compare without regard to letter case. Nearly every name is plain ASCII, which is
// lowered here without the full Unicode case folding.
QString foldedName(const QString &name)
{
    QString folded(name.size(), Qt::Uninitialized);
    QChar *out = folded.data();
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return name.toCaseFolded();
        *out++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
    }
    return folded;
}

} // namespace

IniFile::Section *IniFile::findSection(const QString &name)
{
    const auto it = m_sectionIndex.constFind(foldedName(name));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections[it.value()];
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    const auto it = m_sectionIndex.constFind(foldedName(name));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections.at(it.value());
}

IniFile::Section &IniFile::addSection(const QString &name)
{
    if (Section *existing = findSection(name))
        return *existing;
    m_sectionIndex.insert(foldedName(name), m_sections.size());
    m_sections.append(Section{name, {}, {}});
    return m_sections.last();
}

void IniFile::addLine(Section &section, Line line)
{
    if (line.hasValue) {
        const QString key = foldedName(line.name);
        if (!section.index.contains(key))
            section.index.insert(key, section.lines.size());
    }
    section.lines.append(std::move(line));
}

void IniFile::setText(const QString &text)
{
    m_sections.clear();
    m_sectionIndex.clear();
    m_valueCount = 0;

    Section *current = nullptr;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start <= n) {
        qsizetype end = start;
        while (end < n && text.at(end) != u'\n' && text.at(end) != u'\r')
            ++end;
        const QString line = text.mid(start, end - start).trimmed();
        if (end < n && text.at(end) == u'\r' && end + 1 < n && text.at(end + 1) == u'\n')
            ++end;
        start = end + 1;

        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
            current = &addSection(line.mid(1, line.size() - 2).trimmed());
            continue;
        }
        if (!current)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) {
            addLine(*current, Line{line, QString(), false});
        } else {
            addLine(*current, Line{line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), true});
            ++m_valueCount;
        }
    }
}

QString IniFile::text() const
{
    QString out;
    qsizetype size = 0;
    for (const Section &section : m_sections) {
        size += section.name.size() + 6;
        for (const Line &line : section.lines)
            size += line.name.size() + line.value.size() + 3;
    }
    out.reserve(size);
    for (const Section &section : m_sections) {
        out += u'[';
        out += section.name;
        out += u"]\r\n";
        for (const Line &line : section.lines) {
            out += line.name;
            if (line.hasValue) {
                out += u'=';
                out += line.value;
            }
            out += u"\r\n";
        }
        out += u"\r\n";
    }
    return out;
}

QByteArray IniFile::toFileBytes() const
{
    return QByteArrayLiteral("\xEF\xBB\xBF") + text().toUtf8();
}

bool IniFile::readValue(const QString &section, const QString &name, QString *value) const
{
    const Section *s = findSection(section);
    if (!s)
        return false;
    const auto it = s->index.constFind(foldedName(name));
    if (it == s->index.constEnd())
        return false;
    *value = s->lines.at(it.value()).value;
    return true;
}

void IniFile::writeValue(const QString &section, const QString &name, const QString &value)
{
    Section &s = addSection(section);
    const auto it = s.index.constFind(foldedName(name));
    if (it != s.index.constEnd()) {
        s.lines[it.value()].value = value;
        return;
    }
    addLine(s, Line{name, value, true});
    ++m_valueCount;
}

qsizetype IniFile::valueCount() const
{
    return m_valueCount;
}

QString decodeWindows1252(QByteArrayView bytes)
{
    static constexpr char16_t High[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 0x88
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 0x98
    };
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? High[b - 0x80] : char16_t(b));
    }
    return text;
}

QString decodeIniFileBytes(const QByteArray &bytes, bool *utf8WithMark)
{
    const TextEncoding encoding = detectEncoding(bytes);
    QString text;
    if (encoding != TextEncoding::Ansi) {
        text = decodeText(bytes);
    } else {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8.decode(bytes);
        if (utf8.hasError())
            text = decodeWindows1252(bytes);
    }
    if (utf8WithMark)
        *utf8WithMark = encoding == TextEncoding::Utf8;
    return text;
}

namespace {

// The digits and the decimal exponent of to_chars' scientific text "[-]d.ddde[+-]x", without the
// trailing zeros of the digits.
struct Decimal
{
    bool negative = false;
    char digits[24] = {};
    int count = 0;
    int exponent = 0;
};

Decimal toDecimal(double value, int precision)
{
    char sci[48];
    const auto result = precision < 0
        ? std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific)
        : std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, precision);
    const char *end = result.ptr;
    const char *p = sci;
    Decimal decimal;
    decimal.negative = *p == '-';
    if (decimal.negative)
        ++p;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.' && decimal.count < int(sizeof decimal.digits))
            decimal.digits[decimal.count++] = *p;
    }
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, decimal.exponent);
    while (decimal.count > 1 && decimal.digits[decimal.count - 1] == '0')
        --decimal.count;
    return decimal;
}

// Whether the decimal reads back as a finite double.
bool readsBackFinite(const Decimal &decimal)
{
    char text[48];
    int n = 0;
    for (int i = 0; i < decimal.count; ++i)
        text[n++] = decimal.digits[i];
    text[n++] = 'e';
    const auto e = std::to_chars(text + n, text + sizeof text, decimal.exponent - (decimal.count - 1));
    double back = 0;
    const auto parsed = std::from_chars(text, e.ptr, back);
    return parsed.ec == std::errc() && std::isfinite(back);
}

// The largest double's 15-digit text (as written before the shortest exact form was used for
// it) divided by ten: see parseIniFloat.
constexpr double LargestWrittenTenth = 1.79769313486232e307;

} // namespace

QString formatIniFloat(double value, QChar decimalSeparator)
{
    if (!std::isfinite(value) || value == 0)
        return QStringLiteral("0");

    // 15 significant digits, correctly rounded. Only next to the largest double can that round
    // past it; there the shortest text that reads back exactly is written instead.
    Decimal decimal = toDecimal(value, 14);
    if (decimal.exponent >= 308 && !readsBackFinite(decimal))
        decimal = toDecimal(value, -1);
    const char *digits = decimal.digits;
    const int count = decimal.count;
    const int exponent = decimal.exponent;

    char16_t out[48];
    int n = 0;
    auto put = [&out, &n](char16_t c) { out[n++] = c; };
    if (decimal.negative)
        put(u'-');
    const char16_t separator = decimalSeparator.unicode();
    const bool fixed = exponent < 15 && std::fabs(value) >= 0.00001;
    if (fixed && exponent >= 0) {
        const int intDigits = exponent + 1;
        for (int i = 0; i < intDigits; ++i)
            put(i < count ? char16_t(digits[i]) : u'0');
        if (count > intDigits) {
            put(separator);
            for (int i = intDigits; i < count; ++i)
                put(char16_t(digits[i]));
        }
    } else if (fixed) {
        put(u'0');
        put(separator);
        for (int i = 0; i < -exponent - 1; ++i)
            put(u'0');
        for (int i = 0; i < count; ++i)
            put(char16_t(digits[i]));
    } else {
        put(char16_t(digits[0]));
        if (count > 1) {
            put(separator);
            for (int i = 1; i < count; ++i)
                put(char16_t(digits[i]));
        }
        put(u'E');
        char exp[8];
        const auto e = std::to_chars(exp, exp + sizeof exp, exponent);
        for (const char *q = exp; q < e.ptr; ++q)
            put(char16_t(*q));
    }
    return QString(reinterpret_cast<const QChar *>(out), n);
}

bool parseIniFloat(const QString &text, QChar decimalSeparator, double *value)
{
    if (text.isEmpty() || text.size() > 64)
        return false;
    char ascii[72];
    int n = 0;
    int mantissaEnd = -1; // where "e" stands in ascii
    bool digitSeen = false;
    bool pointSeen = false;
    bool exponentSeen = false;
    bool exponentDigit = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9') {
            (exponentSeen ? exponentDigit : digitSeen) = true;
            ascii[n++] = char(c.unicode());
        } else if (c == decimalSeparator && !pointSeen && !exponentSeen) {
            pointSeen = true;
            ascii[n++] = '.';
        } else if ((c == u'+' || c == u'-')
                   && (i == 0 || (exponentSeen && (text.at(i - 1) == u'e' || text.at(i - 1) == u'E')))) {
            // from_chars takes no leading plus.
            if (c == u'-' || exponentSeen)
                ascii[n++] = char(c.unicode());
        } else if ((c == u'e' || c == u'E') && digitSeen && !exponentSeen) {
            exponentSeen = true;
            mantissaEnd = n;
            ascii[n++] = 'e';
        } else {
            return false;
        }
    }
    if (!digitSeen || (exponentSeen && !exponentDigit))
        return false;
    double result = 0;
    const auto parsed = std::from_chars(ascii, ascii + n, result);
    if (parsed.ptr != ascii + n)
        return false;
    if (parsed.ec == std::errc::result_out_of_range) {
        // Past the largest double. Earlier versions wrote the largest double itself rounded to 15
        // digits, one unit of the last digit past it: a text no larger than that reads as the
        // largest double. The text a tenth as large tells which it is.
        int exponent = 0;
        if (mantissaEnd >= 0) {
            const char *first = ascii + mantissaEnd + 1;
            if (first < ascii + n && *first == '+')
                ++first; // from_chars takes no plus before an integer
            const auto e = std::from_chars(first, ascii + n, exponent);
            if (e.ec != std::errc() || exponent == std::numeric_limits<int>::min())
                return false;
        } else {
            mantissaEnd = n;
        }
        char tenth[80];
        std::copy(ascii, ascii + mantissaEnd, tenth);
        int m = mantissaEnd;
        tenth[m++] = 'e';
        const auto e = std::to_chars(tenth + m, tenth + sizeof tenth, exponent - 1);
        double scaled = 0;
        const auto again = std::from_chars(tenth, e.ptr, scaled);
        if (again.ec != std::errc() || std::fabs(scaled) < 1 || std::fabs(scaled) > LargestWrittenTenth)
            return false;
        result = std::copysign(std::numeric_limits<double>::max(), scaled);
    } else if (parsed.ec != std::errc() || !std::isfinite(result)) {
        return false;
    }
    *value = result;
    return true;
}

bool parseIniInteger(const QString &text, int *value)
{
    if (text.size() > 2 && text.at(0) == u'0' && (text.at(1) == u'x' || text.at(1) == u'X')) {
        quint64 result = 0;
        for (qsizetype i = 2; i < text.size(); ++i) {
            const int digit = QStringView(text).mid(i, 1).toInt(nullptr, 16);
            const QChar c = text.at(i);
            const bool isHex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
            if (!isHex)
                return false;
            result = result * 16 + quint64(digit);
            if (result > 0xffffffffULL)
                return false;
        }
        *value = int(quint32(result));
        return true;
    }
    bool ok = false;
    const int result = text.toInt(&ok, 10);
    if (!ok)
        return false;
    // toInt accepts surrounding blanks; the stored text was trimmed already, so only digits count.
    for (const QChar c : text) {
        if (c.isSpace())
            return false;
    }
    *value = result;
    return true;
}
