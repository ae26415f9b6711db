// The cost chart of queries, drawn from the scaling series that run_bench
// writes: the time of queries over the yardstick's on the same input, on
// its default thread count and on one, in two panels: against the count
// of numbers (10^4 to 10^7, at 10^5 patterns) and against the count of
// patterns (10^3 to 10^6, at 10^6 numbers), log x. Plain SVG, no library.
// Usage: chart SCALING_CSV CHART_SVG
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Point {
  double count;  // of numbers or patterns, the series' variable
  double ratio, oneThreadRatio;
};

// The two series of the CSV: those whose workload names start with
// "numbers" and with "patterns".
bool readSeries(const char* path, std::vector<Point>& numbers, std::vector<Point>& patterns) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) return false;  // the header
  while (std::getline(in, line)) {
    std::vector<std::string> field;
    std::stringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) field.push_back(cell);
    if (field.size() < 10) return false;
    // workload,numbers,patterns,input_bytes,queries_s,threads1_s,yardstick_s,floor_s,ratio,threads1_ratio,...
    const bool byNumbers = field[0].rfind("numbers", 0) == 0;
    (byNumbers ? numbers : patterns)
        .push_back({std::stod(field[byNumbers ? 1 : 2]), std::stod(field[8]), std::stod(field[9])});
  }
  return !numbers.empty() && !patterns.empty();
}

// One panel at (left, top), `width` by `height`: its axes, decades and
// the two lines.
void panel(std::ostream& svg, double left, double top, double width, double height, const std::vector<Point>& points,
           const char* xTitle, double yMax) {
  double low = 1e300, high = 0;
  for (const Point& p : points) {
    low = std::min(low, p.count);
    high = std::max(high, p.count);
  }
  const double first = std::floor(std::log10(low)), last = std::ceil(std::log10(high));
  const auto x = [&](double count) { return left + (std::log10(count) - first) / (last - first) * width; };
  const auto y = [&](double ratio) { return top + height - ratio / yMax * height; };
  svg << "<rect x='" << left << "' y='" << top << "' width='" << width << "' height='" << height
      << "' fill='none' stroke='#555'/>\n";
  for (double d = first; d <= last; ++d) {
    const double at = x(std::pow(10, d));
    svg << "<line x1='" << at << "' y1='" << top << "' x2='" << at << "' y2='" << top + height
        << "' stroke='#ddd'/><text x='" << at << "' y='" << top + height + 18
        << "' text-anchor='middle'>10<tspan dy='-6' "
        << "font-size='10'>" << d << "</tspan></text>\n";
  }
  for (int r = 0; r <= yMax; r += yMax > 12 ? 2 : 1) {
    svg << "<line x1='" << left << "' y1='" << y(r) << "' x2='" << left + width << "' y2='" << y(r)
        << "' stroke='#eee'/><text x='" << left - 6 << "' y='" << y(r) + 4 << "' text-anchor='end'>" << r
        << "</text>\n";
  }
  svg << "<text x='" << left + width / 2 << "' y='" << top + height + 38 << "' text-anchor='middle'>" << xTitle
      << "</text>\n";
  const auto line = [&](double Point::*ratio, const char* colour, const char* dash) {
    svg << "<polyline fill='none' stroke='" << colour << "' stroke-width='2' stroke-dasharray='" << dash
        << "' points='";
    for (const Point& p : points) svg << x(p.count) << ',' << y(p.*ratio) << ' ';
    svg << "'/>\n";
    for (const Point& p : points) {
      svg << "<circle cx='" << x(p.count) << "' cy='" << y(p.*ratio) << "' r='3.5' fill='" << colour << "'/>\n";
    }
  };
  line(&Point::oneThreadRatio, "#e07b39", "6,4");
  line(&Point::ratio, "#2f6fad", "none");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: chart SCALING_CSV CHART_SVG\n");
    return 2;
  }
  std::vector<Point> numbers, patterns;
  if (!readSeries(argv[1], numbers, patterns)) {
    std::fprintf(stderr, "chart: %s: not the scaling series of run_bench\n", argv[1]);
    return 1;
  }
  double most = 0;
  for (const auto* series : {&numbers, &patterns}) {
    for (const Point& p : *series) most = std::max({most, p.ratio, p.oneThreadRatio});
  }
  const double yMax = std::ceil(most / 2) * 2;
  std::ofstream svg(argv[2]);
  svg << "<svg xmlns='http://www.w3.org/2000/svg' width='900' height='400' font-family='sans-serif' "
         "font-size='12'>\n<rect width='100%' height='100%' fill='white'/>\n"
         "<text x='450' y='22' text-anchor='middle' font-size='15'>queries: its time over the yardstick's, "
         "the same input</text>\n"
         "<text transform='translate(18,200) rotate(-90)' text-anchor='middle'>times the yardstick</text>\n";
  panel(svg, 70, 60, 360, 260, numbers, "numbers (10^5 patterns)", yMax);
  panel(svg, 510, 60, 360, 260, patterns, "patterns (10^6 numbers)", yMax);
  svg << "<line x1='250' y1='380' x2='290' y2='380' stroke='#2f6fad' stroke-width='2'/>"
         "<text x='296' y='384'>default thread count (one a processor)</text>\n"
         "<line x1='560' y1='380' x2='600' y2='380' stroke='#e07b39' stroke-width='2' stroke-dasharray='6,4'/>"
         "<text x='606' y='384'>--threads=1</text>\n</svg>\n";
  return svg ? 0 : 1;
}
