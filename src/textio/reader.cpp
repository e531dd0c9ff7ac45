#include "textio/reader.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace korva {

bool readRawLine(TextSource& src, std::string* line) {
  src.lineTooLong = false;
  if (src.in == nullptr) return false;
  line->clear();
  std::streambuf* buf = src.in->rdbuf();
  if (buf == nullptr) return false;
  using Traits = std::char_traits<char>;
  bool any = false;
  for (;;) {
    const int c = buf->sbumpc();
    if (Traits::eq_int_type(c, Traits::eof())) {
      src.in->setstate(std::ios::eofbit);
      if (!any) {
        src.in->setstate(std::ios::failbit);
        return false;
      }
      break;
    }
    any = true;
    if (c == '\n') break;
    // One character beyond the bound may still be the carriage return of a
    // CR LF line end.
    if (line->size() > kMaxLineLength) {
      ++src.lineNo;
      src.lineTooLong = true;
      return false;
    }
    line->push_back(Traits::to_char_type(c));
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  if (line->size() > kMaxLineLength) {
    ++src.lineNo;
    src.lineTooLong = true;
    return false;
  }
  ++src.lineNo;
  return true;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool endsUndelimited(char c) { return isBlank(c) || c == ',' || c == '/'; }

// Syntax of a real: [sign] (digits [. digits*] | . digits) [(e|E|d|D) [sign] digits].
bool isRealSyntax(std::string_view t) {
  std::size_t i = 0, n = t.size();
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t intDigits = 0, fracDigits = 0;
  while (i < n && isDigit(t[i])) ++i, ++intDigits;
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && isDigit(t[i])) ++i, ++fracDigits;
  }
  if (intDigits + fracDigits == 0) return false;
  if (i < n && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < n && isDigit(t[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == n;
}

// Syntax of an integer: [sign] digits.
bool isIntSyntax(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  if (i == t.size()) return false;
  for (; i < t.size(); ++i)
    if (!isDigit(t[i])) return false;
  return true;
}

// One value as it stands in the input: its text (delimiters removed and
// doubled delimiters undoubled for a quoted text) and how to show it in a
// message.
struct Token {
  std::string text;
  bool quoted = false;
  bool null = false;  // r*: null values
  int repeat = 1;
};

class StatementReader {
 public:
  StatementReader(TextSource& src, std::string* err) : src_(src), err_(err) {}

  bool run(std::initializer_list<ReadTarget> targets) {
    if (!nextLine()) return false;
    if (targets.size() == 0) return true;  // a statement without targets skips its line
    const ReadTarget* t = targets.begin();
    const ReadTarget* end = targets.end();
    bool afterValue = false;  // a value was read and its separator not yet seen
    while (t != end) {
      if (!skipBlanks()) return false;
      char c = line_[pos_];
      if (c == ',') {
        ++pos_;
        if (afterValue) {
          afterValue = false;
        } else {
          ++t;  // a null value: its target keeps its value
        }
        continue;
      }
      if (c == '/') return true;  // the remaining targets keep their values
      Token tok;
      if (!readToken(tok)) return false;
      // Copies of a repeat beyond the last target are dropped with the rest of
      // the line.
      for (int r = 0; r < tok.repeat && t != end; ++r, ++t) {
        if (!tok.null && !store(*t, tok)) return false;
      }
      afterValue = true;
    }
    return true;
  }

 private:
  // The end of the file is reported at the line that is missing.
  bool nextLine() {
    if (readRawLine(src_, &line_)) {
      pos_ = 0;
      return true;
    }
    if (src_.lineTooLong) {
      return fail(src_.lineNo,
                  "line longer than " + std::to_string(kMaxLineLength) + " characters (64 KiB)");
    }
    return fail(src_.lineNo + 1, "end of file inside a read statement");
  }

  bool fail(int lineNo, std::string_view what) {
    if (err_ != nullptr) {
      *err_ = "Error: " + src_.where(lineNo) + ": ";
      *err_ += what;
    }
    return false;
  }
  bool failFound(std::string_view what, const Token& tok) {
    std::string m(what);
    m += ", found '";
    if (tok.quoted) m += quote_;
    m += tok.text;
    if (tok.quoted) m += quote_;
    m += '\'';
    return fail(src_.lineNo, m);
  }

  // Moves to the next character that is not a blank, taking new lines as
  // needed; the end of a line separates like a blank.
  bool skipBlanks() {
    for (;;) {
      while (pos_ < line_.size() && isBlank(line_[pos_])) ++pos_;
      if (pos_ < line_.size()) return true;
      if (!nextLine()) return false;
    }
  }

  // Reads one value, with its repeat count r* if it has one.
  bool readToken(Token& tok) {
    std::size_t start = pos_;
    std::size_t i = pos_;
    while (i < line_.size() && isDigit(line_[i])) ++i;
    if (i > start && i < line_.size() && line_[i] == '*') {
      std::string_view digits(line_.data() + start, i - start);
      long r = 0;
      for (char c : digits) {
        r = r * 10 + (c - '0');
        if (r > INT_MAX) break;
      }
      if (r < 1 || r > INT_MAX) {
        tok.text = std::string(line_, start, i + 1 - start);
        return failFound(
            r < 1 ? "expected a repeat count of at least 1" : "repeat count out of range", tok);
      }
      tok.repeat = static_cast<int>(r);
      pos_ = i + 1;
      if (pos_ >= line_.size() || endsUndelimited(line_[pos_])) {
        tok.null = true;
        return true;
      }
    }
    char c = line_[pos_];
    if (c == '\'' || c == '"') return readQuoted(tok, c);
    std::size_t b = pos_;
    while (pos_ < line_.size() && !endsUndelimited(line_[pos_])) ++pos_;
    tok.text.assign(line_, b, pos_ - b);
    return true;
  }

  // A delimited text; a doubled delimiter stands for one, and the text may
  // run on to the next line (the line end adds nothing to it).
  bool readQuoted(Token& tok, char q) {
    tok.quoted = true;
    quote_ = q;
    ++pos_;
    for (;;) {
      if (pos_ >= line_.size()) {
        if (!nextLine()) return false;
        continue;
      }
      char c = line_[pos_++];
      if (c == q) {
        if (pos_ < line_.size() && line_[pos_] == q) {
          ++pos_;
        } else if (pos_ < line_.size() && !endsUndelimited(line_[pos_])) {
          // 'ab'cd: the text must end at a separator.
          Token rest;
          std::size_t b = pos_;
          while (pos_ < line_.size() && !endsUndelimited(line_[pos_])) ++pos_;
          rest.text.assign(line_, b, pos_ - b);
          std::string what = "expected a blank, comma or slash after ";
          what += q;
          what += tok.text;
          what += q;
          return failFound(what, rest);
        } else {
          return true;
        }
      }
      tok.text += c;
    }
  }

  bool store(const ReadTarget& t, const Token& tok) {
    switch (t.kind) {
      case ReadTarget::Text: {
        std::size_t n = std::min(tok.text.size(), static_cast<std::size_t>(t.textLen));
        std::memcpy(t.text, tok.text.data(), n);
        std::memset(t.text + n, ' ', static_cast<std::size_t>(t.textLen) - n);
        return true;
      }
      case ReadTarget::WholeText:
        *t.whole = tok.text;
        return true;
      case ReadTarget::Int: {
        if (tok.quoted || !isIntSyntax(tok.text)) {
          if (!tok.quoted && isRealSyntax(tok.text)) return failFound("expected an integer", tok);
          return failFound("expected a number", tok);
        }
        std::size_t i = 0;
        bool negative = tok.text[0] == '-';
        if (tok.text[0] == '-' || tok.text[0] == '+') i = 1;
        long long v = 0;
        for (; i < tok.text.size(); ++i) {
          v = v * 10 + (tok.text[i] - '0');
          if (v > static_cast<long long>(INT_MAX) + 1)
            return failFound("integer out of range", tok);
        }
        if (negative) v = -v;
        if (v > INT_MAX || v < INT_MIN) return failFound("integer out of range", tok);
        *t.i = static_cast<int>(v);
        return true;
      }
      case ReadTarget::Real: {
        if (tok.quoted || !isRealSyntax(tok.text)) return failFound("expected a number", tok);
        std::string clean = tok.text;
        for (char& c : clean)
          if (c == 'd' || c == 'D') c = 'e';
        errno = 0;
        float v = std::strtof(clean.c_str(), nullptr);
        // Underflow rounds towards zero and is accepted; overflow is not.
        if (!std::isfinite(v) || (errno == ERANGE && std::fabs(v) >= 1.0f))
          return failFound("real out of range", tok);
        *t.r = v;
        return true;
      }
    }
    return true;
  }

  TextSource& src_;
  std::string* err_;
  std::string line_;
  std::size_t pos_ = 0;
  char quote_ = '\'';
};

}  // namespace

bool readStatement(TextSource& src, std::initializer_list<ReadTarget> targets, std::string* err) {
  return StatementReader(src, err).run(targets);
}

}  // namespace korva
