/*
 * Builds the mark-up text of thumbnail list items, reads its parts back, and fits an item's name
 * to a list's width. The readers find the picture element by the first ">" and take the text after
 * it as name and caption fields split by "|"; the makers and the name and caption readers hand
 * over to kalvora. ShownListItem reads the name and thumbnail back, measures them with the list's
 * font, and rebuilds the item through RemadeListItem, so its caption field survives the
 * shortening.
 */
#include "ListItems.h"

#include <QFontMetrics>
#include <algorithm>

#include "Markup.h"
#include "MarkupListB.h"
#include "NameLines.h"
#include "StringHelpers.h"

QString MakeListItem(const QString& thumbnail, const QString& name) {
  return kalvora::ThumbnailItem(thumbnail, name);
}

QString MakeListItem(const QString& thumbnail, const QString& name, const QString& caption) {
  return kalvora::ThumbnailItem(thumbnail, name, caption);
}

QString RemadeListItem(const QString& item, const QString& thumbnail, const QString& name) {
  // Whether a caption field is present decides the form, so an item with an empty caption stays
  // apart from one with no caption field at all.
  return ItemHasCaptionField(item) ? MakeListItem(thumbnail, name, ItemCaption(item)) : MakeListItem(thumbnail, name);
}

QString ItemFileName(const QString& item) { return kalvora::ThumbnailItemFileName(item); }

QString ItemCaption(const QString& item) { return kalvora::ThumbnailItemCaption(item); }

QString ItemThumbnailPath(const QString& item) {
  static const QString start = QStringLiteral("src=\"file://");
  const qsizetype from = item.indexOf(start, 0, Qt::CaseInsensitive);
  const qsizetype gt = item.indexOf('>');
  // A src text found only after the first ">" lies in the name or caption, not in the picture
  // element, and is not taken as the thumbnail.
  if (from < 0 || (gt >= 0 && from > gt)) return QString();
  const qsizetype begin = from + start.size();
  const qsizetype end = item.indexOf('"', begin);
  if (end < 0) return QString();
  return kalvora::MarkupUnescape(item.mid(begin, end - begin));
}

bool ItemHasCaptionField(const QString& item) {
  const qsizetype gt = item.indexOf('>');
  // With no ">" the whole item is searched; otherwise the search starts at the first ">", so a "|"
  // inside the picture element does not count.
  return item.indexOf('|', gt < 0 ? 0 : gt) >= 0;
}

QString ItemPictureListLine(const QString& item) {
  const QString name = ItemFileName(item);
  if (!ItemHasCaptionField(item)) return kalvora::PictureListLine(name);
  return kalvora::PictureListLine(name, ItemCaption(item));
}

namespace {
// A name is never shortened below this many characters, however narrow the list.
constexpr int kShortestShownName = 12;
}  // namespace

QString ShownListItem(kalvora::TMarkupListBox& list, const QString& item, int width) {
  const QString name = ItemFileName(item);
  const QString thumbnail = ItemThumbnailPath(item);
  // The room for the name is the width less 6 pixels and less the thumbnail's drawn width, once
  // its picture has loaded.
  int room = width - 6;  // a little air before the edge
  if (!thumbnail.isEmpty()) {
    const kalvora::THTMLPicture* picture = list.PictureCache().Load(kalvora::ThumbnailItemPictureURL(thumbnail));
    // The picture's width is capped at the list width, so room can drop no lower than -6.
    if (picture->HasImage()) room -= std::min(picture->DrawWidth(), width);
  }
  const QFontMetrics metrics(list.font());
  QString shown = shellwin::ShownName(name);
  if (metrics.horizontalAdvance(shown) > room && shown.size() > kShortestShownName) {
    // The most characters that fit, found by halving; never fewer than the shortest.
    int low = kShortestShownName, high = int(shown.size()) - 1;
    // The 12-character form is the fallback, kept even when no longer form fits.
    shown = shellwin::ShownName(name, low);
    while (low < high) {
      // Rounding up makes each pass move low or high. With low 12 and high 13, middle is 13: if it
      // fits, low becomes 13; otherwise high becomes 12, and the loop ends either way.
      const int middle = (low + high + 1) / 2;
      const QString candidate = shellwin::ShownName(name, middle);
      if (metrics.horizontalAdvance(candidate) <= room) {
        shown = candidate;
        low = middle;
      } else {
        high = middle - 1;
      }
    }
  }
  // The result is compared with the raw name, so a name that ShownName changes (escaped or
  // shortened) makes the item be rebuilt.
  if (shown == name) return item;
  return RemadeListItem(item, thumbnail, shown);
}
