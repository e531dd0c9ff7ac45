#include "calibrate/fit_parameters.h"

#include <cmath>

#include "textio/number_parse.h"
#include "textio/number_text.h"

namespace korva {

namespace {

Error refused(std::string message) { return Error::plain(std::move(message)); }

// The deck's field of a real quantity, by name.
const float* realField(std::string_view name, const CaseStore& s) {
  struct Field {
    std::string_view name;
    float CaseStore::*member;
  };
  static constexpr Field kFields[] = {
      {"sectionDim1", &CaseStore::sectionDim1},
      {"sectionDim2", &CaseStore::sectionDim2},
      {"initialFillLength", &CaseStore::initialFillLength},
      {"tendbm", &CaseStore::tendbm},
      {"boxLen1", &CaseStore::boxLen1},
      {"boxLen2", &CaseStore::boxLen2},
      {"akshll", &CaseStore::akshll},
      {"expn1", &CaseStore::expn1},
      {"expn2", &CaseStore::expn2},
      {"fracsh", &CaseStore::fracsh},
      {"domainLeadLength", &CaseStore::domainLeadLength},
      {"domainLength", &CaseStore::domainLength},
      {"baseDispersion", &CaseStore::baseDispersion},
      {"rho", &CaseStore::rho},
  };
  for (const Field& f : kFields)
    if (f.name == name) return &(s.*f.member);
  return nullptr;
}

}  // namespace

Result<std::vector<FitParameter>> parseFitParameters(std::string_view text) {
  std::vector<FitParameter> list;
  if (text.empty()) return refused("--fit needs at least one parameter name");
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t comma = text.find(',', at);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view item = text.substr(at, comma - at);
    at = comma + 1;
    FitParameter p;
    std::string_view name = item.substr(0, item.find_first_of("=@"));
    std::string_view rest = item.substr(name.size());
    p.name = std::string(name);
    if (p.name.empty()) return refused("--fit: an empty parameter name in '" + std::string(text) + "'");
    p.quantity = findDeckQuantity(name);
    if (!p.quantity) return refused("--fit: '" + p.name + "' is not a quantity korva can adjust");
    if (p.quantity->kind == EditKind::Whole)
      return refused("--fit: '" + p.name + "' takes whole values only and cannot be fitted");
    for (const FitParameter& q : list)
      if (q.name == p.name) return refused("--fit: '" + p.name + "' is named twice");
    if (!rest.empty() && rest.front() == '=') {
      std::string_view bounds = rest.substr(1, rest.find('@') == std::string_view::npos
                                                   ? std::string_view::npos
                                                   : rest.find('@') - 1);
      rest = rest.substr(1 + bounds.size());
      const std::size_t colon = bounds.find(':');
      const std::string shape = "--fit: the bounds of '" + p.name +
                                "' must be LOW:HIGH with LOW < HIGH; found '" + std::string(bounds) + "'";
      if (colon == std::string_view::npos) return refused(shape);
      const Result<double> low = readDecimal(bounds.substr(0, colon));
      const Result<double> high = readDecimal(bounds.substr(colon + 1));
      if (!low.ok()) return refused(shape + ": " + low.error().message);
      if (!high.ok()) return refused(shape + ": " + high.error().message);
      if (!(*low < *high)) return refused(shape);
      p.hasBounds = true;
      p.low = *low;
      p.high = *high;
    }
    if (!rest.empty() && rest.front() == '@') {
      const Result<double> start = readDecimal(rest.substr(1));
      if (!start.ok())
        return refused("--fit: the start of '" + p.name + "' must be a number: " + start.error().message);
      p.hasStart = true;
      p.start = *start;
      rest = {};
    }
    if (!rest.empty())
      return refused("--fit: cannot read '" + std::string(item) + "' (expected NAME, NAME=LOW:HIGH or NAME=LOW:HIGH@START)");
    list.push_back(std::move(p));
    if (comma == text.size()) break;
  }
  return list;
}

double deckValueOf(const DeckQuantity& q, const CaseStore& s) {
  switch (q.kind) {
    case EditKind::Scale: return 1.0;
    case EditKind::Content: return s.tundContentTonnes(1);
    case EditKind::Whole:
      return q.name == "nstrand" ? s.nstrand : s.criterionChoice;
    case EditKind::Real: {
      const float* f = realField(q.name, s);
      return f ? *f : 0.0;
    }
  }
  return 0;
}

std::string settleFitParameters(std::vector<FitParameter>& parameters, const CaseStore& asRead) {
  for (FitParameter& p : parameters) {
    if (const std::string why = withoutBearing(p.name, asRead); !why.empty()) {
      return "--fit " + p.name + ": cannot change the answer of this deck: " + why;
    }
    const double v = deckValueOf(*p.quantity, asRead);
    p.deckValue = v;
    if (!p.hasBounds) {
      const double a = std::fabs(v);
      if (p.quantity->kind == EditKind::Scale) {
        p.low = 0.5, p.high = 2.0;
      } else if (p.name == "baseDispersion") {
        p.low = a / 10, p.high = a * 10;
      } else if (p.name == "fracsh") {
        p.low = a / 2, p.high = std::min(2 * a, 1.0);
      } else {
        p.low = a / 2, p.high = 2 * a;
      }
      if (!(p.low < p.high))
        return "--fit: '" + p.name + "' is " + significantText(v) +
               " in the deck, which gives no default bounds; give them as " + p.name + "=LOW:HIGH";
    }
    if (!p.hasStart) {
      if (v < p.low || v > p.high)
        return "--fit: the bounds of '" + p.name + "' exclude its deck value " + significantText(v) +
               "; give a start as " + p.name + "=LOW:HIGH@START";
      p.start = v;
    } else if (p.start < p.low || p.start > p.high) {
      return "--fit: the start of '" + p.name + "' lies outside its bounds";
    }
  }
  return {};
}

DeckEdit editWith(const std::vector<FitParameter>& parameters, const std::vector<double>& values) {
  DeckEdit e;
  for (std::size_t i = 0; i < parameters.size(); ++i) e.*(parameters[i].quantity->field) = values[i];
  return e;
}

}  // namespace korva
