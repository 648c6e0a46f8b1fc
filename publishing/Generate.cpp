#include "Generate.h"

#include "BoundedRead.h"
#include "FileOps.h"
#include "GalleryPages.h"

namespace {
// A template is read as a list file: a pipe or a huge file in its place is refused.
bool readLines(const QString& path, QStringList& out) {
  QByteArray bytes;
  if (kalvora::ReadRegularFile(path, bytes) != kalvora::ReadFailure::None) return false;
  QString text = QString::fromUtf8(bytes);
  text.replace("\r\n", "\n");
  out = text.split('\n');
  if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
  return true;
}
}  // namespace

TMake::TMake(const QString& templateBase, const QString& outFile) : FTemplate(templateBase), FOutFile(outFile) {
  ok_ = readLines(templateBase + ".ht1", FHeader) && readLines(templateBase + ".ht2", FFooter);
}

bool TMake::Make() {
  if (!ok_) return false;
  return kalvora::WriteFileAtomic(FOutFile, gallery::JoinLines(FHeader + FBody + FFooter));
}
