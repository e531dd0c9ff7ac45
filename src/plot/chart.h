// A plot as a value, and its drawing as one SVG element.
//
// A Chart holds what a plot shows in the data's own units: lines through
// points, horizontal levels, vertical markers, shaded spans along either
// axis. renderSvg lays it out (axes with round ticks, titles with units,
// a legend under the plot) and returns a standalone <svg> element that is
// well-formed XML and can also be placed as it is inside an HTML page. Every
// text is escaped; the element references nothing outside itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korva::plot {

struct Axis {
  std::string title;          // "distance along the product"
  std::string unit;           // "m"; shown as "title (unit)" when not empty
  std::optional<double> min;  // fixed ends; otherwise taken from the data
  std::optional<double> max;
};

// A line through (x[i], y[i]); a non-finite value breaks the line there.
struct Series {
  std::string label;
  std::vector<double> x, y;
  int style = 0;  // line style index (palette)
  double weight = 1;  // factor on a line's width (above 1: stronger) or a filled dot's radius
  bool dots = false;  // true: each point a dot of the style's colour, not joined
  bool open = false;  // with dots: each dot an open ring of that colour
};

// A horizontal line across the plot at `value` of the y axis, named in the
// legend (a label on the line would cover the markers' labels).
struct Level {
  double value = 0;
  std::string label;
  int style = 0;
};

// A vertical line at `value` of the x axis, labelled at the top of the plot.
// A quiet marker (a figure of one part of the whole, such as one element's
// own cut) is drawn thinner, in grey, with its label in grey on a row of its
// own under the others'.
struct Marker {
  double value = 0;
  std::string label;
  int style = 0;
  bool quiet = false;
};

// A shaded span from `from` to `to` along one axis, across the whole plot,
// tinted and hatched (palette.h). A span along x has its label inside it
// where the label crosses no line of the chart; the legend names it always.
struct Band {
  double from = 0, to = 0;
  std::string label;
  int shade = 0;  // shade index (palette)
};

struct Chart {
  std::string title;
  Axis x, y;
  std::vector<Band> xBands;  // spans along x (zones of the product)
  std::vector<Band> yBands;  // spans along y (ranges of a value)
  std::vector<Series> series;
  std::vector<Level> levels;
  std::vector<Marker> markers;
  double width = 720;       // width of the drawing (px)
  double plotHeight = 260;  // height of the plot area (px); title, axes and
                            // legend add to it
  // The prefix of the ids of the chart's patterns, unique on its page; when
  // empty, one is made from the title.
  std::string id;
  // Whether the legend names the markers too (a small chart whose markers
  // are labelled on the plot leaves them out, and so keeps its legend short).
  bool markersInLegend = true;
};

// Where a marker's label stands: its row of labels from the top of the plot
// (0 the first) and whether it reads right of its line (else left of it).
struct LabelPlace {
  int row = 0;
  bool right = true;
};

// The places of the labels of markers whose lines stand at plot positions
// `at` (px), each label `widths[i]` wide, within a plot from `left` to
// `right`. Label i prefers row `firstRow + i % 2` (neighbours alternate),
// right of its line where it fits the plot; where its box would come within
// a few pixels of a label placed before it, it reads on the other side of
// its line (where no other marker's line stands between it and its own), or
// else on the first row from `firstRow` on where it is clear of every label
// placed before it, so that no two labels overlap.
std::vector<LabelPlace> placeMarkerLabels(const std::vector<double>& at,
                                          const std::vector<double>& widths, double left,
                                          double right, int firstRow);

// The chart as one <svg> element. Axis ends not fixed in the chart are taken
// from every finite value it shows; with fixed ends, lines are held at the
// edge and levels or markers beyond them are not drawn but say "off the plot"
// in the legend.
std::string renderSvg(const Chart& chart);

}  // namespace korva::plot
