#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/expression.h"
#include "model/model_store.h"

namespace {

using quarzel::evaluate;

void set_params(const std::vector<std::pair<const char*, double>>& list) {
  quarzel::param.assign(list.size(), quarzel::Parameter{});
  for (std::size_t i = 0; i < list.size(); ++i) {
    quarzel::param[i].id = static_cast<int>(i);
    std::strcpy(quarzel::param[i].name, list[i].first);
    quarzel::param[i].value = list[i].second;
  }
  quarzel::param_num = static_cast<int>(list.size());
}

class Expression : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_param_ = quarzel::param;
    saved_param_num_ = quarzel::param_num;
    saved_time_ = quarzel::time;
    set_params({{"mm", 0.001}});
    quarzel::time = 0.0;
  }
  void TearDown() override {
    quarzel::param = saved_param_;
    quarzel::param_num = saved_param_num_;
    quarzel::time = saved_time_;
  }

  // Value of text and the console output its evaluation printed.
  static double eval_quiet(const char* text, std::string* out) {
    testing::internal::CaptureStdout();
    const double v = evaluate(text);
    *out = testing::internal::GetCapturedStdout();
    return v;
  }

 private:
  std::vector<quarzel::Parameter> saved_param_;
  int saved_param_num_ = 0;
  double saved_time_ = 0.0;
};

struct Case {
  const char* text;
  double time;
  double expected;  // computed here with the C++ operators the grammar stands for
};

// The documented examples, with the start-up parameter table (mm = 0.001). Both "nothing
// parses" rows give 0.0.
TEST_F(Expression, DocumentedExamples) {
  const double mm = 0.001;
  const Case cases[] = {
      {"2*3^2", 0, std::pow(2.0 * 3.0, 2.0)},
      {"2^3^2", 0, std::pow(std::pow(2.0, 3.0), 2.0)},
      {"-3", 0, -3.0},
      {"2*-3", 0, -6.0},
      {"1e-3", 0, 1e-3},
      {"1e3", 0, 1000.0},
      {".5", 0, 0.5},
      {"100*mm", 0, 100 * mm},
      {"mm*3", 0, mm * 3},
      {"3mm", 0, 3.0},
      {"0-mm", 0, 0 - mm},
      {"-mm", 0, 0.0},
      {"-(1+2)", 0, 0.0},
      {"0-(1+2)", 0, -3.0},
      {"2*(3+4)", 0, 14.0},
      {"sgn(-4)", 0, -1.0},
      {"SWITCH(time-1,10,5,0)", 2.0, 10.0},
      {"SWITCH(time-1,10,5,0)", 1.0, 5.0},
      {"SWITCH(time-1,10,5,0)", 0.5, 0.0},
      {"SWITCH(0,1,2,3)", 0, 2.0},
      {"SWITCH(-1,1,2,3)", 0, 3.0},
      {"timer", 0.25, 0.25},
      {"L", 0, 0.0},
  };
  set_params({{"mm", mm}, {"timer", 99.0}});
  for (const Case& c : cases) {
    quarzel::time = c.time;
    std::string out;
    EXPECT_EQ(eval_quiet(c.text, &out), c.expected) << c.text << " at time " << c.time;
  }
}

// Literals are converted with correct rounding, and a literal ends where the number syntax
// ends ("3em" and "2e" stop after the digits).
TEST_F(Expression, LiteralsRoundCorrectlyAndStopAtTheirEnd) {
  const Case cases[] = {
      {"0.3", 0, 0.3},
      {"0.1", 0, 0.1},
      {"2.675", 0, 2.675},
      {"0.30000000000000004", 0, 0.30000000000000004},
      {"1.7976931348623157e308", 0, 1.7976931348623157e308},
      {"2.2250738585072014e-308", 0, 2.2250738585072014e-308},
      {"4.9e-324", 0, 4.9e-324},
      {"123456789012345678901234567890", 0, 123456789012345678901234567890.0},
      {"5.", 0, 5.0},
      {"+7", 0, 7.0},
      {"-.25", 0, -0.25},
      {"1E3", 0, 1000.0},
      {"1e+3", 0, 1000.0},
      {"3em", 0, 3.0},
      {"2e", 0, 2.0},
      {"2e+", 0, 2.0},
      {"1.5e-x", 0, 1.5},
      {"1e400", 0, HUGE_VAL},
      {"  42  ", 0, 42.0},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(eval_quiet(c.text, &out), c.expected) << c.text;
    EXPECT_EQ(out, "") << c.text;
  }
}

TEST_F(Expression, PrecedenceAssociativityAndSpacing) {
  const Case cases[] = {
      {"1-2-3", 0, (1.0 - 2.0) - 3.0},
      {"8/4/2", 0, (8.0 / 4.0) / 2.0},
      {"2+3*4", 0, 2.0 + 3.0 * 4.0},
      {"2*3+4", 0, 2.0 * 3.0 + 4.0},
      {"1+2^2", 0, 1.0 + 4.0},
      {"8/2^2", 0, std::pow(8.0 / 2.0, 2.0)},
      {"2^3*2", 0, 8.0 * 2.0},
      {"2^-1", 0, 0.5},
      {"1 - -1", 0, 2.0},
      {" 2 * ( 3 + 4 ) ", 0, 14.0},
      {"((((7))))", 0, 7.0},
      {"1/0", 0, HUGE_VAL},
      {"0-1/0", 0, -HUGE_VAL},
      {"10 - 3 - 2 * 2 ^ 2", 0, 10.0 - 3.0 - std::pow(2.0 * 2.0, 2.0)},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(eval_quiet(c.text, &out), c.expected) << c.text;
  }
  std::string out;
  EXPECT_TRUE(std::isnan(eval_quiet("0/0", &out)));
}

// Function names and `time` are literal prefixes tried before names; a name that starts
// like a function but has no group after it is an ordinary parameter name.
TEST_F(Expression, FunctionsAndPrefixMatching) {
  const double pi = std::acos(-1.0);
  set_params({{"sinus", 2.0}, {"times", 7.0}, {"SWITCHER", 4.0}, {"sin", 9.0}, {"a_1", 5.0}});
  const Case cases[] = {
      {"sin(0)", 0, 0.0},
      {"cos(0)", 0, 1.0},
      {"sin(2*0.5)", 0, std::sin(1.0)},
      {"asin(1)", 0, pi / 2},
      {"acos(-1)", 0, pi},
      {"cos (pi)", 0, 1.0},  // pi is not a parameter here: cos(0)
      {"sinus", 0, 2.0},
      {"sin", 0, 9.0},
      {"sin*2", 0, 18.0},
      {"times", 3.0, 3.0},  // "time" then an unparsed "s"
      {"time*2", 1.5, 3.0},
      {"SWITCHER", 0, 4.0},
      {"a_1*2", 0, 10.0},
      {"sgn(0)", 0, 0.0},
      {"sgn(2.5)", 0, 1.0},
      {"sgn(0-1e-300)", 0, -1.0},
      {"SWITCH(2, 1+1, 2+2, 3+3)", 0, 2.0},
      {"SWITCH(0/0,1,2,3)", 0, 0.0},
      // Three arguments: the call fails, and "SWITCH" is then looked up as a name (none).
      {"SWITCH(1,2,3)", 0, 0.0},
  };
  for (const Case& c : cases) {
    quarzel::time = c.time;
    std::string out;
    EXPECT_EQ(eval_quiet(c.text, &out), c.expected) << c.text;
  }
  std::string out;
  EXPECT_TRUE(std::isnan(eval_quiet("sgn(0/0)", &out)));
}

TEST_F(Expression, ParameterLookup) {
  set_params({{"L", 1.0}, {"w", 2.0}, {"L", 3.0}});
  EXPECT_EQ(evaluate("L"), 3.0);  // the later of two records of one name
  EXPECT_EQ(evaluate("l"), 0.0);  // names are case-sensitive
  EXPECT_EQ(evaluate("L*w"), 6.0);
  // A count larger than the table is never read past the table's end.
  quarzel::param_num = 1000;
  EXPECT_EQ(evaluate("w"), 2.0);
}

// Parsing stops at the first character that cannot continue; values pushed by an
// alternative that failed later stay on the stack, and the top one is the result.
TEST_F(Expression, PartialParses) {
  const Case cases[] = {
      {"2*(3+", 0, 3.0}, {"2+", 0, 2.0},      {"(1+2", 0, 3.0}, {"1 2", 0, 1.0},
      {"4)", 0, 4.0},    {"mm mm", 0, 0.001}, {"7;8", 0, 7.0},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(eval_quiet(c.text, &out), c.expected) << c.text;
    EXPECT_EQ(out, "") << c.text;
  }
}

TEST_F(Expression, NothingParsesGivesZeroAndOneWarning) {
  const char* texts[] = {"", "   ", "-mm", "-(1+2)", "+x", "*3", "_a", "%"};
  for (const char* text : texts) {
    std::string out;
    EXPECT_EQ(eval_quiet(text, &out), 0.0) << text;
    EXPECT_EQ(out, std::string("  WARNING: expression \"") + text + "\" has no value; 0.0 used\n");
  }
}

// Leftover values of one evaluation never reach the next one.
TEST_F(Expression, StacksAreEmptyBetweenEvaluations) {
  std::string out;
  EXPECT_EQ(eval_quiet("(1+2", &out), 3.0);
  EXPECT_EQ(eval_quiet("-mm", &out), 0.0);
  EXPECT_NE(out, "");
  EXPECT_EQ(eval_quiet("ab", &out), 0.0);  // no parameter "ab" (and no stale characters)
  set_params({{"b", 5.0}});
  EXPECT_EQ(eval_quiet("a", &out), 0.0);
  EXPECT_EQ(eval_quiet("b", &out), 5.0);
}

// Texts longer than 255 characters are evaluated whole.
TEST_F(Expression, LongTextIsEvaluatedWhole) {
  std::string sum = "1";
  for (int i = 1; i < 200; ++i) sum += "+1";
  ASSERT_GT(sum.size(), 255u);
  EXPECT_EQ(evaluate(sum.c_str()), 200.0);

  std::string spaced = std::string(300, ' ') + "2*mm";
  EXPECT_EQ(evaluate(spaced.c_str()), 0.002);

  std::string digits = "0." + std::string(400, '3');
  EXPECT_EQ(evaluate(digits.c_str()), 1.0 / 3.0);
}

// Every open parenthesis is one level of descent in the parser: text nested far deeper than any
// formula is refused with a warning and 0.0 instead of exhausting the stack.
TEST_F(Expression, DeepNestingIsRefused) {
  const auto nested = [](int levels) {
    return std::string(levels, '(') + "1" + std::string(levels, ')');
  };
  std::string out;
  EXPECT_EQ(eval_quiet(nested(100).c_str(), &out), 1.0);
  EXPECT_EQ(out, "");
  for (int levels : {101, 50000}) {
    EXPECT_EQ(eval_quiet(nested(levels).c_str(), &out), 0.0) << levels;
    EXPECT_NE(out.find("WARNING: expression \"((((("), std::string::npos) << out.substr(0, 200);
    EXPECT_NE(out.find("deeper than 100 levels; 0.0 used"), std::string::npos);
    EXPECT_LT(out.size(), 200u) << "the message quotes only the start of the text";
  }
  EXPECT_EQ(eval_quiet(("sin" + nested(200)).c_str(), &out), 0.0);
}

}  // namespace
