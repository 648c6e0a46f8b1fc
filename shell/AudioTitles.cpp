/*
 * Keeps each slideshow audio file's original title in the folder's Audio.ini under [TITLES], keyed
 * by file name. The delegate draws each line from the item's path and the title stored in
 * kAudioTitleRole.
 */
#include "AudioTitles.h"

#include <QListWidget>

#include "FileOps.h"
#include "IniFile.h"
#include "StringHelpers.h"

namespace {
const QString kTitles = QStringLiteral("TITLES");

QString titlesFile(const QString& folder) { return AddTrailingBackslash(folder) + "Audio.ini"; }

}  // namespace

QString AudioTitleDelegate::LineText(const QModelIndex& index) {
  const QString name = FileNamePart(index.data(Qt::DisplayRole).toString());
  const QString title = index.data(kAudioTitleRole).toString();
  // The title is left out when absent or equal to the file name.
  return title.isEmpty() || title == name ? name : name + QString::fromUtf8("  –  ") + title;
}

void AudioTitleDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  option->text = LineText(index);
}

QString RecordedAudioTitle(const QString& folder, const QString& fileName) {
  return kalvora::IniFile(titlesFile(folder)).readString(kTitles, fileName);
}

void RecordRenumberedTitles(const QString& folder, const QList<QPair<QString, QString>>& renamed) {
  if (renamed.isEmpty()) return;
  kalvora::IniFile ini(titlesFile(folder));
  kalvora::IniFile::Batch batch(ini);
  // The whole section is erased first, so files missing from renamed lose their titles.
  if (ini.sectionExists(kTitles)) ini.eraseSection(kTitles);
  for (const auto& [name, title] : renamed) ini.writeString(kTitles, name, title);
}

void ShowAudioTitles(QListWidget* list) {
  list->setItemDelegate(new AudioTitleDelegate(list));
}
