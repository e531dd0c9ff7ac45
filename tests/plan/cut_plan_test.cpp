#include "plan/cut_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace korva {
namespace {

// One element falling from 1 (old heat) to 0 (new heat) between 4 m and
// 6 m, given at every metre from 0 to 10 m.
PlanProduct fallingProduct() {
  PlanProduct p;
  PlanElement e;
  e.name = "X";
  e.profiles.emplace_back();
  for (int i = 0; i <= 10; ++i) {
    p.positions.push_back(i);
    e.profiles[0].push_back(i <= 4 ? 1.0 : i >= 6 ? 0.0 : (6 - i) / 2.0);
  }
  p.elements.push_back(e);
  return p;
}

Grade grade(std::string name, double min, double max) {
  return Grade{std::move(name), {GradeLimit{0, min, max}}};
}

// The lowest and highest value of a piecewise-linear profile on [a, b],
// worked out afresh: the values at both ends and at each position inside.
std::pair<double, double> extremes(const std::vector<double>& x, const std::vector<double>& v,
                                   double a, double b) {
  auto at = [&](double t) {
    t = std::clamp(t, x.front(), x.back());
    for (std::size_t i = 1; i < x.size(); ++i) {
      if (t <= x[i]) return v[i - 1] + (v[i] - v[i - 1]) * (t - x[i - 1]) / (x[i] - x[i - 1]);
    }
    return v.back();
  };
  double lo = std::min(at(a), at(b)), hi = std::max(at(a), at(b));
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i] > a && x[i] < b) lo = std::min(lo, v[i]), hi = std::max(hi, v[i]);
  }
  return {lo, hi};
}

bool inGrade(const PlanProduct& p, const Grade& g, double a, double b) {
  for (const GradeLimit& l : g.limits) {
    for (const auto& v : p.elements[static_cast<std::size_t>(l.element)].profiles) {
      const auto [lo, hi] = extremes(p.positions, v, a, b);
      if (lo < l.min || hi > l.max) return false;
    }
  }
  return true;
}

using Cost = std::tuple<long, long, long>;  // downgraded, order steps, pieces

// Every plan of the grid, tried one by one: the best cost among those whose
// last cut lies where the product meets the new grade to the end.
Cost bruteForce(const PlanProduct& p, const PlanGrades& g, const PlanLengths& l, double first) {
  const double end = p.positions.back();
  auto x = [&](long k) { return first + static_cast<double>(k) * l.step; };
  long reached = 0;
  while (!inGrade(p, g.newGrade, x(reached), std::max(x(reached), end))) ++reached;
  Cost best{1L << 40, 0, 0};
  std::function<void(long, Cost)> extend = [&](long k, Cost c) {
    if (k >= reached) best = std::min(best, c);
    if (k >= reached + l.maxSteps) return;
    for (long n = l.minSteps; n <= l.maxSteps; ++n) {
      Cost d = c;
      ++std::get<2>(d);
      const double a = x(k), b = x(k + n);
      if (!inGrade(p, g.oldGrade, a, b) && !inGrade(p, g.newGrade, a, b)) {
        bool ordered = false;
        for (const Grade& o : g.orders) ordered = ordered || inGrade(p, o, a, b);
        (ordered ? std::get<1>(d) : std::get<0>(d)) += n;
      }
      if (d < best) extend(k + n, d);
    }
  };
  extend(0, Cost{0, 0, 0});
  return best;
}

struct PlanCase {
  const char* what;
  double step;
  long minSteps, maxSteps;
  double first;
  std::vector<Grade> orders;
  Cost expected;
};

TEST(CutPlan, IsTheBestOfEveryPlanOnSmallGrids) {
  const PlanProduct p = fallingProduct();
  const std::vector<PlanCase> cases = {
      {"one plan: 2 m pieces, the mixed one downgraded", 1, 2, 2, 0, {}, {2, 0, 3}},
      {"an order grade takes the mixed piece", 1, 2, 2, 0, {grade("mid", 0, 1)}, {0, 2, 3}},
      {"3 m pieces leave no plan without a downgrade", 1, 3, 3, 0, {}, {3, 0, 2}},
      {"an order takes the 3 m mixed piece", 1, 3, 3, 0, {grade("mid", 0, 1)}, {0, 3, 2}},
      {"free lengths: the mixed metres alone, in one piece", 1, 1, 3, 0, {}, {2, 0, 3}},
      {"an order that takes half the mixed product", 1, 1, 3, 0, {grade("hi", 0.4, 1)}, {1, 1, 4}},
      {"fewest order tonnes before fewest pieces", 1, 1, 6, 0, {grade("mid", 0, 1)}, {0, 2, 2}},
      {"two orders, the second fits",
       1,
       2,
       2,
       0,
       {grade("no", 2, 3), grade("mid", 0, 1)},
       {0, 2, 3}},
      {"a first cut between grid metres", 0.5, 2, 5, 0.25, {}, {5, 0, 3}},
      {"fine step", 0.25, 4, 10, 0, {grade("hi", 0.3, 1)}, {4, 4, 4}},
  };
  PlanGrades g;
  g.oldGrade = grade("old", 0.9, 1.1);
  g.newGrade = grade("new", -0.1, 0.1);
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.what);
    g.orders = c.orders;
    const PlanLengths l{c.step, c.minSteps, c.maxSteps};
    const Result<CutPlan> plan = planCuts(p, g, l, c.first);
    ASSERT_TRUE(plan.ok()) << plan.error().text();
    const Cost got{plan->downgradedSteps, plan->orderSteps, static_cast<long>(plan->pieces.size())};
    EXPECT_EQ(got, bruteForce(p, g, l, c.first));
    EXPECT_EQ(got, c.expected);
    // The pieces join up from the first cut, each of an allowed length and
    // of the grade it is sold as.
    double at = c.first;
    long down = 0;
    for (const PlanPiece& piece : plan->pieces) {
      EXPECT_NEAR(piece.from, at, 1e-12);
      EXPECT_GE(piece.steps, c.minSteps);
      EXPECT_LE(piece.steps, c.maxSteps);
      at = piece.to;
      if (piece.grade == "downgraded") {
        down += piece.steps;
        EXPECT_FALSE(inGrade(p, g.oldGrade, piece.from, piece.to));
        EXPECT_FALSE(inGrade(p, g.newGrade, piece.from, piece.to));
        EXPECT_EQ(piece.outOfOld.element, "X");
      } else {
        const Grade* sold = piece.grade == "old" ? &g.oldGrade : &g.newGrade;
        for (const Grade& o : g.orders) sold = o.name == piece.grade ? &o : sold;
        EXPECT_TRUE(inGrade(p, *sold, piece.from, piece.to)) << piece.grade;
      }
    }
    EXPECT_EQ(down, plan->downgradedSteps);
  }
}

// With values every plan of the grid is tried too: the most value (the
// product after the last cut counted as new grade up to a common end), then
// the fewest pieces.
TEST(CutPlan, WithValuesIsTheMostValuedOfEveryPlan) {
  const PlanProduct p = fallingProduct();
  PlanGrades g;
  g.oldGrade = grade("old", 0.9, 1.1);
  g.newGrade = grade("new", -0.1, 0.1);
  g.orders = {grade("mid", 0, 1), grade("hi", 0.4, 1)};
  struct ValueCase {
    const char* what;
    long minSteps, maxSteps;
    PlanValues values;
    std::vector<std::string> grades;  // of the pieces, in order
  };
  const std::vector<ValueCase> cases = {
      {"orders worth less than the heats", 1, 3, {10, 10, 1, {5, 6}}, {"old", "old", "hi", "mid"}},
      {"an order worth more than the old grade takes old product",
       2,
       6,
       {10, 10, 1, {12, 6}},
       {"mid", "mid"}},
      {"scrap worth more than an order", 2, 2, {10, 10, 8, {5, 6}}, {"old", "old", "downgraded"}},
      {"scrap worth more than an order: fewest pieces",
       1,
       3,
       {10, 10, 8, {0, 6}},
       {"old", "old", "downgraded"}},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PlanLengths l{1, c.minSteps, c.maxSteps};
    const Result<CutPlan> plan = planCuts(p, g, l, 0, &c.values);
    ASSERT_TRUE(plan.ok()) << plan.error().text();
    std::vector<std::string> got;
    for (const PlanPiece& piece : plan->pieces) got.push_back(piece.grade);
    EXPECT_EQ(got, c.grades);
    // Every plan, one by one, to the common end `reached + MAX`.
    const long reached = 6, horizon = reached + c.maxSteps;
    const std::vector<const Grade*> all{&g.oldGrade, &g.newGrade, &g.orders[0], &g.orders[1]};
    const std::vector<double> per{c.values.oldValue, c.values.newValue, c.values.orders[0],
                                  c.values.orders[1]};
    std::pair<double, long> best{-1e300, 0};  // value, minus the pieces
    std::function<void(long, double, long)> extend = [&](long k, double v, long n) {
      if (k >= reached) best = std::max(best, {v + c.values.newValue * (horizon - k), -n});
      if (k >= horizon) return;
      for (long s = c.minSteps; s <= c.maxSteps && k + s <= horizon; ++s) {
        double worth = c.values.downgradedValue;
        for (std::size_t i = 0; i < all.size(); ++i)
          if (inGrade(p, *all[i], k, k + s)) worth = std::max(worth, per[i]);
        extend(k + s, v + worth * s, n + 1);
      }
    };
    extend(0, 0, 0);
    const long last = std::lround(plan->pieces.back().to);
    EXPECT_DOUBLE_EQ(plan->value + c.values.newValue * (horizon - last), best.first);
    EXPECT_EQ(-static_cast<long>(plan->pieces.size()), best.second);
  }
}

// A piece meets a grade only if the profile stays within it inside the
// piece too: a spike at a position between its ends rules it out.
TEST(CutPlan, APositionInsideAPieceCountsAsMuchAsItsEnds) {
  PlanProduct p;
  PlanElement e{"Y", {{0, 0, 2, 0, 0}}};
  p.positions = {0, 4, 5, 6, 10};
  p.elements.push_back(e);
  const Grade g = grade("low", -0.5, 0.5);
  const struct {
    double a, b;
    bool meets;
  } cases[] = {{0, 4, true},    {4, 6, false}, {4.5, 4.5, false}, {4, 4.2, true},
               {5.8, 10, true}, {6, 20, true}, {-3, 0, true},     {0, 10, false}};
  for (const auto& c : cases) EXPECT_EQ(meetsGrade(p, g, c.a, c.b), c.meets) << c.a << " " << c.b;
}

TEST(CutPlan, RefusesAFirstCutInTheNewGradeAndAProductThatNeverReachesIt) {
  const PlanProduct p = fallingProduct();
  PlanGrades g;
  g.oldGrade = grade("old", 0.9, 1.1);
  g.newGrade = grade("new", -0.1, 0.1);
  const PlanLengths l{1, 1, 2};
  EXPECT_FALSE(planCuts(p, g, l, 6).ok());
  EXPECT_TRUE(planCuts(p, g, l, 5).ok());
  g.newGrade = grade("new", 0.5, 0.6);
  const Result<CutPlan> never = planCuts(p, g, l, 0);
  ASSERT_FALSE(never.ok());
  EXPECT_NE(never.error().message.find("end of the evaluated length"), std::string::npos);
}

TEST(CutPlan, APlanPastTheEvaluatedLengthSaysSo) {
  const PlanProduct p = fallingProduct();
  PlanGrades g;
  g.oldGrade = grade("old", 0.9, 1.1);
  g.newGrade = grade("new", -0.1, 0.1);
  // 11 m pieces from 0: the one cut after the mixed product stands at 11 m.
  const Result<CutPlan> plan = planCuts(p, g, PlanLengths{1, 11, 11}, 0);
  ASSERT_TRUE(plan.ok());
  EXPECT_TRUE(plan->beyondEvaluated);
  EXPECT_FALSE(planCuts(p, g, PlanLengths{1, 2, 2}, 0)->beyondEvaluated);
}

TEST(HandPlan, RoundsTheCutsOutwardToWholePieces) {
  struct Case {
    long minSteps, maxSteps;
    double first, dold, dnew;
    double oldCut, newCut;
  };
  const std::vector<Case> cases = {
      {2, 2, 0, 4.5, 5.5, 4, 6},        // whole 2 m pieces on each side
      {2, 2, 0, 4, 6, 4, 6},            // cuts on the grid stay
      {3, 3, 0, 4.5, 5.5, 3, 6},        // the old cut falls back a whole piece
      {4, 5, 0, 7.5, 10.5, 5, 13},      // 6 and 7 m are no whole number of 4-5 m pieces
      {1, 3, 0.5, 3.2, 2.0, 2.5, 2.5},  // no intermixed product: nothing downgraded
  };
  for (const Case& c : cases) {
    const PlanLengths l{1, c.minSteps, c.maxSteps};
    const HandPlan h = handPlan(l, c.first, c.dold, c.dnew);
    EXPECT_DOUBLE_EQ(h.oldCut, c.oldCut) << c.dold;
    EXPECT_DOUBLE_EQ(h.newCut, c.newCut) << c.dnew;
    EXPECT_EQ(h.downgradedSteps, std::lround(c.newCut - c.oldCut));
  }
}

}  // namespace
}  // namespace korva
