/*
 * Checks that context 0 reports 96 dots per inch both ways, so 1440 / 96 is 15.
 */
#include <gtest/gtest.h>

#include "platform/gdi.h"

namespace pictora::gdi {
namespace {

TEST(Screen, NinetySixDotsPerInch) {
  EXPECT_EQ(GetDeviceCaps(0, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(0, LOGPIXELSY), 96);
  EXPECT_EQ(1440 / GetDeviceCaps(0, LOGPIXELSX), 15);
}

}  // namespace
}  // namespace pictora::gdi
