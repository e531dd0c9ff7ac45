#include "run/curves.h"

#include <cmath>
#include <string>
#include <string_view>

#include "textio/free_format.h"

namespace korva {

void setHeatBoundary(CaseStore& s, RunStreams& rs) {
  const float h = s.heatBoundaryOption;
  // The weight of one strand per metre, for the downgraded tonnes of every
  // case; tperm, which the heat boundary uses, has the same formula.
  s.strandWeight = s.rho / 1000.0f * s.sectionDim2 * s.sectionDim1;
  if (h == -1.0f) {
    s.tperm = s.rho / 1000.0f * s.sectionDim2 * s.sectionDim1;
    s.heatb = s.tundVolume(1, 2) / (s.tperm * s.rnstrand);
  } else {
    s.heatb = h;
  }
  if (s.heatb == 0.0f) {
    writeLine(rs, {Dest::Console}, {"Output distances are relative to", " meniscus at ladle open"});
  } else {
    writeLine(rs, {Dest::Console}, {"Output distances are relative to heat boundary"});
    writeLine(rs, {Dest::Console}, {s.heatb, " m offset above meniscus at ladle open"});
  }
}

namespace {

// "slb1.inp line 14": where the last value of the given name was read, empty
// when none was.
std::string lastPlace(const CaseStore& s, std::string_view name) {
  for (auto p = s.readPlaces.rbegin(); p != s.readPlaces.rend(); ++p) {
    if (p->name == name) return p->file + " line " + std::to_string(p->line);
  }
  return {};
}

}  // namespace

void setUpSpeedCurve(CaseStore& s, RunStreams& rs) {
  TimeCurve& sp = s.speed;
  const int lines = sp.count - 1;  // speed lines read

  s.vcmax = 0.0f;
  s.vcmin = 1e10f;
  for (int i = 1; i <= lines; ++i) {
    if (sp(i, 2) > s.vcmax) s.vcmax = sp(i, 2);
    if (sp(i, 2) < s.vcmin) s.vcmin = sp(i, 2);
  }
  s.vLast = sp(lines, 2);
  s.speedVaries = (0.1f * s.vLast >= std::fabs(s.vcmin - s.vLast)) ? 0 : 1;

  // Each scope warning is two lines to the console, .dst and .out, in the
  // run's own words; it is kept as the warning it is, in words of its own,
  // about the deck line of the value it judges.
  auto scopeWarning = [&](MessageCode code, const char* line1, const char* line2, const char* kept,
                          std::string_view place) {
    writeText(rs, {Dest::Console, Dest::Dst, Dest::Out},
              freeFormatLine({line1}) + freeFormatLine({line2}));
    keepMessage(rs, code, kept, lastPlace(s, place));
  };
  if (s.vLast < 0.000333f || s.vLast > 0.0417f) {
    scopeWarning(MessageCode::CastingSpeedOutsideModelScope,
                 "Input error: casting speed exceeds range of model scope",
                 "please restrict casting speed between 0.02 to 2.5 m/min",
                 "the last casting speed lies outside the model's scope\n"
                 "the model is made for casting speeds of 0.02 to 2.5 m/min",
                 "speedLine");
  }
  const float lastContent = s.tundVolume(s.tundVolume.count, 2);
  if (lastContent > 80.0f || lastContent < 2.0f) {
    scopeWarning(MessageCode::TundishContentOutsideModelScope,
                 "Input error: tundish volume exceeds range of model scope",
                 "please restrict tundish volume between 2 to 80 tonnes",
                 "the last tundish content lies outside the model's scope\n"
                 "the model is made for tundish contents of 2 to 80 tonnes",
                 "contentLine");
  }

  // The first segment of the speed lines that holds the ladle-open time.
  const float open = s.ladleOpenTime;
  s.ladleOpenPoint = 0;
  float openSpeed = 0.0f;
  for (int i = 1; i <= sp.count - 2; ++i) {
    if (sp(i, 1) <= open && open <= sp(i + 1, 1)) {
      s.ladleOpenPoint = i + 1;
      openSpeed = interpolateLinear(open, sp(i, 1), sp(i + 1, 1), sp(i, 2), sp(i + 1, 2));
      break;
    }
  }
  if (s.ladleOpenPoint == 0) {
    errorLine(rs, {Dest::Console},
              {"Input Error: casting speed time data does not", " bracket ladle open time"});
    errorLine(rs, {Dest::Console}, {"first time for speed data: ", sp(1, 1), " s"});
    errorLine(rs, {Dest::Console}, {"last time for speed data: ", sp(lines, 1), " s"});
    stopWith(rs, {Dest::Console}, {"ladle open time= ", open, " s"});
  }

  // Insert the ladle-open row and shift every time to ladle open.
  for (int j = sp.count; j >= 1; --j) {
    if (j > s.ladleOpenPoint) {
      sp(j, 1) = sp(j - 1, 1) - open;
      sp(j, 2) = sp(j - 1, 2);
    } else if (j == s.ladleOpenPoint) {
      sp(j, 1) = 0.0f;
      sp(j, 2) = openSpeed;
    } else {
      sp(j, 1) = sp(j, 1) - open;
    }
  }
}

void setUpTundishCurve(CaseStore& s) {
  TimeCurve& tv = s.tundVolume;
  for (int i = 1; i <= tv.count; ++i) tv(i, 1) = tv(i, 1) - s.ladleOpenTime;
  if (tv.count != 0) {
    s.lastContentTonnes = tv(tv.count, 2);
    for (int i = 1; i <= tv.count; ++i) s.tundContentTonnes(i) = tv(i, 2);
    const float density = s.rho + 1e-20f;
    for (int i = 1; i <= tv.count; ++i) tv(i, 2) = tv(i, 2) * 1000.0f / density;
  }
}

void echoCurves(const CaseStore& s, RunStreams& rs) {
  writeLine(rs, {Dest::Console}, {"time (sec)   casting speed (m/sec)"});
  for (int i = 1; i <= s.speed.count; ++i) {
    writeLine(rs, {Dest::Console}, {s.speed(i, 1), s.speed(i, 2)});
  }
  writeLine(rs, {Dest::Console}, {"time (sec)    tundish volume (m3)"});
  for (int i = 1; i <= s.tundVolume.count; ++i) {
    writeLine(rs, {Dest::Console}, {s.tundVolume(i, 1), s.tundVolume(i, 2)});
  }
}

}  // namespace korva
