#pragma once

#include "stopwatch/Stopwatch.h"
