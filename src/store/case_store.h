// The shared case store: everything one run knows, from the deck values to
// the frozen composition of the cast product.
//
// One CaseStore is created per run (on the heap: the strand tables alone take
// about a megabyte at resolution 1) and passed by reference to the plain
// functions of every stage. Each stage reads what earlier stages wrote and
// writes its own block; nothing is freed and no stage runs twice. All reals are single precision.
// Times are seconds from ladle open once the deck has been set up; lengths m,
// speeds m/s, volumes m3, flows m3/s; concentrations dimensionless (0 = old
// heat, 1 = new heat).
#pragma once

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "store/element_spec.h"
#include "store/row_cursor.h"
#include "store/tables.h"

namespace korva {

// The sizes of the store's tables. The deck's own (curve and fraction rows)
// and the slab's cross-section are fixed; the grids of the stages are
// capacities of the run (RunGrid below), these their values at resolution 1.
constexpr int kCurveRows = 100;     // rows of a time curve and of the volume-fraction table
constexpr int kHistoryRows = 100;   // rows of the tundish outlet history
constexpr int kPlugPoints = 3100;   // points of one plug-entry integration
constexpr int kBoxDepths = 501;     // depths of the box-model table (nxabm)
constexpr int kBoxTimes = 210;      // times of the box-model table
constexpr int kStrandDepths = 302;  // depths of the strand-model table
constexpr int kStrandTimes = 500;   // times of the strand-model table (nta1d)
constexpr int kStrandNodes = 500;   // nodes of the strand grid (nx)
constexpr int kSlabPoints = 60;     // points along the product
constexpr int kWidthPoints = 34;    // slab grid across the width
constexpr int kThickPoints = 16;    // slab grid across the thickness

// The highest resolution a run takes.
constexpr int kMaxResolution = 64;

// The grids of one run at resolution N (1 .. kMaxResolution): N = 1 is the
// base model. The time-stepping grids, whose leading errors are of the
// first order in their steps (the outlet history's steps, the strand's
// nodes and time step), have N times the intervals; the tables read by
// linear interpolation and the plug integration's trapezoids, whose errors
// are of the second order, have r times the intervals, r the smallest whole
// number with r x r >= N, so that every leading error falls like 1 / N.
struct RunGrid {
  int resolution = 1;   // N
  int tableFactor = 1;  // r
  int historyRows = kHistoryRows;
  int plugPoints = kPlugPoints;
  int boxDepths = kBoxDepths;
  int boxTimes = kBoxTimes;
  int strandDepths = kStrandDepths;
  int strandTimes = kStrandTimes;
  int strandNodes = kStrandNodes;
  int slabPoints = kSlabPoints;
};

inline RunGrid runGridFor(int resolution) {
  RunGrid g;
  int r = 1;
  while (r * r < resolution) ++r;
  g.resolution = resolution;
  g.tableFactor = r;
  g.historyRows = (kHistoryRows - 1) * resolution + 1;
  g.plugPoints = (kPlugPoints - 1) * r + 1;
  g.boxDepths = (kBoxDepths - 1) * r + 1;
  g.boxTimes = (kBoxTimes - 1) * r + 1;
  g.strandDepths = (kStrandDepths - 1) * r + 1;
  g.strandTimes = (kStrandTimes - 1) * r + 1;
  g.strandNodes = (kStrandNodes - 1) * resolution + 1;
  g.slabPoints = (kSlabPoints - 1) * r + 1;
  return g;
}

// The tundish outlet history: rows of (time, concentration), as many as the
// run's grid has; row(i, 1) the time, row(i, 2) the value.
struct HistoryCurve {
  RunMat<float> row;
  int count = 0;
  float& operator()(int i, int j) { return row(i, j); }
  float operator()(int i, int j) const { return row(i, j); }
};

// A table of (time, value) rows with the count of rows in use; times do not
// decrease. row(i, 1) is the time, row(i, 2) the value.
struct TimeCurve {
  Mat<float, kCurveRows, 2> row;
  int count = 0;
  float& operator()(int i, int j) { return row(i, j); }
  float operator()(int i, int j) const { return row(i, j); }
};

// Every member has its initialiser, so that a store built without the zero
// pass of value-initialisation (newCaseStore) starts as one built with it.
// The tables of the stages' grids are allocated once, by the constructor,
// at the sizes of the run's resolution.
struct CaseStore {
  explicit CaseStore(int resolution = 1);

  // ---- Grids of the run -------------------------------------------------
  RunGrid grid;

  // ---- Job (job set-up) -------------------------------------------------
  FixedText<4> jobId;
  FixedText<5> runTag;  // "KORVA", written into the header lines
  std::string deckTitle;  // the deck's first line, as the case's title

  // ---- Deck (case deck reading) -----------------------------------------
  Vec<ElementSpec, kMaxElements> elements;
  int elementCount = 0;
  // speed: casting-speed curve; speed.count is speedCount (speed lines + 1
  // once the ladle-open row is inserted).
  TimeCurve speed;
  // tundVolume: tundish content; tonnes while reading, m3 after set-up;
  // tundVolume.count is tundVolumeCount.
  TimeCurve tundVolume;
  float ladleOpenTime = 0;  // clock seconds of the first tundish-content line
  int nstrand = 0;
  float rnstrand = 0;
  float sectionDim1 = 0, sectionDim2 = 0;
  FixedText<20> dataFileName;  // second data file, or "no"
  int tundishMode = 0;         // <0 compute and store, >0 reuse, 0 none
  int ibox = 0;
  float initialFillLength = 0;
  int criterionChoice = 0;
  float tendbm = 0;
  int posM1 = 0, posM2 = 0, posP1 = 0, posP2 = 0, posD1 = 0, posD2 = 0;
  int vfRowCount = 0;
  Mat<float, kCurveRows, 7, 1, 0> vf;  // column 0 time (s), 1..6 fractions
  // The volume-fraction rows as the model section's file holds them: the
  // count as read (before a negative one is replaced), the line of its
  // value, and the first and last line of the rows' read statements, so that
  // a tool can put other rows in their place.
  int vfCountAsRead = 0, vfCountLine = 0, vfFirstRowLine = 0, vfLastRowLine = 0;
  float boxLen1 = 0, boxLen2 = 0;
  float akshll = 0, expn1 = 0, expn2 = 0, fracsh = 0;
  float domainLeadLength = 0;
  float domainLength = 0;
  float baseDispersion = 0;
  float rho = 0;
  float heatBoundaryOption = 0;  // -1 compute, 0 meniscus, else the offset
  // Where the deck's values were read: the file and line of each scalar (by
  // its name in the deck documentation; the last, "heatBoundaryOption", is
  // the line the counterAtOpen line follows), of the model-section file's name
  // ("dataFileName") and of every casting-speed line ("speedLine") and
  // tundish-content line ("contentLine"), in the order read, for a tool that
  // writes an edited copy of the deck.
  struct ReadPlace {
    std::string name;
    std::string file;
    int line = 0;
  };
  std::vector<ReadPlace> readPlaces;

  // ---- Time curves and checks -------------------------------------------
  int ladleOpenPoint = 0;  // row of speed holding the inserted time-0 point
  float vcmax = 0, vcmin = 0, vLast = 0;
  int speedVaries = 0;
  float thour = 0, thour0 = 0;
  float firstSpeedHour = 0;     // first hour of the speed list
  float lastContentTonnes = 0;  // last tundish content before conversion
  float tperm = 0;              // tonnes per metre of one strand (heat boundary only)
  float strandWeight = 0;       // tonnes per metre of one strand, every case
  Vec<float, kCurveRows> tundContentTonnes;  // tundVolume's contents before conversion
  Vec<float, kCurveRows> speedAsRead;        // casting speeds as read (m/min), line by line
  float heatb = 0;              // heat boundary offset above the meniscus
  // The strand's cast-length counter (m) at the meniscus at ladle open, from
  // the deck's counterAtOpen line or --counter-at-open; the cuts are then
  // also given as counter readings.
  bool counterKnown = false;
  float counterAtOpen = 0;

  // ---- Dimensionless limits and critical elements -----------------------
  float oldCutLevel = 1.0f;
  float newCutLevel = 0.0f;
  int oldCritIndex = 1, newCritIndex = 1;
  FixedText<6> oldCritName, newCritName;

  // ---- Run sequence -----------------------------------------------------
  int tundishFlag = 0;
  HistoryCurve ctund0;  // tundish outlet history (grid.historyRows rows), see ntds
  int ntds = 0;      // rows in use in ctund0 and tundv
  // (out - in) / in of the old grade through the tundish stage just
  // computed; 0 when the stage was reused or skipped.
  float massBalanceError = 0;
  float dold = 0, dnew = 0;

  // ---- Kinematics ---------------------------------------------------------
  Vec<float, kCurveRows> cumulativeCastLength;

  // ---- Tundish stage ----------------------------------------------------
  int ntendtds = 0;
  float strandArea = 0;
  float dtbm = 0;
  float tundT = 0, tundC1 = 0, tundC2 = 0;  // model time and mixed volumes
  RunVec<float> mixedHistory;
  int inletLatch = 0;
  Mat<float, kCurveRows, 3> tundCoef;    // (a, b, c) per tundVolume row
  Mat<float, kCurveRows, 6> compVolume;  // W(l, k)
  Mat<float, kCurveRows, 6> compA, compB, compC;
  // plugEntryTime work storage: the speed, tundish-content and vf rows
  // followed along one backward integration.
  RowCursor<kCurveRows> plugSpeedRows, plugTundRows, plugVfRows;

  // ---- Backmixing box model ---------------------------------------------
  Vec<float, 2> xbox, boxInitLength, xb, tbox;
  float xbend = 0;
  RunMat<float> boxC;     // C(nb, w), 2 x boxTimes
  RunVec<float> xbm;      // boxDepths
  RunVec<float> boxTime;  // boxTimes
  RunMat<float> boxConc;  // boxDepths x boxTimes
  float secondBoxFillConc = 0;
  RunVec<float> metLengthHistory, growingBoxLength;  // boxTimes
  float boxEndTime = 0;  // T_end of the strand stages

  // ---- One-dimensional strand model -------------------------------------
  RunVec<float> strandDepth;  // strandDepths
  RunVec<float> strandTime;   // strandTimes
  int strandTimeCount = 0;
  RunMat<float> strandConc;  // strandDepths x strandTimes
  int ioutgt = 0;
  float dtmx = 0;
  float velocityFactorHigh = 0, velocityFactorLow = 0;
  // Node arrays of the strand grid (strandNodes).
  RunVec<float> nodeX, nodeC, nodeCOld, nodeGamma, nodeAW, nodeAE, nodeAP, nodeB, nodeP, nodeQ,
      nodeDX, nodeRDX, nodeDen;  // nodeDen: the pivots of the last elimination
  // Per depth of strandDepth, the nodes its profile value lies between and
  // the line through them: held at the lower node's value when the nodes
  // are less than 1e-6 apart, else over x(hi) - x(lo) + 1e-20 at depth - x(lo).
  RunVec<int> depthNodeLo, depthNodeHi;
  RunVec<unsigned char> depthHeld;
  RunVec<float> depthSpan, depthOffset;

  // ---- Slab grid and solidification law ---------------------------------
  float halfThick = 0, shellBreak = 0, shellOffsetA = 0, shellCoefB = 0;
  float tSolidFull = 0, metLength = 0, boxRegionEnd = 0, strl = 0;
  Vec<float, kWidthPoints> widthGrid;
  Vec<float, kThickPoints> thickGrid;

  // ---- Slab composition field -------------------------------------------
  HistoryCurve tundv;      // the box model's copy of ctund0 (ntds rows)
  RunVec<float> DS;        // slabPoints
  RunMat<float> slabConc;  // slabPoints x kThickPoints
  RunVec<float> cAVG16, cAVGCS, cCenterline, cSurface;
};

// Whether the tundish stage's mass balance of the old grade is off by more
// than 20 %: its outlet history, and every cut made from it, is not reliable.
inline bool massBalanceNotReliable(const CaseStore& s) {
  return std::fabs(s.massBalanceError) > 0.2f;
}

inline CaseStore::CaseStore(int resolution) : grid(runGridFor(resolution)) {
  const RunGrid& g = grid;
  ctund0.row.resize(g.historyRows, 2);
  tundv.row.resize(g.historyRows, 2);
  mixedHistory.resize(g.historyRows);
  boxC.resize(2, g.boxTimes);
  xbm.resize(g.boxDepths);
  boxTime.resize(g.boxTimes);
  boxConc.resize(g.boxDepths, g.boxTimes);
  metLengthHistory.resize(g.boxTimes);
  growingBoxLength.resize(g.boxTimes);
  strandDepth.resize(g.strandDepths);
  strandTime.resize(g.strandTimes);
  strandConc.resize(g.strandDepths, g.strandTimes);
  for (RunVec<float>* v : {&nodeX, &nodeC, &nodeCOld, &nodeGamma, &nodeAW, &nodeAE, &nodeAP, &nodeB,
                           &nodeP, &nodeQ, &nodeDX, &nodeRDX, &nodeDen}) {
    v->resize(g.strandNodes);
  }
  depthNodeLo.resize(g.strandDepths);
  depthNodeHi.resize(g.strandDepths);
  depthHeld.resize(g.strandDepths);
  depthSpan.resize(g.strandDepths);
  depthOffset.resize(g.strandDepths);
  DS.resize(g.slabPoints);
  slabConc.resize(g.slabPoints, kThickPoints);
  for (RunVec<float>* v : {&cAVG16, &cAVGCS, &cCenterline, &cSurface}) v->resize(g.slabPoints);
}

// A new store on the heap, built once, with the tables of the given
// resolution (1: the base grids).
inline std::unique_ptr<CaseStore> newCaseStore(int resolution = 1) {
  return std::unique_ptr<CaseStore>(new CaseStore(resolution));
}

}  // namespace korva
