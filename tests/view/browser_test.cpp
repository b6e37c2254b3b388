// The page of the bundled example rendered by headless Chromium: the screenshot is not blank
// and the page raised no script or load error. Skipped where Chromium is not installed
// (scripts/setup.sh --browser installs it; CI does).
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>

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

TEST(PageInBrowser, RendersTheExampleWithoutErrors) {
  if (access(CHROMIUM, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  const std::unique_ptr<RunFolder> run = classic_example_run();
  ASSERT_EQ(run_tool(run->path(), {"view", EXAMPLE_NAME}).status, 0);
  expect_fetches_nothing(file_text(*run / "LAB6LAB6NC.html"));
  fs::create_directories(*run / "profile");
  const fs::path shot = *run / "page.png";
  std::string command =
      quoted(CHROMIUM) +
      " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
      " --disable-component-update --disable-sync --enable-logging=stderr --v=0"
      " --window-size=1000,1300 --hide-scrollbars --user-data-dir=" +
      quoted((*run / "profile").string());
  if (geteuid() == 0) command += " --no-sandbox";
  command += " --screenshot=" + quoted(shot.string()) + " " +
             quoted("file://" + (*run / "LAB6LAB6NC.html").string()) + " > " +
             quoted((*run / "chromium.log").string()) + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << file_text(*run / "chromium.log");
  // Every message of the page itself reaches the log as CONSOLE; there must be none.
  for (const std::string& line : read_lines(*run / "chromium.log")) {
    EXPECT_EQ(line.find("CONSOLE"), std::string::npos) << line;
    EXPECT_EQ(line.find("Uncaught"), std::string::npos) << line;
    EXPECT_EQ(line.find("Failed to load"), std::string::npos) << line;
  }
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
