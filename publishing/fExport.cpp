/*
 * Builds the window for choosing slideshows for an export and refills it each time it is shown,
 * from the slideshow folders under the main window's archive root. Slideshows scans that root and
 * keeps only folders that hold a Diashow.ini, pairing each folder with the title in that file.
 * FormActivate turns the pairs into unticked, tickable entries, and FitToTitles then sizes the
 * window to them. Confirming needs at least one tick and sets the OK result, after which
 * TickedFolders returns the ticked folders. Cancelling switches the main window to page 1 and sets
 * the cancel result.
 */
#include "fExport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "FileOps.h"
#include "FormButtons.h"
#include "IniFile.h"
#include "Prompter.h"
#include "Language.h"
#include "SlideshowEntries.h"
#include "WindowLinks.h"

TExportForm* ExportForm = nullptr;

TExportForm::TExportForm(QWidget* parent) : ExportChoiceWindow("ExportForm", parent) {
  setWindowTitle(LanguageText(2600, "Auswahl Diashow", "Choose slideshows"));
  auto* layout = new QVBoxLayout(this);
  DoLabel = new QLabel(this);
  DoLabel->setObjectName("DoLabel");
  DoLabel->setWordWrap(true);
  layout->addWidget(DoLabel);
  CheckListBox = new QListWidget(this);
  CheckListBox->setObjectName("CheckListBox");
  layout->addWidget(CheckListBox);
  OpenBitBtn = AddFormButton(this, layout, "OpenBitBtn", LanguageText(2601, "Auswahl  bestätigen", "Confirm choice"));
  BitBtn1 = AddFormButton(this, layout, "BitBtn1", LanguageText(515, "Abbrechen", "Cancel"));
  connect(OpenBitBtn, &QPushButton::clicked, this, [this] { OpenBitBtnClick(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

// The entries are read in list order, so the folders come back in the sorted order that Slideshows
// produced.
QStringList TExportForm::TickedFolders() const {
  QStringList out;
  for (int i = 0; i < CheckListBox->count(); ++i)
    if (const QListWidgetItem* item = CheckListBox->item(i); item->checkState() == Qt::Checked)
      out << SlideshowEntryFolder(item);
  return out;
}

// An empty root returns an empty list at once; a QDir built from an empty path would scan the
// current directory instead.
QList<QPair<QString, QString>> TExportForm::Slideshows(const QString& root) {
  QList<QPair<QString, QString>> entries;
  if (root.isEmpty()) return entries;
  const QDir dir(root);
  QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  // Names are ordered without regard to case, and a case-sensitive comparison breaks ties. "abc"
  // and "ABC" are equal when case is ignored, so "ABC" comes first because 'A' < 'a'.
  std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
  for (const QString& name : folders) {
    // The folder travels with the item, so a name with a blank is listed as well.
    if (name.contains('.') || name.toUpper().contains("DEL")) continue;
    const QString ini = kalvora::ResolveNoCase(dir.filePath(name) + "/Diashow.ini");
    // A folder counts only when the resolved ini path is a regular file; any other folder is left
    // out of the list.
    if (!QFileInfo(ini).isFile()) continue;
    const kalvora::IniFile diashow(ini);
    // The title comes from the Titel key of the DIASHOW section.
    entries.append({name, diashow.readString("DIASHOW", "Titel")});
  }
  return entries;
}

void TExportForm::showEvent(QShowEvent* event) {
  // The list is refilled on every show, so slideshows saved since the last export appear in it.
  TForm::showEvent(event);
  FormActivate();
}

void TExportForm::FormActivate() {
  // The wait cursor covers the directory scan and the ini reads; nothing between here and its
  // restore returns early.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  CheckListBox->clear();
  // Without a main window the root is empty, so the list stays empty.
  for (const auto& [folder, title] : Slideshows(MainWindow() ? MainWindow()->Run().archiveRoot : QString())) {
    QListWidgetItem* item = AddSlideshowEntry(CheckListBox, folder, title);
    // Every refill makes the entries tickable and unticked, so an earlier choice is not carried
    // over.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  FitToTitles();
  QApplication::restoreOverrideCursor();
}

void TExportForm::FitToTitles() {
  // Wide enough for the longest entry with its tick box and a vertical scroll bar, so no title
  // hides behind a horizontal one; never wider than the screen.
  const int list = CheckListBox->sizeHintForColumn(0) + 2 * CheckListBox->frameWidth() +
                   CheckListBox->verticalScrollBar()->sizeHint().width() + 2 * CheckListBox->spacing() + 8;
  // The layout's side margins are added, and kNarrowest sets the floor. For example, a list width
  // of 200 with margins of 9 each gives max(320, 218) = 320.
  const QMargins margins = layout()->contentsMargins();
  int wanted = std::max(kNarrowest, list + margins.left() + margins.right());
  QScreen* s = screen();
  // Until the window has a screen, only the width is set; there is no screen cap and no
  // recentring.
  if (!s) {
    resize(wanted, height());
    return;
  }
  const QRect room = s->availableGeometry();
  // The window frame's own border, where the window system has drawn it already.
  const int border = std::max(16, frameGeometry().width() - width());
  // Example: on a screen with 1280 pixels of available width and a border of 16, the width is
  // capped at 1264.
  wanted = std::min(wanted, room.width() - border);
  // grown is negative when the window shrinks; half of it moves the left edge, so the centre stays
  // where it was.
  const int grown = wanted - width();
  resize(wanted, height());
  // It keeps its centre where it was placed, and stays on the screen.
  const QRect frame = frameGeometry();
  // The upper bound never drops below room.left(), so the clamp range stays valid even for a frame
  // wider than the screen. With room 0..1279 and a frame 1300 wide, both bounds are 0.
  const int left = std::clamp(frame.left() - grown / 2, room.left(),
                              std::max(room.left(), room.right() + 1 - frame.width()));
  // Only x changes; y() keeps the vertical placement.
  if (left != frame.left()) move(left, y());
}

// The loop returns at the first ticked entry. With none ticked, only the message is shown, and the
// window stays open with no result set.
void TExportForm::OpenBitBtnClick() {
  for (int i = 0; i < CheckListBox->count(); ++i) {
    if (CheckListBox->item(i)->checkState() == Qt::Checked) {
      SetModalResult(kalvora::mrOk);
      return;
    }
  }
  kalvora::CurrentPrompter().message(kalvora::MsgKind::Information, QString(),
                                     LanguageText(10029, "Bitte wählen Sie mindestens eine Diashow aus.",
                                                    "Please choose at least one slideshow."),
                                     kalvora::mbOk);
}

void TExportForm::BitBtn1Click() {
  // When there is a main window, it is switched back to page 1 before the cancel result is set.
  if (MainWindowLink* main = MainWindow()) main->ShowPage(1);
  SetModalResult(kalvora::mrCancel);
}
