// The pages of the bundled example and of fifty reflections rendered by headless Chromium: the
// screenshot is not blank, the page raised no script or load error, and what the browser made
// of the page's DOM puts every raw profile's highest point at the angle of its scan's highest
// count, names a unit on every axis, and shows the spread's table and error bars once
// `granul spread` ran. Skipped where Chromium is not installed (scripts/setup.sh --browser
// installs it; CI does).
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <map>

#include "spread/spread_fixture.h"
#include "view/view_support.h"

namespace granul::test {
namespace {

const char* const CHROMIUM = "/usr/bin/chromium";

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB
};

std::uint32_t big_endian(const std::string& s, std::size_t at) {
  return (std::uint32_t(std::uint8_t(s[at])) << 24) |
         (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint32_t(std::uint8_t(s[at + 3]));
}

int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// An 8-bit RGB or RGBA PNG, as Chromium writes its screenshots.
Image decode_png(const std::string& png) {
  Image img;
  std::string idat;
  int channels = 0;
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::uint32_t length = big_endian(png, at);
    const std::string type = png.substr(at + 4, 4);
    if (type == "IHDR") {
      img.width = static_cast<int>(big_endian(png, at + 8));
      img.height = static_cast<int>(big_endian(png, at + 12));
      EXPECT_EQ(png[at + 16], 8) << "bit depth";
      channels = png[at + 17] == 6 ? 4 : png[at + 17] == 2 ? 3 : 0;
    }
    if (type == "IDAT") idat += png.substr(at + 8, length);
    at += 12 + length;
  }
  if (channels == 0 || img.width <= 0) return {};
  const std::size_t stride = static_cast<std::size_t>(img.width) * channels;
  std::string raw((stride + 1) * static_cast<std::size_t>(img.height), '\0');
  uLongf size = raw.size();
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                 reinterpret_cast<const Bytef*>(idat.data()), idat.size()) != Z_OK) {
    return {};
  }
  std::vector<std::uint8_t> prev(stride, 0), row(stride);
  for (int y = 0; y < img.height; ++y) {
    const std::uint8_t filter = std::uint8_t(raw[y * (stride + 1)]);
    for (std::size_t i = 0; i < stride; ++i) {
      const int x = std::uint8_t(raw[y * (stride + 1) + 1 + i]);
      const int a = i >= std::size_t(channels) ? row[i - channels] : 0;
      const int b = prev[i];
      const int c = i >= std::size_t(channels) ? prev[i - channels] : 0;
      const int predicted = filter == 1   ? a
                            : filter == 2 ? b
                            : filter == 3 ? (a + b) / 2
                            : filter == 4 ? paeth(a, b, c)
                                          : 0;
      row[i] = std::uint8_t(x + predicted);
    }
    for (int x = 0; x < img.width; ++x) {
      const std::uint8_t* p = &row[static_cast<std::size_t>(x) * channels];
      img.pixels.push_back((std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2]);
    }
    prev = row;
  }
  return img;
}

// The command line that runs headless Chromium with a profile of its own in `folder`.
std::string chromium(const fs::path& folder, const std::string& what) {
  fs::create_directories(folder / "profile");
  std::string command =
      quoted(CHROMIUM) +
      " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
      " --disable-component-update --disable-sync --enable-logging=stderr --v=0"
      " --window-size=1000,1300 --hide-scrollbars --user-data-dir=" +
      quoted((folder / "profile").string());
  if (geteuid() == 0) command += " --no-sandbox";
  return command + " " + what;
}

// Every message of the page itself reaches the log as CONSOLE; there must be none.
void expect_quiet_log(const fs::path& log) {
  for (const std::string& line : read_lines(log)) {
    EXPECT_EQ(line.find("CONSOLE"), std::string::npos) << line;
    EXPECT_EQ(line.find("Uncaught"), std::string::npos) << line;
    EXPECT_EQ(line.find("Failed to load"), std::string::npos) << line;
  }
}

// Read in the browser from the rendered page: per reflection panel the value under the highest
// vertex of each raw profile (the lowest on screen, mapped back through the frame's values),
// the text of every axis, the rows of the spread table and the Williamson-Hall error bars.
const char* const DOM_PROBE = R"(<script>
(function () {
  var out = [];
  document.querySelectorAll('figure.reflection').forEach(function (f) {
    var svg = f.querySelector('svg[data-kind="profiles"]');
    var r = svg.querySelector('rect.frame');
    var x = +r.getAttribute('x'), w = +r.getAttribute('width');
    var x0 = +r.getAttribute('data-x0'), x1 = +r.getAttribute('data-x1');
    ['reference', 'broadened'].forEach(function (kind) {
      var best = null, top = Infinity;
      svg.querySelectorAll('polyline.' + kind).forEach(function (p) {
        for (var i = 0; i < p.points.numberOfItems; i++) {
          var v = p.points.getItem(i);
          if (v.y < top) { top = v.y; best = v.x; }
        }
      });
      if (best !== null)
        out.push('peak|' + f.getAttribute('data-label') + '|' + kind + '|' +
                 (x0 + (best - x) / w * (x1 - x0)));
    });
  });
  document.querySelectorAll('svg.granul-chart text.xlabel, svg.granul-chart text.ylabel')
      .forEach(function (t) { out.push('axis|' + t.textContent); });
  out.push('spread-rows|' + document.querySelectorAll('table#spread tr').length);
  out.push('errorbars|' +
           document.querySelectorAll('svg[data-kind="williamson-hall"] line.errorbar').length);
  var pre = document.createElement('pre');
  pre.id = 'probe';
  pre.textContent = out.join('\n');
  document.body.appendChild(pre);
})();
</script>
)";

struct Probe {
  std::map<std::string, double> peaks;  // "label|kind": degrees two-theta
  std::vector<std::string> axes;
  int spread_rows = -1, errorbars = -1;
};

std::string unescaped(std::string text) {
  for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
    for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
      text.replace(at, entity.size(), c);
  }
  return text;
}

// The page with the probe before </body>, rendered; its findings read from the dumped DOM.
Probe probe_page(const fs::path& folder, const fs::path& page) {
  std::string html = file_text(page);
  html.insert(html.rfind("</body>"), DOM_PROBE);
  const fs::path probed = folder / "probed.html";
  std::ofstream(probed, std::ios::binary) << html;
  const fs::path dom = folder / "dom.html", log = folder / "probe.log";
  const std::string command =
      chromium(folder, "--dump-dom " + quoted("file://" + probed.string()) + " > " +
                           quoted(dom.string()) + " 2> " + quoted(log.string()));
  EXPECT_EQ(std::system(command.c_str()), 0) << file_text(log);
  expect_quiet_log(log);
  const std::string text = file_text(dom);
  const std::size_t from = text.find("<pre id=\"probe\">"), to = text.find("</pre>", from);
  Probe p;
  if (from == std::string::npos || to == std::string::npos) {
    ADD_FAILURE() << "the probe left nothing in the DOM";
    return p;
  }
  std::istringstream lines(unescaped(text.substr(from + 16, to - from - 16)));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t bar = line.find('|');
    const std::string kind = line.substr(0, bar), rest = line.substr(bar + 1);
    if (kind == "peak") {
      const std::size_t last = rest.rfind('|');
      p.peaks[rest.substr(0, last)] = std::stod(rest.substr(last + 1));
    } else if (kind == "axis") {
      p.axes.push_back(rest);
    } else if (kind == "spread-rows") {
      p.spread_rows = std::stoi(rest);
    } else if (kind == "errorbars") {
      p.errorbars = std::stoi(rest);
    }
  }
  return p;
}

// Each raw profile's highest point within half a step of its scan's highest count; every
// axis text ends in a unit in parentheses.
void expect_peaks_and_units(const Probe& p, const fs::path& reference, const fs::path& broadened,
                            std::size_t reflections) {
  std::size_t checked = 0;
  for (const auto& [file, kind] : {std::pair{reference, "reference"}, {broadened, "broadened"}}) {
    for (const ScanPeak& scan : scan_peaks(file)) {
      const auto found = p.peaks.find(scan.label + "|" + kind);
      if (found == p.peaks.end()) {
        ADD_FAILURE() << "no " << kind << " profile of " << scan.label;
        continue;
      }
      EXPECT_LE(std::fabs(found->second - scan.angle), scan.step / 2)
          << kind << " " << scan.label << ": drawn at " << found->second << ", file at "
          << scan.angle;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 2 * reflections);
  EXPECT_FALSE(p.axes.empty());
  for (const std::string& axis : p.axes) {
    const std::size_t open = axis.rfind(" (");
    EXPECT_TRUE(open != std::string::npos && axis.back() == ')' && axis.size() > open + 3)
        << "'" << axis << "'";
  }
}

TEST(PageInBrowser, TheExamplesProfilesPeakAtTheirScansAndTheSpreadAppearsWhenRun) {
  if (access(CHROMIUM, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  RunFolder f;
  copy_example_inputs(f);
  ASSERT_EQ(f.run(f.lines("answers.txt")).status, 0);
  ASSERT_EQ(run_tool(f.path(), {"view", EXAMPLE_NAME}).status, 0);
  const Probe before = probe_page(f.path(), f / "LAB6LAB6NC.html");
  expect_peaks_and_units(before, f / "LAB6.IDL", f / "LAB6NC.IDL", 6);
  EXPECT_EQ(before.spread_rows, 0);
  EXPECT_EQ(before.errorbars, 0);
  ASSERT_EQ(run_spread(f, {"--runs", "6", "--force"}, EXAMPLE_ANSWERS).status, 0);
  ASSERT_EQ(run_tool(f.path(), {"view", EXAMPLE_NAME, "--force"}).status, 0);
  const Probe after = probe_page(f.path(), f / "LAB6LAB6NC.html");
  EXPECT_EQ(after.spread_rows, 1 + 6 * 5 + 9 * 2 + 4 * 5);  // heads; reflections, cases, subsets
  // Three lines a bar (the bar and its two ends), three measures of six reflections, three rules.
  EXPECT_EQ(after.errorbars, 3 * 3 * 6 * 3);
  EXPECT_EQ(after.axes, before.axes);
}

TEST(PageInBrowser, FiftyReflectionsRenderWithoutErrorsAndPeakAtTheirScans) {
  if (access(CHROMIUM, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  const std::unique_ptr<RunFolder> run = fifty_reflection_run();
  ASSERT_EQ(run_tool(run->path(), {"view", FIFTY_NAME}).status, 0);
  const fs::path page = *run / (std::string(FIFTY_NAME) + ".html");
  const fs::path shot = *run / "page.png", log = *run / "chromium.log";
  const std::string command = chromium(run->path(), "--screenshot=" + quoted(shot.string()) + " " +
                                                        quoted("file://" + page.string()) + " > " +
                                                        quoted(log.string()) + " 2>&1");
  ASSERT_EQ(std::system(command.c_str()), 0) << file_text(log);
  expect_quiet_log(log);
  EXPECT_EQ(decode_png(file_text(shot)).width, 1000);
  expect_peaks_and_units(probe_page(run->path(), page), *run / "BIGR.IDL", *run / "BIGB.IDL", 50);
}

TEST(PageInBrowser, RendersTheExampleWithoutErrors) {
  if (access(CHROMIUM, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  const std::unique_ptr<RunFolder> run = classic_example_run();
  ASSERT_EQ(run_tool(run->path(), {"view", EXAMPLE_NAME}).status, 0);
  expect_fetches_nothing(file_text(*run / "LAB6LAB6NC.html"));
  const fs::path shot = *run / "page.png", log = *run / "chromium.log";
  const std::string command =
      chromium(run->path(), "--screenshot=" + quoted(shot.string()) + " " +
                                quoted("file://" + (*run / "LAB6LAB6NC.html").string()) + " > " +
                                quoted(log.string()) + " 2>&1");
  ASSERT_EQ(std::system(command.c_str()), 0) << file_text(log);
  expect_quiet_log(log);
  const Image img = decode_png(file_text(shot));
  ASSERT_EQ(img.width, 1000);
  ASSERT_EQ(img.height, 1300);
  // Not blank: text, tables and figure lines give many pixels that are not the background.
  std::size_t dark = 0;
  for (const std::uint32_t p : img.pixels) {
    if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 160) ++dark;
  }
  EXPECT_GT(dark, img.pixels.size() / 100) << "dark pixels: " << dark;
  // The picture in the README comes from here.
  std::error_code ec;
  fs::copy_file(shot, fs::path(GRANUL_BINARY_DIR) / "view-example.png",
                fs::copy_options::overwrite_existing, ec);
}

}  // namespace
}  // namespace granul::test
