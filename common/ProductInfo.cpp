#include "common/ProductInfo.h"

#include <QDate>

QString ProductName()
{
    return QStringLiteral("Lapsmith");
}

QString ProductSiteRoot()
{
    return QStringLiteral("https://www.orvanta.com/");
}

QString OtherProductSiteRoot()
{
    return QStringLiteral("https://www.chimewick.com/");
}

QString RightsNoticeForYear(int year)
{
    return QStringLiteral("Copyright \u00A9 Orvanta 2015-") + QString::number(year < 2015 ? 2015 : year);
}

QString RightsNotice()
{
    return RightsNoticeForYear(QDate::currentDate().year());
}
