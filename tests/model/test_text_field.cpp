/*
 * Checks that a copy into a 64-byte field keeps at most 63 characters, ends them with a terminator
 * and returns whether the whole token fitted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/text_field.h"

namespace {

TEST(CopyText, FitsOrIsCutSafely) {
  struct Case {
    std::string token;
    bool fits;
  };
  const Case cases[] = {{"", true},
                        {"STEEL", true},
                        {std::string(63, 'a'), true},
                        {std::string(64, 'b'), false},
                        {std::string(300, 'c'), false}};
  for (const Case& c : cases) {
    char field[64];
    // A missing terminator would leave x's that the comparison below shows.
    std::memset(field, 'x', sizeof field);
    EXPECT_EQ(quarzel::copy_text(field, c.token.c_str(), "name"), c.fits) << c.token.size();
    EXPECT_EQ(std::string(field), c.token.substr(0, 63));
  }
}

}  // namespace
