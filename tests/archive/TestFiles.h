#pragma once
// File and tool helpers for the archive tests, in std types as the archive library has them; a
// small disk of its own is tests/support/SmallDisk.h.
#include <gtest/gtest.h>

#include "LimitedChild.h"
#include "OutsideTool.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace ziptest {

// A fresh folder under /tmp, removed with everything in it at the end of the test.
struct TempDir {
  std::string path;
  TempDir() {
    char t[] = "/tmp/kvarchXXXXXX";
    path = ::mkdtemp(t);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string& n) const { return path + "/" + n; }
};

inline void writeFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

inline std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

inline std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

inline std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(rng());
  return v;
}

// Text-like data with repeats, so every code path of a compressor is taken.
inline std::vector<uint8_t> textBytes(size_t n, uint32_t seed) {
  static const char* words[] = {"Rahmen ", "Bild ", "Diashow ", "der ", "die ", "und ", "Kalvora ", "\r\n", "Archiv ",
                                "zoom ", "0123 ", "Übergang "};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) s += words[rng() % 12];
  s.resize(n);
  return bytes(s);
}

// A 24-bit BMP-like picture: header, then smooth gradients.
inline std::vector<uint8_t> bmpBytes(int w, int h) {
  std::vector<uint8_t> v(54 + size_t(w) * size_t(h) * 3, 0);
  v[0] = 'B';
  v[1] = 'M';
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      size_t i = 54 + (size_t(y) * size_t(w) + size_t(x)) * 3;
      v[i] = uint8_t(x);
      v[i + 1] = uint8_t(y * 2);
      v[i + 2] = uint8_t((x + y) / 3);
    }
  return v;
}

using Args = std::vector<std::string>;

// A tool run as the test's child (tests/support/LimitedChild.h), no shell between: args[0] is
// looked for on the PATH and the rest reach it as they are; it starts in dir when one is given,
// its stdin is input.
inline testsupport::ChildRun tool(const Args& args, const std::string& dir = {}, const std::string& input = {}) {
  QStringList rest;
  for (size_t i = 1; i < args.size(); ++i) rest << QString::fromStdString(args[i]);
  return testsupport::RunChild(QString::fromStdString(args.at(0)), rest,
                               testsupport::ChildSetup()
                                   .withWorkDir(QString::fromStdString(dir))
                                   .withInput(QByteArray::fromStdString(input)));
}

// Succeeds when the tool ends by itself with exit code 0; else tells how it ended, with its log.
inline ::testing::AssertionResult ran(const Args& args, const std::string& dir = {}, const std::string& input = {}) {
  const testsupport::ChildRun r = tool(args, dir, input);
  if (r.succeeded()) return ::testing::AssertionSuccess() << args.at(0) << " succeeded";
  return ::testing::AssertionFailure() << args.at(0) << ": " << r.why();
}

// What the tool wrote to its stdout.
inline std::string output(const Args& args, const std::string& dir = {}) {
  return tool(args, dir).output.toStdString();
}

// What the tool wrote to its stdout when that is a pipe, which a writer cannot seek in: zip writes
// its streamed form only there. With limit > 0 the pipe's reader takes only the first limit bytes
// and the tool is cut off, for one that would write far more than the test needs. A pipe needs a
// shell between; the args reach the tool as "$@", never parsed by it.
inline testsupport::ChildRun piped(const Args& args, const std::string& dir = {}, size_t limit = 0) {
  Args through{"bash", "-c",
               limit > 0 ? "\"$@\" 2>/dev/null | head -c " + std::to_string(limit) : "set -o pipefail; \"$@\" | cat",
               "bash"};
  through.insert(through.end(), args.begin(), args.end());
  return tool(through, dir);
}

// Every file below a folder, relative name → bytes.
inline std::map<std::string, std::vector<uint8_t>> filesIn(const std::string& dir) {
  std::map<std::string, std::vector<uint8_t>> m;
  for (auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) m[std::filesystem::relative(e.path(), dir).string()] = readFile(e.path().string());
  return m;
}

// Bytes this process has read through system calls so far.
inline int64_t bytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

}  // namespace ziptest
