#pragma once

#include "core/String.h"

// A play or repeat time in whole days, hours and minutes ("1天1小时",
// "1小时1分钟"); parts that are 0 are left out, seconds are dropped, and 0 or
// less gives the empty text. Shared by the players and schedules pages.
qk::core::String formatDuration(long long seconds);
