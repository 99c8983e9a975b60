// A wall-clock time in the machine's local zone, for fixtures that date
// files the way a user's clock would.
#pragma once

#include <ctime>

namespace testing_support {

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second = 0);

}  // namespace testing_support
