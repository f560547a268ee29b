#include "settings/IniFile.h"

#include <charconv>
#include <cmath>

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

TIniFile::Section *TIniFile::findSection(const QString &name)
{
    const auto it = m_sectionIndex.constFind(foldedName(name));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections[it.value()];
}

const TIniFile::Section *TIniFile::findSection(const QString &name) const
{
    const auto it = m_sectionIndex.constFind(foldedName(name));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections.at(it.value());
}

TIniFile::Section &TIniFile::addSection(const QString &name)
{
    if (Section *existing = findSection(name))
        return *existing;
    m_sectionIndex.insert(foldedName(name), m_sections.size());
    m_sections.append(Section{name, {}, {}});
    return m_sections.last();
}

void TIniFile::addLine(Section &section, Line line)
{
    if (line.hasValue) {
        const QString key = foldedName(line.name);
        if (!section.index.contains(key))
            section.index.insert(key, section.lines.size());
    }
    section.lines.append(std::move(line));
}

void TIniFile::setText(const QString &text)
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

QString TIniFile::text() const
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

QByteArray TIniFile::toFileBytes() const
{
    return QByteArrayLiteral("\xEF\xBB\xBF") + text().toUtf8();
}

bool TIniFile::readValue(const QString &section, const QString &name, QString *value) const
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

void TIniFile::writeValue(const QString &section, const QString &name, const QString &value)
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

qsizetype TIniFile::valueCount() const
{
    return m_valueCount;
}

QString FormatIniFloat(double value, QChar decimalSeparator)
{
    if (!std::isfinite(value) || value == 0)
        return QStringLiteral("0");

    // 15 significant digits, correctly rounded: [-]d.dddddddddddddde[+-]x
    char sci[40];
    const auto result = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 14);
    const char *end = result.ptr;
    const char *p = sci;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[16];
    int count = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.')
            digits[count++] = *p;
    }
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
    while (count > 1 && digits[count - 1] == '0')
        --count;

    char16_t out[48];
    int n = 0;
    auto put = [&out, &n](char16_t c) { out[n++] = c; };
    if (negative)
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

bool ParseIniFloat(const QString &text, QChar decimalSeparator, double *value)
{
    if (text.isEmpty() || text.size() > 64)
        return false;
    char ascii[72];
    int n = 0;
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
            ascii[n++] = 'e';
        } else {
            return false;
        }
    }
    if (!digitSeen || (exponentSeen && !exponentDigit))
        return false;
    double result = 0;
    const auto parsed = std::from_chars(ascii, ascii + n, result);
    if (parsed.ec != std::errc() || parsed.ptr != ascii + n || !std::isfinite(result))
        return false;
    *value = result;
    return true;
}

bool ParseIniInteger(const QString &text, int *value)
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
