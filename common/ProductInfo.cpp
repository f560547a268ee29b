/*
 * Builds the product's fixed texts; only the rights notice varies, with the current year.
 */
#include "common/ProductInfo.h"

#include <QDate>

QString productName()
{
    return QStringLiteral("Lapsmith");
}

QString productSiteRoot()
{
    return QStringLiteral("https://www.orvanta.com/");
}

QString otherProductSiteRoot()
{
    return QStringLiteral("https://www.chimewick.com/");
}

QString rightsNoticeForYear(int year)
{
    // A clock set before 2015 gives "2015-2015", never a range running backwards.
    return QStringLiteral("Copyright \u00A9 Orvanta 2015-") + QString::number(year < 2015 ? 2015 : year);
}

QString rightsNotice()
{
    return rightsNoticeForYear(QDate::currentDate().year());
}
