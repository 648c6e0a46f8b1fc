/*
 * Shows the pictures of one archive slideshow in a window, one at a time, and decides which files
 * of the folder appear and in what order. ViewerPictureList merges the folder's accepted "*.jpg"
 * files with every existing non-folder file the slideshow list names, then sorts them into the
 * list's order. ViewerLeftOut and TellViewerLeftOut report listed entries that did not make it in,
 * and ViewerCaptions maps file names to captions. On each showing, FormActivate refills the hidden
 * list box from MainForm's selected archive folder. The list's current row is the single
 * navigation state that PicturesListBoxClick loads from; buttons and keys reach it through
 * ShowNext and ShowPrevious, which wrap around.
 */
#include "fBetrachter.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

#include <QGuiApplication>
#include <QScreen>

#include "FileOps.h"
#include "ImagingHooks.h"
#include "ListItems.h"
#include "NameLines.h"
#include "PicImageVCL.h"
#include "PictureRefusal.h"
#include "ProgramWindows.h"
#include "Prompter.h"
#include "StringHelpers.h"
#include "Thumbnails.h"
#include "fMain.h"

TBetrachterForm* BetrachterForm = nullptr;

QStringList ViewerPictureList(const QString& folder) {
  const QString prefix = AddTrailingBackslash(folder);
  QSet<QString> listed;
  ListedPictureFiles(folder, listed);
  QStringList files;
  // A jpg file is kept only where IsSlideshowPicture accepts it, given the names the list holds.
  for (const QString& name : kalvora::FindFiles(folder, "*.jpg"))
    if (IsSlideshowPicture(name, listed)) files << name;
  // A file the list names is a picture whatever its name ends in; one the viewer cannot read
  // is named as it comes.
  const QSet<QString> jpegs(files.begin(), files.end());
  for (const QString& name : listed) {
    const QFileInfo file(prefix + name);
    // A listed name whose file is missing or is a folder is dropped here; ViewerLeftOut is what
    // reports it.
    if (!jpegs.contains(name) && file.exists() && !file.isDir()) files << name;
  }
  // The slideshow's own order first: the viewer pages through the slideshow as it plays.
  const kalvora::FolderNames names(prefix);
  QStringList out;
  // Matching is by bare file name after resolving the list entry. For example, with files [b.jpg,
  // a.jpg, c.png] and list lines c.png then a.jpg, out becomes c.png, a.jpg, and b.jpg follows in
  // the final loop. removeAt means a name listed twice is taken only once, because the second
  // lookup returns -1 and is skipped.
  for (const auto& line : SlideshowListEntries(folder)) {
    const qsizetype i = files.indexOf(FileNamePart(names.resolve(line.name)));
    if (i < 0) continue;
    out << prefix + files[i];
    files.removeAt(i);
  }
  // Files the list does not name keep the order in which they were collected: jpgs first, then the
  // other listed files.
  for (const QString& name : files) out << prefix + name;
  return out;
}

// Compares each resolved list path with the full paths in pictures. told keeps a path listed twice
// down to one line, and the reason is whatever CheckRegularFile reports for that path under
// kPictureFileLimit.
QStringList ViewerLeftOut(const QString& folder, const QStringList& pictures) {
  const QString prefix = AddTrailingBackslash(folder);
  const QSet<QString> shown(pictures.begin(), pictures.end());
  const kalvora::FolderNames names(prefix);
  QStringList out;
  QSet<QString> told;
  for (const auto& line : SlideshowListEntries(folder)) {
    const QString path = names.resolve(line.name);
    if (shown.contains(path) || told.contains(path)) continue;
    told.insert(path);
    out << FileNamePart(path) + " (" +
               shellwin::ReadFailureReason(kalvora::CheckRegularFile(path, kalvora::kPictureFileLimit)) + ")";
  }
  return out;
}

void TellViewerLeftOut(const QString& folder, const QStringList& pictures) {
  const QStringList leftOut = ViewerLeftOut(folder, pictures);
  // Nothing is shown when every listed picture made it into the viewer.
  if (leftOut.isEmpty()) return;
  shellwin::Inform(shellwin::Text(10390, "Diese Bilder der Diashow kann der Bildbetrachter nicht zeigen:") + "\n" +
                   shellwin::NameLines(leftOut));
}

QHash<QString, QString> ViewerCaptions(const QString& folder) {
  QHash<QString, QString> out;
  const kalvora::FolderNames names(AddTrailingBackslash(folder));
  // QHash::insert replaces existing keys, so a file listed twice keeps the caption of its later
  // line.
  for (const auto& line : SlideshowListEntries(folder)) out.insert(FileNamePart(names.resolve(line.name)), line.caption);
  return out;
}

// The list box never appears on screen: it only holds the full paths and the current row that
// navigation moves through.
TBetrachterForm::TBetrachterForm(QWidget* parent) : TForm("BetrachterForm", parent) {
  setWindowTitle(QString::fromUtf8("Bildbetrachter"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  PicturesListBox = new QListWidget(this);
  PicturesListBox->setObjectName("PicturesListBox");
  PicturesListBox->hide();
  PicImage1 = new TPicImage(this);
  PicImage1->setObjectName("PicImage1");
  PicImage1->SetCenterImage(true);
  PicImage1->setAutoFillBackground(true);
  QPalette white = PicImage1->palette();
  white.setColor(QPalette::Window, Qt::white);
  PicImage1->setPalette(white);
  layout->addWidget(PicImage1, 1);
  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setAutoFillBackground(true);
  Panel1->setPalette(white);
  Panel1->setMinimumHeight(40);
  layout->addWidget(Panel1);
  // Each button starts at x 0 with a fixed size of 36×32; LayoutButtons gives each one its place.
  auto button = [this](const char* name, const char* text) {
    auto* b = new QToolButton(Panel1);
    b->setObjectName(name);
    b->setText(QString::fromUtf8(text));
    b->setAutoRaise(true);
    b->resize(36, 32);
    b->move(0, 4);
    return b;
  };
  SpeedButton1 = button("SpeedButton1", "◀");
  SpeedButton2 = button("SpeedButton2", "▶");
  SpeedButton3 = button("SpeedButton3", "+");
  SpeedButton4 = button("SpeedButton4", "−");
  SpeedButton5 = button("SpeedButton5", "✕");
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  layout->addWidget(StatusBar1);
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { ShowPrevious(); });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { ShowNext(); });
  connect(SpeedButton3, &QToolButton::clicked, this, [this] { ZoomIn(); });
  connect(SpeedButton4, &QToolButton::clicked, this, [this] { ZoomOut(); });
  connect(SpeedButton5, &QToolButton::clicked, this, [this] { SetModalResult(kalvora::mrOk); });
  connect(PicturesListBox, &QListWidget::itemClicked, this, [this] { PicturesListBoxClick(); });
  // The picture widget's key presses are filtered here, so arrows and Escape work even while it
  // has focus.
  PicImage1->installEventFilter(this);
  Panel1->installEventFilter(this);  // the buttons stay centred when the window changes size
  resize(900, 650);
  // showEvent sets the screen's working area as well, so this size only matters before the first
  // showing.
  setWindowState(Qt::WindowMaximized);
}

// Positions the five buttons around the middle of the panel. With a panel 800 wide and buttons 36
// wide, half is 400, so the buttons start at x 304, 340, 380, 416 and 456: the first two and the
// last three sit side by side, with a small gap between the groups.
void TBetrachterForm::LayoutButtons() {
  const int half = Panel1->width() / 2;
  SpeedButton1->move(half - SpeedButton1->width() - 60, SpeedButton1->y());
  SpeedButton2->move(half - 60, SpeedButton2->y());
  SpeedButton3->move(half - 20, SpeedButton3->y());
  SpeedButton4->move(half + 40 + SpeedButton3->width() - 60, SpeedButton4->y());
  SpeedButton5->move(half + 80 + SpeedButton4->width() - 60, SpeedButton5->y());
}

// FormActivate runs on every showing, so the list is rebuilt each time the viewer opens, from
// whatever archive folder is selected at that moment.
void TBetrachterForm::showEvent(QShowEvent* event) {
  // Maximised even where no window manager does it: the screen's working area.
  if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
  setWindowState(windowState() | Qt::WindowMaximized);
  TForm::showEvent(event);
  FormActivate();
}

void TBetrachterForm::FormActivate() {
  LayoutButtons();
  if (MainForm) setWindowTitle(MainForm->windowTitle());
  PicturesListBox->clear();
  // Cleared together with the list, so a folder without a slideshow list never shows another
  // folder's captions.
  captions_.clear();
  if (MainForm) {
    const QString folder = MainForm->SelectedArchiveFolder();
    if (!folder.isEmpty()) {
      PicturesListBox->addItems(ViewerPictureList(MainForm->FArchiveRoot + folder));
      captions_ = ViewerCaptions(MainForm->FArchiveRoot + folder);
    }
  }
  if (PicturesListBox->count() > 0) {
    int start = 0;
    // When FStartPicture is empty the loop does not run and row 0 is used; when a name occurs more
    // than once, the last matching row wins.
    for (int i = 0; !FStartPicture.isEmpty() && i < PicturesListBox->count(); ++i)
      if (FileNamePart(PicturesListBox->item(i)->text()) == FStartPicture) start = i;
    // Cleared after one use, so the next showing starts at the first picture unless a caller sets
    // it again.
    FStartPicture.clear();
    PicturesListBox->setCurrentRow(start);
    PicturesListBoxClick();
  }
  // Focus goes to the form so the arrow keys reach keyPressEvent straight away.
  setFocus();
}

void TBetrachterForm::PicturesListBoxClick() {
  // FPictureIndex takes the row even when it is -1; the early return below then leaves the picture
  // as it was.
  FPictureIndex = PicturesListBox->currentRow();
  if (PicturesListBox->count() == 0 || FPictureIndex < 0) return;
  // Each newly chosen picture goes back to fit mode, which ends any zoom of the previous one.
  PicImage1->SetPaintSizeMode(smFit);
  PicImage1->repaint();
  const QString path = PicturesListBox->item(FPictureIndex)->text();
  // One-based, so the third of twelve pictures reads "3 / 12".
  const QString position = QString("%1 / %2").arg(FPictureIndex + 1).arg(PicturesListBox->count());
  // The title is set before loading, so a picture that fails to load is still named in the title.
  setWindowTitle(shellwin::ShownName(FileNamePart(path)) + "    " + (MainForm ? MainForm->windowTitle() : QString()));
  if (!LoadPictureInto(PicImage1, path)) {
    // The viewer goes on to the next picture; the status bar says why this one stays empty.
    StatusBar1->showMessage(position + "    " + shellwin::Text(12016, "Das Bild konnte nicht geladen werden:") + " " +
                            shellwin::RefusedPicture(path, PicImage1->LastError()));
    return;
  }
  // Position and caption below the picture.
  const QString caption = captions_.value(FileNamePart(path));
  // Captions are looked up by bare file name, the key ViewerCaptions uses.
  StatusBar1->showMessage(caption.isEmpty() ? position : position + "    " + caption);
}

void TBetrachterForm::ShowNext() {
  const int n = PicturesListBox->count();
  if (n == 0) return;
  const int row = PicturesListBox->currentRow();
  // Past the last row it wraps to 0; a current row of -1 also moves to 0.
  PicturesListBox->setCurrentRow(row >= n - 1 ? 0 : row + 1);
  PicturesListBoxClick();
}

void TBetrachterForm::ShowPrevious() {
  const int n = PicturesListBox->count();
  if (n == 0) return;
  const int row = PicturesListBox->currentRow();
  // From row 0, or from -1 when no row is current, it wraps to the last picture.
  PicturesListBox->setCurrentRow(row < 1 ? n - 1 : row - 1);
  PicturesListBoxClick();
}

// Turns automatic repainting off so the mode and factor changes paint only once, in the repaint at
// the end. That repaint also runs after a caught exception, because it sits after the catch. A
// negative step applies only while the factor is at least 12, so zooming out goes 22 → 12 → 2 and
// then stays at 2; zooming in always adds the step.
void TBetrachterForm::Zoom(int step) {
  try {
    PicImage1->SetPaintSizeMode(smZoom);
    PicImage1->SetAutoRepaint(false);
    int factor = PicImage1->PaintZoomFactor();
    if (step > 0) factor += step;
    else if (factor >= 12) factor += step;
    PicImage1->SetPaintSizeMode(smZoom);
    PicImage1->SetPaintZoomFactor(factor);
  } catch (const std::exception&) {
    // The picture stays as it is shown; the status bar says the zoom did not work.
    StatusBar1->showMessage(QString("%1 / %2").arg(FPictureIndex + 1).arg(PicturesListBox->count()) + "    " +
                            shellwin::Text(14047, "Die Ansicht des Bildes kann nicht vergrößert oder verkleinert werden."));
  }
  PicImage1->SetAutoRepaint(true);
  PicImage1->repaint();
}

void TBetrachterForm::ZoomIn() { Zoom(10); }
void TBetrachterForm::ZoomOut() { Zoom(-10); }

// PageUp, Up and Right step forward; PageDown, Left and Down step back.
void TBetrachterForm::FormKeyDown(int key) {
  switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_Up:
    case Qt::Key_Right:
      ShowNext();
      break;
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Down:
      ShowPrevious();
      break;
    default:
      break;
  }
}

void TBetrachterForm::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      // Escape clicks the close button, so it closes the window the same way a mouse click does.
      SpeedButton5->click();
      return;
    case Qt::Key_PageUp:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Down:
      FormKeyDown(event->key());
      return;
    default:
      TForm::keyPressEvent(event);
  }
}

bool TBetrachterForm::eventFilter(QObject* watched, QEvent* event) {
  // Keeps the buttons centred on each resize of the panel.
  if (watched == Panel1 && event->type() == QEvent::Resize) LayoutButtons();
  if (watched == PicImage1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_PageUp || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_PageDown ||
        key == Qt::Key_Left || key == Qt::Key_Down) {
      FormKeyDown(key);
      // Returning true keeps the picture widget from handling the key itself.
      return true;
    }
    if (key == Qt::Key_Escape) {
      SpeedButton5->click();
      return true;
    }
  }
  return TForm::eventFilter(watched, event);
}
