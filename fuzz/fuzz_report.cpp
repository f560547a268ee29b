// Arbitrary texts in every inserted place of the report: no crash, and no inserted text adds
// markup (the document has exactly as many "<" as one built from plain texts).

#include "export/Report.h"
#include "i18n/OrvantaLanguages.h"
#include "stopwatch/TimeText.h"

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

ReportInput withTexts(const QStringList &texts, const QList<DateTime> &laps)
{
    auto text = [&texts](qsizetype i) { return i < texts.size() ? texts.at(i) : QString(); };
    ReportInput input;
    input.lapLabelText = text(0);
    input.totalLabelText = text(1);
    input.lapPrefix = text(2);
    input.productVersion = text(3);
    input.dateTimeText = text(4);
    input.rightsNotice = text(5);
    input.siteRoot = text(6);
    input.laps = laps;
    input.rowCount = int(laps.size());
    return input;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setTimeSeparator(u':');
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Texts separated by NUL bytes: seven for the input, three for the catalog; then lap counts.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> parts = bytes.split('\0');
    QStringList texts;
    for (const QByteArray &part : parts)
        texts.append(QString::fromUtf8(part));
    const int lapCount = size > 0 ? data[0] % 8 : 0;
    QList<DateTime> laps;
    for (int i = 1; i <= lapCount; ++i)
        laps.append(double(i) * 1010.0 / MSecsPerDay);

    OrvantaLang catalog;
    const int numbers[] = {99, 57, 26};
    for (int i = 0; i < 3; ++i) {
        if (7 + i < texts.size())
            catalog.setText(numbers[i], texts.at(7 + i));
    }
    ReportInput input = withTexts(texts, laps);
    input.languages = &catalog;
    const QString document = buildReportDocument(input);
    const QByteArray file = reportFileBytes(document);
    check(file.startsWith("\xEF\xBB\xBF") && (document.isEmpty() || file.endsWith("\r\n")));

    catalog.clear();
    ReportInput plainInput = withTexts({}, laps);
    plainInput.languages = &catalog;
    const QString plain = buildReportDocument(plainInput);
    check(document.count(u'<') == plain.count(u'<'));
    check(document.count(u'>') == plain.count(u'>'));
    check(document.count(u'"') == plain.count(u'"'));
    return 0;
}
