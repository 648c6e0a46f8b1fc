// Marks that an input got past the first checks of what a target fuzzes, to a named stage. With
// KALVORA_FUZZ_REACH naming a file, the first time a process reaches a stage its name is added to
// that file; the corpus replay (scripts/test-common.sh) fails when a stage fuzz/reach.txt lists
// for a target is reached by no input of its corpus, so a corpus that stops at a header check
// cannot pass for one that exercises the parser behind it.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

inline void FuzzReached(const char* stage) {
  static std::set<std::string> seen;
  if (!seen.insert(stage).second) return;
  const char* path = std::getenv("KALVORA_FUZZ_REACH");
  if (!path || !*path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", stage);
    std::fclose(f);
  }
}
