// TPicImage::LoadMemory and the feed load on arbitrary bytes.
#include <cstdlib>

#include "fuzz_picimage_common.h"
#include "fuzz_reach.h"

// LoadMemory and then a two-part feed load run on the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzPicImageApp();
  TPicImage img;
  img.SetEnableMethodErrors(false);
  int st = img.LoadMemory(data, qsizetype(size), 0, 1);
  // Any status other than 1 must leave no picture allocated.
  if (st != 1 && img.IsAllocated()) abort();
  if (st == 1) FuzzReached("picture-loaded");
  img.StartFeedLoad(0, 0, -1);
  // For size 5 the feed gets 2 then 3 bytes, so a header can straddle the two calls.
  size_t half = size / 2;
  img.FeedLoad(data, qsizetype(half));
  img.FeedLoad(data + half, qsizetype(size - half));
  img.StopFeedLoad();
  if (img.IsAllocated() && img.BitmapWidth() <= 0) abort();
  return 0;
}
