#include "ui/main/Window.h"
#include "stopwatch/Stopwatch.h"
