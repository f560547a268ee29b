#pragma once

#include <QString>

// Fixed facts about the product that the program shows or links to.
QString productName();          // "Lapsmith"
QString productSiteRoot();      // the product web site's root address, ending in "/"
QString otherProductSiteRoot(); // the web site of the maker's other product, ending in "/"
QString rightsNotice();         // the one-line rights notice with the current year
QString rightsNoticeForYear(int year);
