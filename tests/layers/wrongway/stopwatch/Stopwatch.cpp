#include "stopwatch/Stopwatch.h"

#include "common/Text.h"
#include "settings/Store.h"
