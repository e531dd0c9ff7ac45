#include "textio/reader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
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

  // Whether the statement just run filled each target with a value of its
  // own.
  bool filledEach() const { return !slashEnded_ && !anyNull_; }

  bool run(std::initializer_list<ReadTarget> targets, std::string_view skipped = {}) {
    skipped_ = skipped;
    src_.valueMisfit = false;
    const bool ok = runStatement(targets);
    if (ok) {
      src_.lastLine = line_;
      src_.valuesEnd = std::min(pos_, line_.size());
    }
    if (src_.refuseDecimalComma && commaLine_ != 0) {
      // A decimal comma shifted the values: the statement either failed on
      // a later line, took values from one, or left a number over.
      if (!ok && src_.lineNo > commaLine_) return failDecimalComma();
      if (ok && (src_.lineNo > commaLine_ || numberLeftOver())) return failDecimalComma();
    }
    return ok;
  }

 private:
  bool runStatement(std::initializer_list<ReadTarget> targets) {
    if (targets.size() != 0) current_ = targets.begin();
    if (!nextLine()) return false;
    firstLine_ = src_.lineNo;
    if (targets.size() == 0) return true;  // a statement without targets skips its line
    const ReadTarget* t = targets.begin();
    const ReadTarget* end = targets.end();
    bool afterValue = false;  // a value was read and its separator not yet seen
    while (t != end) {
      current_ = t;
      if (!skipBlanks()) return false;
      char c = line_[pos_];
      if (c == ',') {
        if (afterValue) {
          noteDecimalComma(*(t - 1));
          afterValue = false;
        } else {
          ++t;  // a null value: its target keeps its value
          anyNull_ = true;
        }
        ++pos_;
        continue;
      }
      if (c == '/') {
        slashEnded_ = true;
        return true;  // the remaining targets keep their values
      }
      Token tok;
      if (!readToken(tok)) return false;
      // Copies of a repeat beyond the last target are dropped with the rest of
      // the line.
      for (int r = 0; r < tok.repeat && t != end; ++r, ++t) {
        current_ = t;
        if (!tok.null && !store(*t, tok)) return false;
      }
      if (tok.null) anyNull_ = true;
      afterValue = true;
    }
    // A comma right after the last value may split it too ("0,23" for one
    // value).
    if (afterValue && pos_ < line_.size() && line_[pos_] == ',') noteDecimalComma(*(end - 1));
    return true;
  }

  // A separator comma at pos_ with a digit right before and right after it:
  // the first one of the statement is kept, with the target that took the
  // digits before it.
  void noteDecimalComma(const ReadTarget& before) {
    if (commaLine_ != 0 || pos_ == 0 || pos_ + 1 >= line_.size()) return;
    if (!isDigit(line_[pos_ - 1]) || !isDigit(line_[pos_ + 1])) return;
    std::size_t b = pos_ - 1;
    while (b > 0 && !endsUndelimited(line_[b - 1])) --b;
    std::size_t e = pos_ + 1;
    while (e < line_.size() && !endsUndelimited(line_[e])) ++e;
    commaLine_ = src_.lineNo;
    commaText_.assign(line_, b, e - b);
    commaWhat_ = before.what;
  }

  // Whether the rest of the last line, after one separator, starts with a
  // number.
  bool numberLeftOver() const {
    if (slashEnded_) return false;
    std::size_t i = pos_;
    while (i < line_.size() && isBlank(line_[i])) ++i;
    if (i < line_.size() && line_[i] == ',') ++i;
    while (i < line_.size() && isBlank(line_[i])) ++i;
    std::size_t b = i;
    while (i < line_.size() && !endsUndelimited(line_[i])) ++i;
    return i > b && isRealSyntax(std::string_view(line_).substr(b, i - b));
  }

  bool failDecimalComma() {
    std::string pointed = commaText_;
    for (char& c : pointed)
      if (c == ',') c = '.';
    std::string m = "'" + commaText_ + "' reads as two values, since a comma separates values";
    if (!commaWhat_.empty()) {
      m += " (reading ";
      m += commaWhat_;
      m += ')';
    }
    m += ": write a decimal point (" + pointed + ") and separate values with blanks";
    if (err_ != nullptr) *err_ = "Error: " + src_.where(commaLine_) + ": " + m;
    return false;
  }

  // The quantity the statement was reading when it failed, if named.
  std::string_view quantity() const {
    if (current_ != nullptr) return current_->what;
    return skipped_;
  }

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

  // An error at a line: the text, the quantity being read (if named and
  // not already in the text) and, when the statement had begun on an earlier
  // line, a pointer to that line.
  bool fail(int lineNo, std::string_view what, bool named = false) {
    if (err_ == nullptr) return false;
    *err_ = "Error: " + src_.where(lineNo) + ": ";
    *err_ += what;
    const std::string_view q = quantity();
    if (!q.empty() && !named) {
      *err_ += "; expected ";
      *err_ += q;
    }
    if (!q.empty() && firstLine_ != 0 && lineNo > firstLine_ && current_ != nullptr) {
      *err_ += "; this read began on line " + std::to_string(firstLine_) +
               ": does that line hold too few values?";
    }
    return false;
  }

  std::string shown(const Token& tok) const {
    std::string m = "'";
    if (tok.quoted) m += quote_;
    m += tok.text;
    if (tok.quoted) m += quote_;
    m += '\'';
    return m;
  }

  bool failFound(std::string_view what, const Token& tok) {
    std::string m(what);
    m += ", found " + shown(tok);
    return fail(src_.lineNo, m);
  }

  // A value that is not what its target takes. Unnamed: "expected a number,
  // found 'x'"; named: "expected the first box length (a number), found 'x'".
  enum class Misfit { NotNumber, NotInteger, IntRange, RealRange };
  bool failValue(Misfit k, const Token& tok) {
    src_.valueMisfit = k == Misfit::NotNumber || k == Misfit::NotInteger;
    const std::string_view q = quantity();
    if (q.empty()) {
      switch (k) {
        case Misfit::NotNumber: return failFound("expected a number", tok);
        case Misfit::NotInteger: return failFound("expected an integer", tok);
        case Misfit::IntRange: return failFound("integer out of range", tok);
        case Misfit::RealRange: return failFound("real out of range", tok);
      }
    }
    const bool integer = current_ != nullptr && current_->kind == ReadTarget::Int;
    std::string m = "expected ";
    m += q;
    m += integer ? " (an integer)" : " (a number)";
    m += ", found " + shown(tok);
    if (k == Misfit::IntRange) m += ", beyond the range of an integer";
    if (k == Misfit::RealRange) m += ", beyond the range of a real";
    return fail(src_.lineNo, m, true);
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
          if (!tok.quoted && isRealSyntax(tok.text)) return failValue(Misfit::NotInteger, tok);
          return failValue(Misfit::NotNumber, tok);
        }
        std::size_t i = 0;
        bool negative = tok.text[0] == '-';
        if (tok.text[0] == '-' || tok.text[0] == '+') i = 1;
        long long v = 0;
        for (; i < tok.text.size(); ++i) {
          v = v * 10 + (tok.text[i] - '0');
          if (v > static_cast<long long>(INT_MAX) + 1)
            return failValue(Misfit::IntRange, tok);
        }
        if (negative) v = -v;
        if (v > INT_MAX || v < INT_MIN) return failValue(Misfit::IntRange, tok);
        *t.i = static_cast<int>(v);
        return true;
      }
      case ReadTarget::Real: {
        if (tok.quoted || !isRealSyntax(tok.text)) return failValue(Misfit::NotNumber, tok);
        std::string clean = tok.text;
        for (char& c : clean)
          if (c == 'd' || c == 'D') c = 'e';
        errno = 0;
        float v = std::strtof(clean.c_str(), nullptr);
        // Underflow rounds towards zero and is accepted; overflow is not.
        if (!std::isfinite(v) || (errno == ERANGE && std::fabs(v) >= 1.0f))
          return failValue(Misfit::RealRange, tok);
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
  int firstLine_ = 0;                     // the statement's first line
  const ReadTarget* current_ = nullptr;   // the target being read
  std::string_view skipped_;              // what a statement without targets skips
  bool slashEnded_ = false;
  bool anyNull_ = false;                  // a null value left a target as it was
  int commaLine_ = 0;                     // line of the first digit,digit comma
  std::string commaText_;                 // the value around it, as typed
  std::string_view commaWhat_;            // the quantity before it
};

}  // namespace

bool readStatement(TextSource& src, std::initializer_list<ReadTarget> targets, std::string* err) {
  return StatementReader(src, err).run(targets);
}

bool skipLine(TextSource& src, std::string_view skipped, std::string* err) {
  return StatementReader(src, err).run({}, skipped);
}

std::size_t valuesOnLine(std::string_view line, std::initializer_list<ReadTarget> targets) {
  std::istringstream in{std::string(line)};
  TextSource src;
  src.in = &in;
  StatementReader reader(src, nullptr);
  if (!reader.run(targets) || !reader.filledEach() || src.lineNo != 1) return std::string::npos;
  return src.valuesEnd;
}

std::string_view textAfterValues(const TextSource& src) {
  return std::string_view(src.lastLine).substr(std::min(src.valuesEnd, src.lastLine.size()));
}

}  // namespace korva
