#include "textio/layout.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace korva {

// The parsed form: a flat list of items. A group is an Open item, its items
// and a Close item; Open knows its Close and Close its Open, so rendering
// walks the list with a small stack of repeat counters and never re-parses.
struct LayoutItem {
  enum Kind { Literal, Blanks, Slash, Scale, TextField, IntField, FixedField, ExpField, Open, Close, End };
  Kind kind;
  int repeat = 1;      // data descriptors, groups, slash
  int w = 0;           // field width; for A, 0 means the value's full length
  int d = 0;           // digits after the point; for Scale, the factor k
  int partner = 0;     // Open: index of its Close; Close: index of its Open
  std::size_t litBegin = 0, litLen = 0;  // Literal: its text in LayoutProgram::literals
};

struct LayoutProgram {
  std::vector<LayoutItem> items;  // ends with the End item
  std::string literals;           // the literal texts, apostrophes undoubled
  int reuseFrom = 0;              // item where a reused layout restarts
  bool reuseHasData = false;      // whether the reused part takes any value
  int maxDepth = 0;               // deepest group nesting
};

namespace {

bool needsValue(LayoutItem::Kind k) {
  return k == LayoutItem::TextField || k == LayoutItem::IntField || k == LayoutItem::FixedField ||
         k == LayoutItem::ExpField;
}

class LayoutParser {
 public:
  explicit LayoutParser(std::string_view text) : s_(text) {}

  LayoutProgram parse() {
    LayoutProgram p;
    skipBlanks();
    if (!eat('(')) fail("expected '('");
    parseItems(p, 0);
    if (!eat(')')) fail("expected ',' or ')'");
    skipBlanks();
    if (pos_ != s_.size()) fail("text after the closing ')'");
    LayoutItem end;
    end.kind = LayoutItem::End;
    p.items.push_back(end);
    for (std::size_t i = static_cast<std::size_t>(p.reuseFrom); i < p.items.size(); ++i)
      if (needsValue(p.items[i].kind)) p.reuseHasData = true;
    return p;
  }

 private:
  [[noreturn]] void fail(const char* what) const {
    throw std::invalid_argument("layout \"" + std::string(s_) + "\": " + what + " at column " +
                                std::to_string(pos_ + 1));
  }

  void skipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  bool eat(char c) {
    skipBlanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  char peek() {
    skipBlanks();
    return pos_ < s_.size() ? s_[pos_] : '\0';
  }
  static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  // An unsigned count, or -1 when no digit stands here.
  int number() {
    skipBlanks();
    if (pos_ >= s_.size() || !isDigit(s_[pos_])) return -1;
    long n = 0;
    while (pos_ < s_.size() && isDigit(s_[pos_])) {
      n = n * 10 + (s_[pos_++] - '0');
      if (n > 100000) fail("count too large");
    }
    return static_cast<int>(n);
  }
  int requiredNumber(const char* what) {
    int n = number();
    if (n < 0) fail(what);
    return n;
  }

  // items := item (',' item)*, where a '/' or a kP needs no comma after it
  // and a '/' none before it ("1PE15.6", "'text'/", "/A6").
  void parseItems(LayoutProgram& p, int depth) {
    if (depth > p.maxDepth) p.maxDepth = depth;
    if (peek() == ')') return;  // "()": an empty record
    for (;;) {
      LayoutItem::Kind last = parseItem(p, depth);
      char c = peek();
      if (c == ',') {
        ++pos_;
        continue;
      }
      if (c == ')') return;
      if (c == '/' || last == LayoutItem::Slash || last == LayoutItem::Scale) continue;
      fail("expected ',' or ')'");
    }
  }

  LayoutItem::Kind parseItem(LayoutProgram& p, int depth) {
    LayoutItem it;
    char c = peek();
    if (c == '\'' || c == '"') {
      it.kind = LayoutItem::Literal;
      it.litBegin = p.literals.size();
      char q = c;
      ++pos_;
      for (;;) {
        if (pos_ >= s_.size()) fail("unterminated text");
        char ch = s_[pos_++];
        if (ch == q) {
          if (pos_ < s_.size() && s_[pos_] == q) {
            ++pos_;
          } else {
            break;
          }
        }
        p.literals += ch;
      }
      it.litLen = p.literals.size() - it.litBegin;
      p.items.push_back(it);
      return it.kind;
    }
    bool negative = false, signedCount = false;
    if (c == '-' || c == '+') {  // only a scale factor takes a sign
      negative = c == '-';
      signedCount = true;
      ++pos_;
    }
    int count = number();
    char letter = upper(peek());
    if (signedCount && letter != 'P') fail("a sign only goes with a scale factor");
    if (count == 0 && letter != 'P') fail("a count must be at least 1");
    if (letter == '\0') fail("unexpected end of the layout");
    ++pos_;
    switch (letter) {
      case 'X':
        it.kind = LayoutItem::Blanks;
        it.w = count < 0 ? 1 : count;
        break;
      case '/':
        it.kind = LayoutItem::Slash;
        it.repeat = count < 0 ? 1 : count;
        break;
      case 'P':
        if (count < 0) fail("a scale factor needs its count");
        it.kind = LayoutItem::Scale;
        it.d = negative ? -count : count;
        break;
      case 'A':
        it.kind = LayoutItem::TextField;
        it.repeat = count < 0 ? 1 : count;
        it.w = number();
        if (it.w == 0) fail("a width must be at least 1");
        if (it.w < 0) it.w = 0;
        break;
      case 'I':
        it.kind = LayoutItem::IntField;
        it.repeat = count < 0 ? 1 : count;
        it.w = requiredNumber("expected the width of I");
        if (it.w == 0) fail("a width must be at least 1");
        break;
      case 'F':
      case 'E':
        it.kind = letter == 'F' ? LayoutItem::FixedField : LayoutItem::ExpField;
        it.repeat = count < 0 ? 1 : count;
        it.w = requiredNumber("expected the field width");
        if (it.w == 0) fail("a width must be at least 1");
        if (!eat('.')) fail("expected '.' and the digits after the point");
        it.d = requiredNumber("expected the digits after the point");
        if (it.d > 40) fail("more than 40 digits after the point");
        break;
      case '(': {
        if (depth >= 15) fail("groups nested too deeply");
        it.kind = LayoutItem::Open;
        it.repeat = count < 0 ? 1 : count;
        int open = static_cast<int>(p.items.size());
        p.items.push_back(it);
        parseItems(p, depth + 1);
        if (!eat(')')) fail("expected ',' or ')'");
        LayoutItem close;
        close.kind = LayoutItem::Close;
        close.partner = open;
        p.items[static_cast<std::size_t>(open)].partner = static_cast<int>(p.items.size());
        p.items.push_back(close);
        if (depth == 0) p.reuseFrom = open;
        return LayoutItem::Open;
      }
      default:
        --pos_;
        fail("unknown descriptor");
    }
    p.items.push_back(it);
    return it.kind;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

[[noreturn]] void kindFault(const Layout& layout, const char* what) {
  throw std::invalid_argument("layout \"" + layout.source + "\": " + what);
}

void appendRight(std::string& out, const char* s, std::size_t len, int w) {
  if (len > static_cast<std::size_t>(w)) {
    out.append(static_cast<std::size_t>(w), '*');
    return;
  }
  out.append(static_cast<std::size_t>(w) - len, ' ');
  out.append(s, len);
}

// A real that is not a number or is infinite, in a field of w columns.
void appendNonFinite(std::string& out, float x, int w) {
  if (std::isnan(x)) {
    appendRight(out, "NaN", 3, w);
  } else if (x < 0) {
    if (w >= 9) appendRight(out, "-Infinity", 9, w);
    else appendRight(out, "-Inf", 4, w);
  } else {
    if (w >= 8) appendRight(out, "Infinity", 8, w);
    else appendRight(out, "Inf", 3, w);
  }
}

}  // namespace

int fixedDigits(char* buf, std::size_t size, float ax, int d) {
  // A float times 10^d for d <= 12 is exact in double (24 bits of the float
  // and at most 28 of 5^d), and below 2^53 it is a whole number once
  // rounded: nearbyint rounds that exact value, ties to even, as the full
  // conversion does, so the digits are the same.
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4,  1e5,  1e6,
                                      1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
  const double v = static_cast<double>(ax);
  if (d >= 0 && d <= 12 && v < 1e15 / kPow10[d] && size >= 40) {
    auto q = static_cast<std::uint64_t>(std::nearbyint(v * kPow10[d]));
    char rev[24];
    int k = 0;
    do {
      rev[k++] = static_cast<char>('0' + q % 10);
      q /= 10;
    } while (q != 0);
    while (k < d + 1) rev[k++] = '0';  // at least one digit before the point
    int n = 0;
    for (int i = k - 1; i >= 0; --i) {
      buf[n++] = rev[i];
      if (i == d && d > 0) buf[n++] = '.';
    }
    return n;
  }
  const std::to_chars_result r =
      std::to_chars(buf, buf + size, v, std::chars_format::fixed, d);
  if (r.ec != std::errc{}) return -1;
  return static_cast<int>(r.ptr - buf);
}

namespace {

// Fw.d: the value rounded to d digits after the point. The zero before the
// point is dropped ("-.500"), except in a field that would then hold no
// digit at all (0.3 in F3.0 gives "0."). A negative value that rounds to
// zero keeps its minus sign ("-.00"), as does a negative zero.
void appendFixed(std::string& out, float x, int w, int d) {
  if (!std::isfinite(x)) return appendNonFinite(out, x, w);
  char buf[128];  // a sign, 39 digits of the largest float, the point, d <= 40 digits
  // Rounded as printf's %.*f rounds (the exact value, ties to even).
  int n = fixedDigits(buf + 1, sizeof buf - 1, std::fabs(x), d);
  if (n < 0 || n >= static_cast<int>(sizeof buf) - 2) return appendRight(out, "", static_cast<std::size_t>(w) + 1, w);
  char* s = buf + 1;
  if (d == 0) s[n++] = '.';    // "4" -> "4."
  if (s[0] == '0' && d > 0) {  // "0.500" -> ".500"
    ++s;
    --n;
  }
  if (std::signbit(x)) {
    *--s = '-';
    ++n;
  }
  appendRight(out, s, static_cast<std::size_t>(n), w);
}

// Ew.d under scale factor k: with k = 0 the mantissa is .d1...dd; with
// 0 < k the mantissa has k digits before the point and d - k + 1 after it;
// with k < 0 it starts with the point and -k zeros, then d + k digits. Then
// E, the exponent's sign and two digits. Zero has exponent +00 and, having
// no digit for before the point, always starts with the point.
void appendExp(std::string& out, float x, int w, int d, int k) {
  if (!std::isfinite(x)) return appendNonFinite(out, x, w);
  int sig = k > 0 ? d + 1 : d + k;  // significant digits shown
  if (sig <= 0 || sig > 41 || k > d + 1) return appendRight(out, "", static_cast<std::size_t>(w) + 1, w);
  char digits[64];
  int exponent = 0;  // x = 0.d1d2... * 10^exponent
  double ax = std::fabs(static_cast<double>(x));
  if (ax == 0) {
    std::memset(digits, '0', static_cast<std::size_t>(sig));
  } else {
    char buf[80];  // D.DDDe+XX, rounded as printf's %.*e rounds
    *std::to_chars(buf, buf + sizeof buf - 1, ax, std::chars_format::scientific, sig - 1).ptr = '\0';
    digits[0] = buf[0];
    const char* p = buf + 1;
    if (*p == '.') ++p;
    for (int i = 1; i < sig; ++i) digits[i] = *p++;
    exponent = std::atoi(p + 1) + 1;
  }
  char body[128];
  int n = 0;
  if (std::signbit(x)) body[n++] = '-';
  if (k > 0 && ax == 0) {
    // Zero has no digit to put before the point: ".0000E+00".
    if (sig == k) body[n++] = '0';
    body[n++] = '.';
    std::memset(body + n, '0', static_cast<std::size_t>(sig - k));
    n += sig - k;
  } else if (k > 0) {
    std::memcpy(body + n, digits, static_cast<std::size_t>(k));
    n += k;
    body[n++] = '.';
    std::memcpy(body + n, digits + k, static_cast<std::size_t>(sig - k));
    n += sig - k;
  } else {
    body[n++] = '.';
    for (int i = 0; i < -k; ++i) body[n++] = '0';
    std::memcpy(body + n, digits, static_cast<std::size_t>(sig));
    n += sig;
  }
  int e = ax == 0 ? 0 : exponent - k;
  int ae = e < 0 ? -e : e;
  body[n++] = 'E';
  body[n++] = e < 0 ? '-' : '+';
  if (ae > 99) body[n++] = static_cast<char>('0' + ae / 100);
  body[n++] = static_cast<char>('0' + ae / 10 % 10);
  body[n++] = static_cast<char>('0' + ae % 10);
  appendRight(out, body, static_cast<std::size_t>(n), w);
}

void appendInt(std::string& out, int v, int w) {
  char buf[24];
  const int n = static_cast<int>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf);
  appendRight(out, buf, static_cast<std::size_t>(n), w);
}

// Aw: a longer text is cut to its first w characters, a shorter one is
// right-justified; A alone writes the text in full.
void appendText(std::string& out, std::string_view s, int w) {
  if (w == 0) {
    out.append(s);
  } else if (s.size() >= static_cast<std::size_t>(w)) {
    out.append(s.substr(0, static_cast<std::size_t>(w)));
  } else {
    out.append(static_cast<std::size_t>(w) - s.size(), ' ');
    out.append(s);
  }
}

}  // namespace

Layout parseLayout(std::string_view text) {
  Layout layout;
  layout.source = std::string(text);
  layout.program = std::make_shared<const LayoutProgram>(LayoutParser(text).parse());
  return layout;
}

namespace {

void renderLayoutInto(std::string& out, const Layout& layout, std::span<const Value> values) {
  const LayoutProgram& p = *layout.program;
  const LayoutItem* items = p.items.data();
  struct Frame {
    int open;
    int left;
  };
  Frame stack[16];
  int depth = 0;
  std::size_t next = 0;  // next value to place
  int scale = 0;         // the kP in effect, for E fields
  int pc = 0;
  for (;;) {
    const LayoutItem& it = items[pc];
    switch (it.kind) {
      case LayoutItem::Literal:
        out.append(p.literals, it.litBegin, it.litLen);
        break;
      case LayoutItem::Blanks:
        // nX writes its blanks even at the end of a record.
        out.append(static_cast<std::size_t>(it.w), ' ');
        break;
      case LayoutItem::Slash:
        out.append(static_cast<std::size_t>(it.repeat), '\n');
        break;
      case LayoutItem::Scale:
        scale = it.d;
        break;
      case LayoutItem::Open:
        stack[depth++] = Frame{pc, it.repeat};
        break;
      case LayoutItem::Close:
        if (--stack[depth - 1].left > 0) {
          pc = stack[depth - 1].open;
        } else {
          --depth;
        }
        break;
      case LayoutItem::End:
        if (next == values.size()) {
          out += '\n';
          return;
        }
        if (!p.reuseHasData) kindFault(layout, "values remain but the layout takes none");
        out += '\n';
        pc = p.reuseFrom;
        continue;
      case LayoutItem::TextField:
      case LayoutItem::IntField:
      case LayoutItem::FixedField:
      case LayoutItem::ExpField:
        for (int r = 0; r < it.repeat; ++r) {
          if (next == values.size()) {
            out += '\n';
            return;
          }
          const Value& v = values[next++];
          if (it.kind == LayoutItem::TextField) {
            if (v.kind != Value::Text) kindFault(layout, "a number for an A field");
            appendText(out, v.s, it.w);
          } else if (it.kind == LayoutItem::IntField) {
            if (v.kind != Value::Int) kindFault(layout, "a value that is not an integer for an I field");
            appendInt(out, v.i, it.w);
          } else {
            if (v.kind != Value::Real) kindFault(layout, "a value that is not a real for an F or E field");
            if (it.kind == LayoutItem::FixedField) {
              appendFixed(out, v.r, it.w, it.d);
            } else {
              appendExp(out, v.r, it.w, it.d, scale);
            }
          }
        }
        break;
    }
    ++pc;
  }
}

}  // namespace

std::string renderLayout(const Layout& layout, std::span<const Value> values) {
  if (!layout.program) throw std::invalid_argument("layout used before parseLayout");
  std::string out;
  out.reserve(128);
  renderLayoutInto(out, layout, values);
  return out;
}

std::string renderLayout(const Layout& layout, std::initializer_list<Value> values) {
  return renderLayout(layout, std::span<const Value>(values.begin(), values.size()));
}

void writeLayout(std::ostream& out, const Layout& layout, std::initializer_list<Value> values) {
  out << renderLayout(layout, std::span<const Value>(values.begin(), values.size()));
}

}  // namespace korva
