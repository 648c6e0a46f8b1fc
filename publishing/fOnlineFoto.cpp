/*
 * Builds and runs the online photo-lab window: a banner strip, a list of the export folder on the
 * left, and an info text with buttons on the right. Each time the window is shown, FormActivate
 * reads the main window's current run for the export folder and banner. It then points the folder
 * list at that folder, or detaches it when the folder is missing, writes a text matching whether
 * the last export was complete, and opens the order page in the desktop's browser. ShowFolder and
 * OpenFolderEntry let the list walk the folders below the export folder but never above it.
 */
#include "fOnlineFoto.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPixmap>
#include <QVBoxLayout>

#include "FormButtons.h"
#include "Prompter.h"
#include "Language.h"
#include "ShellConstants.h"
#include "ShellOpen.h"
#include "WindowLinks.h"

TOnlineFotoForm* OnlineFotoForm = nullptr;

namespace {
QFrame* panel(QWidget* parent, const char* name) {
  auto* p = new QFrame(parent);
  p->setObjectName(name);
  p->setFrameShape(QFrame::StyledPanel);
  return p;
}

// Every failed open in this file reports through this information box with an OK button and no
// title.
void inform(const QString& text) {
  kalvora::CurrentPrompter().message(kalvora::MsgKind::Information, QString(), text, kalvora::mbOk);
}
}  // namespace

TOnlineFotoForm::TOnlineFotoForm(QWidget* parent) : PhotoOrderWindow("OnlineFotoForm", parent) {
  setWindowTitle(InLanguage("Online Foto Entwicklung", "Online photo development"));
  resize(958, 671);
  auto* layout = new QVBoxLayout(this);
  Panel1 = panel(this, "Panel1");
  Panel1->setFixedHeight(41);
  auto* top = new QHBoxLayout(Panel1);
  top->setContentsMargins(0, 0, 0, 0);
  Image2 = new QLabel(Panel1);
  Image2->setObjectName("Image2");
  top->addWidget(Image2);
  layout->addWidget(Panel1);

  auto* middle = new QHBoxLayout;
  layout->addLayout(middle, 1);
  Panel2 = panel(this, "Panel2");
  Panel2->setFixedWidth(105);
  auto* left = new QVBoxLayout(Panel2);
  left->setContentsMargins(2, 2, 2, 2);
  FolderModel = new QFileSystemModel(this);
  FolderModel->setObjectName("FolderModel");
  FolderModel->setReadOnly(true);
  FolderView = new QListView(Panel2);
  FolderView->setObjectName("FolderView");
  FolderView->setModel(FolderModel);
  left->addWidget(FolderView);
  middle->addWidget(Panel2);

  Panel3 = panel(this, "Panel3");
  auto* right = new QVBoxLayout(Panel3);
  InfoLabel = new QLabel(Panel3);
  InfoLabel->setObjectName("InfoLabel");
  InfoLabel->setWordWrap(true);
  InfoLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  right->addWidget(InfoLabel, 1);
  OrderBitBtn = AddFormButton(this, right, "OrderBitBtn", InLanguage("Bestellseite öffnen", "Open the order page"));
  FolderBitBtn = AddFormButton(this, right, "FolderBitBtn", InLanguage("Exportordner öffnen", "Open the export folder"));
  middle->addWidget(Panel3, 1);

  CloseBitBtn = AddFormButton(this, layout, "CloseBitBtn", InLanguage("Schließen", "Close"), kalvora::mrOk);
  connect(OrderBitBtn, &QPushButton::clicked, this, [this] { OpenOrderPage(); });
  // An activated entry goes to OpenFolderEntry, which opens a folder in the list or a file on the
  // desktop.
  connect(FolderView, &QListView::activated, this, [this](const QModelIndex& i) { OpenFolderEntry(i); });
  connect(FolderBitBtn, &QPushButton::clicked, this, [this] {
    // With no export folder known there is nothing to open, and nothing is said.
    if (FExportFolder.isEmpty()) return;
    // Said also when the desktop's opener starts but finds no file manager.
    const QString folder = FExportFolder;
    // The folder is captured by copy, so the message names the folder asked for even if
    // FExportFolder changes before the opener reports back; the same message covers an immediate
    // false return.
    const auto say = [folder] {
      inform(InLanguage("Der Ordner konnte nicht geöffnet werden:", "The folder could not be opened:") + "\n" +
             QDir::toNativeSeparators(folder));
    };
    if (!ShellOpenDocument(folder, say)) say();
  });
}

void TOnlineFotoForm::showEvent(QShowEvent* event) {
  // Every showing runs FormActivate, so the folder, texts and order page follow the slideshow the
  // main window holds at that moment.
  TForm::showEvent(event);
  FormActivate();
}

void TOnlineFotoForm::FormActivate() {
  if (MainWindowLink* main = MainWindow()) {
    const SlideshowRun run = main->Run();
    FExportFolder = run.exportFolder;
    // The banner is loaded once; later activations keep the pixmap already set. With a 1-pixel
    // frame, for example, the picture is scaled to 41 - 2 = 39 pixels high.
    if (Image2->pixmap().isNull()) {
      const QPixmap banner(run.programFolder + "recom/" + BannerPictureName);
      // The top panel is 41 pixels high: the banner fits in, not cut off at the bottom.
      if (!banner.isNull()) Image2->setPixmap(banner.scaledToHeight(Panel1->height() - 2 * Panel1->frameWidth(), Qt::SmoothTransformation));
    }
  }
  // The pictures lie in one folder per slideshow: show the export folder and its folders.
  // A folder that is not there would make the model show the working folder instead.
  const bool exists = !FExportFolder.isEmpty() && QDir(FExportFolder).exists();
  // Without a model the view shows nothing and OpenFolderEntry ignores activations; a later
  // activation with an existing folder puts the model back.
  FolderView->setModel(exists ? FolderModel : nullptr);
  if (exists) ShowFolder(FExportFolder);
  if (!exists) {
    InfoLabel->setText(InLanguage("Der Exportordner ist noch leer:\n%1\n\nBitte exportieren Sie zuerst die Bilder, "
                                      "die entwickelt werden sollen.",
                                      "The export folder is still empty:\n%1\n\nPlease export the pictures to be "
                                      "developed first.")
                           .arg(QDir::toNativeSeparators(FExportFolder)));
    // The order page opens even with nothing exported, so the lab stays reachable.
    OpenOrderPage();
    return;
  }
  // After an export that left pictures out the folder holds only the others: said so, never "your
  // pictures are there".
  const QString folder = QDir::toNativeSeparators(FExportFolder);
  if (FExportComplete)
    InfoLabel->setText(
        InLanguage("Ihre Bilder für die Entwicklung liegen im Exportordner:\n%1\n\nDie Bestellseite des Fotolabors "
                       "öffnet sich in Ihrem Browser. Laden Sie dort die Bilder aus diesem Ordner hoch.",
                       "Your pictures for developing are in the export folder:\n%1\n\nThe photo lab's order page opens "
                       "in your browser. Upload the pictures of this folder there.")
            .arg(folder));
  else
    InfoLabel->setText(LanguageText(14210,
                                      "Der Export ist unvollständig: nicht alle Bilder konnten kopiert werden. Nur "
                                      "die kopierten Bilder liegen im Exportordner:",
                                      "The export is incomplete: not all pictures could be copied. Only the pictures "
                                      "copied are in the export folder:") +
                       "\n" + folder + "\n\n" +
                       LanguageText(14211, "Die Bestellseite des Fotolabors öffnet sich in Ihrem Browser.",
                                      "The photo lab's order page opens in your browser."));
  // Each activation opens the order page again; the order button repeats this on demand.
  OpenOrderPage();
}

void TOnlineFotoForm::ShowFolder(const QString& folder) {
  // Canonical paths let the export folder match itself despite its trailing '/'.
  const bool top = QDir(folder).canonicalPath() == QDir(FExportFolder).canonicalPath();
  // At the export folder neither '.' nor '..' is listed, so the list cannot leave it; below it
  // '..' stays as the way back up.
  FolderModel->setFilter(QDir::AllDirs | QDir::Files | (top ? QDir::NoDotAndDotDot : QDir::NoDot));
  FolderView->setRootIndex(FolderModel->setRootPath(QDir(folder).absolutePath()));
}

void TOnlineFotoForm::OpenFolderEntry(const QModelIndex& index) {
  // An invalid index or a detached view, as with a missing export folder, does nothing.
  if (!index.isValid() || FolderView->model() != FolderModel) return;
  const QString path = FolderModel->filePath(index);
  if (QFileInfo(path).fileName() == "..") {
    QDir up(FolderModel->rootPath());
    // rootPath is the folder shown; going up is refused at the export folder and when cdUp fails,
    // leaving the list as it is.
    if (QDir(up).canonicalPath() != QDir(FExportFolder).canonicalPath() && up.cdUp()) ShowFolder(up.path());
    return;
  }
  if (QFileInfo(path).isDir()) {
    ShowFolder(path);
    return;
  }
  const auto say = [path] {
    inform(InLanguage("Die Datei konnte nicht geöffnet werden:", "The file could not be opened:") + "\n" +
           QDir::toNativeSeparators(path));
  };
  // Files go to the desktop's opener; the same message reports an immediate failure or a later one
  // from the opener.
  if (!ShellOpenDocument(path, say)) say();
}

bool TOnlineFotoForm::OpenOrderPage() {
  const auto say = [] {
    inform(InLanguage("Die Bestellseite konnte nicht im Browser geöffnet werden:",
                          "The order page could not be opened in the browser:") + "\n" + PhotoLabAddress);
  };
  // Said also when the desktop's opener starts but no browser comes up.
  if (ShellOpenDocument(PhotoLabAddress, say)) return true;
  say();
  return false;
}
