#pragma once

#include <QString>

// Fixed facts about the product that the program shows or links to.
QString ProductName();          // "Lapsmith"
QString ProductSiteRoot();      // the product web site's root address, ending in "/"
QString OtherProductSiteRoot(); // the web site of the maker's other product, ending in "/"
QString RightsNotice();         // the one-line rights notice with the current year
QString RightsNoticeForYear(int year);
