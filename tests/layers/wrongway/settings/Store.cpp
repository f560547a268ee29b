#include "common/Text.h"
#include "i18n/Catalog.h"
