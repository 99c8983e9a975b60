// The independent label stream of tests/support, for the app's tests.
#pragma once

#include "app_fixture.h"
#include "support/label_stream.h"

namespace app_test {

using testing_support::AddressBeside;
using testing_support::ExpectedJob;
using testing_support::ExpectedLabel;
using testing_support::SameStream;

}  // namespace app_test
