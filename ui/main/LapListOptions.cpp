/*
 * Turns a fixed table of options into checkable menu items and passes their combined state to the
 * deck. The constructor reads each stored state and applies them all once; after that a click
 * applies first and then writes its own key. The table's order ties everything together, as
 * columns() and applyLanguage() find items by position.
 */
#include "ui/main/LapListOptions.h"

#include "i18n/OrvantaForms.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/AppIniClass.h"
#include "ui/main/StopwatchDeck.h"

#include <QAction>

using namespace Qt::StringLiterals;

namespace {

struct LapListOption
{
    // Also the order columns() counts on: moving an entry means changing the indexes there.
    const char *objectName;
    const char16_t *key;
    const char16_t *caption;
    int text;
};

// The options in the menu's order; all shown by default.
constexpr LapListOption Options[] = {
    {"pmiLapListHeader", u"LapListHeader", u"Show column titles", 289},
    {"pmiLapDifference", u"LapDifference", u"Show difference to previous lap", 290},
    {"pmiLapMarks", u"LapMarks", u"Mark fastest (\u25B2) and slowest (\u25BC) lap", 291},
};

} // namespace

LapListOptions::LapListOptions(StopwatchDeck *deck, AppIni *store, std::function<void(bool)> reportWrite, QObject *parent)
    : QObject(parent)
    , m_deck(deck)
    , m_store(store)
    , m_reportWrite(std::move(reportWrite))
{
    setObjectName(u"lapListOptions"_s);
    for (const LapListOption &option : Options) {
        auto *item = new QAction(QString::fromUtf16(option.caption), this);
        item->setObjectName(QString::fromLatin1(option.objectName));
        item->setCheckable(true);
        // Checked when there is no store or no stored value.
        item->setChecked(m_store ? m_store->readBool(QString::fromUtf16(option.key), true) : true);
        const QString key = QString::fromUtf16(option.key);
        // Connected to triggered, which setChecked() does not emit, so setting the initial state
        // writes nothing.
        connect(item, &QAction::triggered, this, [this, item, key] {
            apply();
            if (m_store && m_reportWrite)
                m_reportWrite(m_store->writeBool(key, item->isChecked()));
        });
        m_items.append(item);
    }
    // Has to follow the loop, as columns() reads items 0 to 2.
    apply();
}

LapListColumns LapListOptions::columns() const
{
    LapListColumns columns;
    columns.header = m_items.at(0)->isChecked();
    columns.difference = m_items.at(1)->isChecked();
    columns.marks = m_items.at(2)->isChecked();
    return columns;
}

void LapListOptions::apply()
{
    m_deck->setLapColumns(columns());
}

void LapListOptions::applyLanguage(const LanguageCatalog *languages)
{
    // Items and Options have equal length and order, so one index serves both.
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items.at(i)->setText(captionText(languages, catalogText(languages, Options[i].text, QString::fromUtf16(Options[i].caption))));
}
