#include "Thumbnails.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QStringList>

#include "FileOps.h"
#include "ListItems.h"
#include "StringHelpers.h"
#include "StringList.h"
#include "fMain.h"

namespace {
constexpr qsizetype kMaxNameBytes = 255;  // longest file name the file systems take
// Room a slideshow thumbnail leaves for the temporary name beside it when it is made again.
constexpr qsizetype kRoomToReplace = 8;

qsizetype utf8Size(const QString& s) { return s.toUtf8().size(); }

// As many whole characters of text as fit in maxBytes of UTF-8: its end when fromEnd, else its start.
QString fitUtf8(const QString& text, qsizetype maxBytes, bool fromEnd) {
  const QList<uint> chars = text.toUcs4();
  QString kept;
  qsizetype bytes = 0;
  for (qsizetype k = 0; k < chars.size(); ++k) {
    const qsizetype i = fromEnd ? chars.size() - 1 - k : k;
    const QString c = QString::fromUcs4(reinterpret_cast<const char32_t*>(&chars[i]), 1);
    const qsizetype n = utf8Size(c);
    if (bytes + n > maxBytes) break;
    if (fromEnd) kept.prepend(c);
    else kept += c;
    bytes += n;
  }
  return kept;
}

// A name for a text too long to be one: lead, then as many characters of text as fit (its end
// when fromEnd, else its start), "_", a SHA-256 of key and ".jpg", in at most maxBytes bytes.
QString hashedName(const QString& lead, const QString& text, bool fromEnd, const QString& key, qsizetype maxBytes) {
  const QString tail =
      "_" + QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex()) + ".jpg";
  return lead + fitUtf8(text, maxBytes - utf8Size(lead) - tail.size(), fromEnd) + tail;
}

// "_THUMB_" + mark + file name; the hashed form where that is too long for a file name.
QString thumbnailName(const QString& mark, const QString& fileName) {
  const QString name = "_THUMB_" + mark + fileName;
  if (utf8Size(name) <= kMaxNameBytes) return name;
  return hashedName("_THUMB_" + mark, fileName, false, fileName, kMaxNameBytes - kRoomToReplace);
}
}  // namespace

QString CacheThumbnailName(const QString& picturePath) {
  const QByteArray sum = QCryptographicHash::hash(picturePath.toUtf8(), QCryptographicHash::Md5).toHex().left(8);
  // A list item's mark-up drops line breaks: the thumbnail's name holds none (nor another control
  // character), the checksum keeps it apart from others.
  QString made = TMainForm::MakeDosName(picturePath);
  for (QChar& c : made)
    if (c.category() == QChar::Other_Control) c = '_';
  const QString name = made + "_" + QString::fromLatin1(sum) + ".jpg";
  if (utf8Size(name) <= kMaxNameBytes) return name;
  // A deep path: the end of the made name (the picture's own name) and a full hash of the path.
  return hashedName(QString(), made, true, picturePath, kMaxNameBytes);
}

QString SlideshowThumbnailName(const QString& fileName) { return thumbnailName(QString(), fileName); }

QString NumberedThumbnailName(int n, const QString& fileName) { return thumbnailName(QString::number(n), fileName); }

int FreeThumbnailNumber(const QString& folder, const QString& fileName,
                        const std::function<bool(const QString& name)>& taken) {
  for (int n = 1;; ++n) {
    const QString numbered = NumberedThumbnailName(n, fileName);
    const QString owner = ThumbnailPictureName(numbered);
    if (!QFileInfo::exists(folder + numbered) && !QFileInfo::exists(folder + owner) && !taken(numbered) &&
        !taken(owner))
      return n;
  }
}

QString ThumbnailPictureName(const QString& thumbnailName, bool* oldNumbered) {
  if (oldNumbered) *oldNumbered = false;
  // Only the upper-case mark the thumbnail names are made with: "Strand_THUMB.jpg" and
  // "_thumb_a.jpg" are pictures.
  if (!thumbnailName.startsWith(QLatin1String("_THUMB"))) return QString();
  const QString rest = thumbnailName.mid(6);
  if (rest.startsWith('_')) return rest.mid(1);
  qsizetype i = 0;
  while (i < rest.size() && rest[i].isDigit() && rest[i].unicode() < 128) ++i;
  if (i == 0 || i >= rest.size() || rest[i] != '_') return QString();
  if (oldNumbered) *oldNumbered = true;
  return rest.mid(i + 1);
}

namespace {
struct Conversion {
  const char* test;
  const char* suffix;
};
constexpr Conversion kConversions[] = {
    {".TIF", "_tiff.jpg"}, {".GIF", "_gif.jpg"}, {".JPEG", "_jpeg.jpg"}, {".BMP", "_bmp.jpg"},
    // PNG pictures are common today; they are read like the other formats, not left out unseen.
    {".PNG", "_png.jpg"}};
}  // namespace

QStringList ConvertedCopyNames(const QString& fileName) {
  QStringList out;
  const QString upper = fileName.toUpper();
  for (const Conversion& c : kConversions)
    if (upper.contains(QLatin1String(c.test))) out << FileBaseName(fileName) + QLatin1String(c.suffix);
  return out;
}

namespace {
bool isPictureType(const QString& fileName) {
  return fileName.toUpper().contains(QLatin1String(".JPG")) || !ConvertedCopyNames(fileName).isEmpty();
}
}  // namespace

bool IsSourcePictureName(const QString& fileName) {
  return !fileName.isEmpty() && !fileName.startsWith('.') && isPictureType(fileName);
}

bool IsHiddenSourcePicture(const QString& fileName) { return fileName.startsWith('.') && isPictureType(fileName); }

bool IsConvertedCopyName(const QString& fileName) {
  const QString upper = fileName.toUpper();
  for (const char* s : {"_TIFF.JPG", "_GIF.JPG", "_JPEG.JPG", "_BMP.JPG", "_PNG.JPG"})
    if (upper.contains(QLatin1String(s))) return true;
  return false;
}

bool IsThumbnailName(const QString& fileName) { return !ThumbnailPictureName(fileName).isEmpty(); }

QList<kalvora::PictureListEntry> SlideshowListEntries(const QString& folder, kalvora::ReadFailure* why) {
  QList<kalvora::PictureListEntry> out;
  kalvora::StringList lines;
  lines.loadFromFile(kalvora::ResolveNoCase(AddTrailingBackslash(folder) + "Pictures.ini"), why);
  for (int i = 0; i < lines.count(); ++i) {
    const kalvora::PictureListEntry entry = ReadPictureListLine(lines[i]);
    if (IsPlainFileName(entry.name)) out.append(entry);
  }
  return out;
}

bool ListedPictureFiles(const QString& folder, QSet<QString>& listed) {
  kalvora::ReadFailure why = kalvora::ReadFailure::None;
  const QList<kalvora::PictureListEntry> entries = SlideshowListEntries(folder, &why);
  const kalvora::FolderNames names(AddTrailingBackslash(folder));
  for (const kalvora::PictureListEntry& entry : entries) listed.insert(FileNamePart(names.resolve(entry.name)));
  return why == kalvora::ReadFailure::None || why == kalvora::ReadFailure::Missing;
}

bool IsSlideshowPicture(const QString& fileName, const QSet<QString>& listed) {
  return listed.contains(fileName) || !IsThumbnailName(fileName);
}

QString FitFileName(const QString& lead, const QString& base, const QString& mark, const QString& extension) {
  const qsizetype fixed = utf8Size(lead) + utf8Size(mark);
  const qsizetype room = kMaxNameBytes - fixed - utf8Size(extension);
  if (room >= 0) return lead + fitUtf8(base, room, false) + mark + extension;
  // An extension too long to leave room: its start goes, lead and mark stay.
  return lead + mark + fitUtf8(extension, kMaxNameBytes - fixed, true);
}

QString SlideshowPictureName(const QString& fileName) {
  QString name = fileName;
  for (QChar& c : name)
    if (c == '|' || c == '\n' || c == '\r') c = '_';
  // Also a name that is one in another letter case: it must not meet a thumbnail name on a
  // file system that ignores case.
  if (!IsThumbnailName(name.toUpper())) return name;
  // Too long for the "P": the base gives way, the extension after the last point stays.
  qsizetype dot = name.lastIndexOf('.');
  if (dot <= 0) dot = name.size();
  return FitFileName("P", name.left(dot), QString(), name.mid(dot));
}
