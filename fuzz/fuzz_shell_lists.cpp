// The lines of Pictures.ini and Effects.ini and the list item texts made from them.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "fuzz_reach.h"
#include "EffectList.h"
#include "ListItems.h"
#include "StringList.h"
#include "TextCodec.h"
#include "fMain.h"

// Each decoded line goes through the effect-line parser and the list-item helpers, with a fixed
// thumbnail path and the line as both name and caption.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  for (const QString& line : kalvora::SplitLines(kalvora::DecodeText(bytes))) {
    try {
      ParseEffectLine(line);
      FuzzReached("effect-line-parsed");
    } catch (const EConvertError&) {
    }
    const QString item = MakeListItem("/thumbs/_THUMB_x.jpg", line, line);
    if (!ItemCaption(item).isEmpty()) FuzzReached("list-item-made");
    ItemFileName(item);
    ItemCaption(item);
    ItemPictureListLine(item);
    // A name that IsPlainFileName accepts must contain no separator and must not be "." or "..";
    // terminate makes the fuzzer report such an input.
    if (IsPlainFileName(line) && (line.contains('/') || line.contains('\\') || line == ".." || line == "."))
      std::terminate();
    TMainForm::MakeDosName(line);
  }
  return 0;
}
