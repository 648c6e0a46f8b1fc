// How large a benchmark runs. CI runs every benchmark once at its smallest size
// (KALVORA_BENCH_SMALL=1, see bench/CMakeLists.txt) only to see that it runs to its end and prints
// its figures; the figures of such a run mean nothing.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace benchsize {

// Whether this is the smallest run (KALVORA_BENCH_SMALL set, and not to "0").
inline bool Small() {
  const char* v = std::getenv("KALVORA_BENCH_SMALL");
  return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

// normal, or small in the smallest run.
template <class T>
T Pick(T normal, T small) {
  return Small() ? small : normal;
}

// The number of pictures: KALVORA_BENCH_PICTURES where it is set above 0, else Pick(normal, small).
inline int Pictures(int normal, int small) {
  const char* v = std::getenv("KALVORA_BENCH_PICTURES");
  const int asked = v != nullptr ? std::atoi(v) : 0;
  return asked > 0 ? asked : Pick(normal, small);
}

// Google Benchmark's arguments: in the smallest run, every benchmark that sets no time of its own
// is timed for a moment only. Call it on copies of main's argc and argv (QApplication keeps the
// originals) and hand them to benchmark::Initialize.
inline void BriefInSmallRun(int& argc, char**& argv) {
  if (!Small()) return;
  static std::vector<char*> args;
  static char brief[] = "--benchmark_min_time=0.01";
  args.assign(argv, argv + argc);
  args.push_back(brief);
  args.push_back(nullptr);
  argc = int(args.size()) - 1;
  argv = args.data();
}

// name with this run's process id: a scratch file or folder of its own, so two runs side by side
// (a CI job and a developer's suite on one machine) never share one.
inline std::string OwnName(const std::string& name) { return name + "_" + std::to_string(getpid()); }

// The sides of the 12-megapixel pictures most benchmarks work on, a hundredth of that in the
// smallest run.
inline int PictureWidth() { return Pick(4000, 400); }
inline int PictureHeight() { return Pick(3000, 300); }

}  // namespace benchsize
