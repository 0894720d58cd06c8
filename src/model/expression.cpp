#include "model/expression.h"

// GCC 12 reports a use-after-free inside boost::shared_ptr's reference count when the
// grammar's helper is inlined; it is a known false positive of that compiler.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#include <boost/spirit/include/classic_core.hpp>
#pragma GCC diagnostic pop
#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "model/model_store.h"
#include "model/report.h"

namespace quarzel {

namespace {

namespace sp = BOOST_SPIRIT_CLASSIC_NS;

// The parser's working stacks: values pushed by literals, names and results, and the
// characters of the identifier being matched. Both are empty between evaluations.
std::vector<double> value_stack;
std::vector<char> char_stack;

// The parameters and the time of the evaluation going on.
struct Scope {
  const ModelStore* store;
  double time;
};
Scope scope{&model_store, 0.0};

// One evaluation at a time: the view and an analysis on a worker thread both evaluate, and the
// grammar's rules, built on the first parse, are shared.
std::mutex evaluation;

double pop_value() {
  if (value_stack.empty()) return 0.0;
  const double v = value_stack.back();
  value_stack.pop_back();
  return v;
}

// Number literals are converted in the C locale, whatever locale the window toolkit set,
// so that "0.5" never depends on the user's decimal comma.
double literal_value(const char* first, const char* last) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const std::string text(first, last);
  return strtod_l(text.c_str(), nullptr, c_locale);
}

double parameter_value(const std::string& name) {
  double value = 0.0;
  const std::vector<Parameter>& table = scope.store->param;
  const int count = scope.store->param_num;
  const std::size_t n = std::min(table.size(), static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t i = 0; i < n; ++i)
    if (name == table[i].name) value = table[i].value;  // the last record of that name wins
  return value;
}

double sign_of(double x) {
  return x != 0.0 ? x / std::fabs(x) : 0.0;
}

double switch_of(double a, double b, double c, double d) {
  if (a > 0.0) return b;
  if (a == 0.0) return c;
  if (a < 0.0) return d;
  return 0.0;  // NaN selects none of the three
}

struct push_number {
  void operator()(const char* first, const char* last) const {
    value_stack.push_back(literal_value(first, last));
  }
};

struct push_time {
  void operator()(const char*, const char*) const { value_stack.push_back(scope.time); }
};

struct push_char {
  void operator()(char c) const { char_stack.push_back(c); }
};

struct look_up {
  void operator()(const char*, const char*) const {
    const std::string name(char_stack.begin(), char_stack.end());
    char_stack.clear();
    value_stack.push_back(parameter_value(name));
  }
};

// Pops b, then a, and pushes op(a, b).
template <double (*op)(double, double)>
struct binary {
  void operator()(const char*, const char*) const {
    const double b = pop_value();
    const double a = pop_value();
    value_stack.push_back(op(a, b));
  }
};

template <double (*op)(double)>
struct unary {
  void operator()(const char*, const char*) const { value_stack.push_back(op(pop_value())); }
};

struct do_switch {
  void operator()(const char*, const char*) const {
    const double d = pop_value();
    const double c = pop_value();
    const double b = pop_value();
    const double a = pop_value();
    value_stack.push_back(switch_of(a, b, c, d));
  }
};

double add(double a, double b) {
  return a + b;
}
double subtract(double a, double b) {
  return a - b;
}
double multiply(double a, double b) {
  return a * b;
}
double divide(double a, double b) {
  return a / b;
}
double power(double a, double b) {
  return std::pow(a, b);
}
double sine(double x) {
  return std::sin(x);
}
double cosine(double x) {
  return std::cos(x);
}
double arc_sine(double x) {
  return std::asin(x);
}
double arc_cosine(double x) {
  return std::acos(x);
}

// "^" sits with "*" and "/" and, like them, associates to the left: 2^3^2 is 64. There is no
// unary sign; a sign belongs to a number literal only.
struct calculator : public sp::grammar<calculator> {
  template <typename ScannerT>
  struct definition {
    explicit definition(const calculator&) {
      using sp::ch_p;
      using sp::str_p;
      const auto digits = +sp::digit_p;
      const auto mantissa = (digits >> !(ch_p('.') >> *sp::digit_p)) | (ch_p('.') >> digits);
      const auto exponent = (ch_p('e') | ch_p('E')) >> !sp::sign_p >> digits;
      // The exponent is optional as a whole, so "3em" and "2e" stop after the digits.
      const auto number = sp::lexeme_d[!sp::sign_p >> mantissa >> !exponent];
      const auto name_char = sp::alnum_p[push_char()] | ch_p('_')[push_char()];
      const auto identifier = sp::lexeme_d[sp::alpha_p[push_char()] >> *name_char];

      expression =
          term >> *((ch_p('+') >> term)[binary<add>()] | (ch_p('-') >> term)[binary<subtract>()]);
      term = factor >>
             *((ch_p('*') >> factor)[binary<multiply>()] | (ch_p('/') >> factor)[binary<divide>()] |
               (ch_p('^') >> factor)[binary<power>()]);
      factor = number[push_number()] | group | function | identifier[look_up()];
      group = ch_p('(') >> expression >> ch_p(')');
      function =
          str_p("time")[push_time()] | (str_p("sin") >> group)[unary<sine>()] |
          (str_p("cos") >> group)[unary<cosine>()] | (str_p("asin") >> group)[unary<arc_sine>()] |
          (str_p("acos") >> group)[unary<arc_cosine>()] |
          (str_p("sgn") >> group)[unary<sign_of>()] | (str_p("SWITCH") >> arguments4)[do_switch()];
      arguments4 = ch_p('(') >> expression >> ch_p(',') >> expression >> ch_p(',') >> expression >>
                   ch_p(',') >> expression >> ch_p(')');
    }
    sp::rule<ScannerT> expression, term, factor, group, function, arguments4;
    const sp::rule<ScannerT>& start() const { return expression; }
  };
};

const calculator& the_calculator() {
  static const calculator grammar;  // its rules are built on the first parse and kept
  return grammar;
}

// The parser descends once per open parenthesis; deeper text would exhaust the stack. No
// formula a user writes comes near this.
constexpr int kMaxNesting = 100;

int nesting_depth(const char* text) {
  int depth = 0, deepest = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '(') deepest = std::max(deepest, ++depth);
    if (*c == ')') --depth;
  }
  return deepest;
}

}  // namespace

double evaluate(const char* text) {
  return evaluate_in(text, model_store, time);
}

double evaluate_in(const char* text, const ModelStore& store, double at_time) {
  const std::lock_guard<std::mutex> one_at_a_time(evaluation);
  scope = {&store, at_time};
  if (nesting_depth(text) > kMaxNesting) {
    report_warning(
        "  WARNING: expression \"%.40s...\" nests parentheses deeper than %d levels; 0.0 used\n",
        text, kMaxNesting);
    return 0.0;
  }
  // The whole text is parsed in place: no fixed buffer, so a long expression is neither cut
  // nor overflows anything.
  sp::parse(text, the_calculator(), sp::space_p);
  const bool has_value = !value_stack.empty();
  const double result = has_value ? value_stack.back() : 0.0;
  value_stack.clear();
  char_stack.clear();
  if (!has_value) report_warning("  WARNING: expression \"%s\" has no value; 0.0 used\n", text);
  return result;
}

}  // namespace quarzel
