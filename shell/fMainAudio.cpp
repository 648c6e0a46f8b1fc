// The slideshow's background music: adding, listing, playing, ordering and renumbering the
// audio files of the slideshow folder, and the hand-off to the CD ripper.
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScreen>
#include <QPushButton>
#include <QStandardPaths>

#include "AudioProbe.h"
#include "AudioTitles.h"
#include "BusyCursor.h"
#include "FileOps.h"
#include "IniFile.h"
#include "MediaPlayer.h"
#include "Process.h"
#include "ShellOpen.h"
#include "NameLines.h"
#include "ProgramWindows.h"
#include "RipperRun.h"
#include "SaveFailure.h"
#include "ShellFileOps.h"
#include "StringHelpers.h"
#include "fMain.h"

#include <sys/stat.h>

using namespace shellwin;

namespace {
// A file without a sample rate is no audio file the probe could read: that is said plainly,
// rather than a format it never had.
void formatWarning(const QString& file, const QString& sampleRate, const QString& error) {
  if (const QString refusal = AudioRefusalText(file, error); !refusal.isEmpty()) {
    Inform(refusal);
    return;
  }
  const QString name = ShownName(FileNamePart(file));
  if (sampleRate.isEmpty()) {
    // Unreadable says why: missing, a FIFO or other special file, no permission, a read error.
    if (const QString why = MusicUnreadableReason(file); !why.isEmpty())
      Inform(Text(10371, "Die Datei \"%1\" kann nicht gelesen werden.").arg(name) + "\n" +
             Text(10205, "Grund:") + " " + why);
    else
      Inform(Text(10370, "Die Datei \"%1\" ist keine Audiodatei im MP3- oder WAV-Format und kann nicht "
                         "als Musik der Diashow verwendet werden.").arg(name));
    return;
  }
  Inform(GetLanguageText(10012) + " " + name + " " + GetLanguageText(10013) + "\n\n" +
         GetLanguageText(10014) + "\n\n" + GetLanguageText(10015));
}

// Makes the slideshow folder; says why when it cannot be made.
bool makeFolder(const QString& folder) {
  kalvora::WriteFailure why = kalvora::WriteFailure::None;
  if (kalvora::ForceDirectories(folder, &why)) return true;
  Inform(Text(10100, "Ordner konnte nicht angelegt werden:") + "\n" + ShownName(folder) + "\n" +
         Text(10205, "Grund:") + " " + WriteFailureReason(why));
  return false;
}

// A music file as the format warning remembers it: renaming keeps it, new content does not.
QString warnedKey(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return path;
  return QStringLiteral("%1:%2:%3:%4.%5")
      .arg(st.st_dev).arg(st.st_ino).arg(st.st_size).arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec);
}

// A rip that failed, was cut short or was stopped is told: what it kept, what it removed, and
// why the ripper ended (its last lines, or its exit).
void reportRip(const QString& ripper, const RipperRun::Outcome& o) {
  if (!o.stopped && !o.failed()) return;
  QString text = o.stopped        ? Text(10494, "Das Einlesen der Audio-CD wurde abgebrochen.")
                 : o.kept.isEmpty() ? Text(10492, "Die Audio-CD konnte nicht eingelesen werden.")
                                    : Text(10493, "Die Audio-CD wurde nicht vollständig eingelesen.");
  if (!o.kept.isEmpty())
    text += "\n\n" + Text(10495, "Vollständig eingelesen und in die Diashow übernommen:") + "\n" + NameLines(o.kept);
  if (!o.cutOff.isEmpty())
    text += "\n\n" + Text(10496, "Unvollständig eingelesen und entfernt:") + "\n" + NameLines(o.cutOff);
  if (!o.stayed.isEmpty())
    text += "\n\n" + Text(10497, "Unvollständig eingelesen, konnte aber nicht entfernt werden:") + "\n" +
            NameLines(o.stayed);
  if (!o.stopped) {
    const QString name = ShownName(ripper);
    if (!o.lastLines.isEmpty())
      text += "\n\n" + Text(10498, "Meldung des Programms %1:").arg(name) + "\n" + NameLines(o.lastLines);
    else if (o.crashed)
      text += "\n\n" + Text(10500, "Das Programm %1 wurde unerwartet beendet.").arg(name);
    else if (o.exitCode != 0)
      text += "\n\n" +
              Text(10499, "Das Programm %1 endete mit dem Fehlercode %2.").arg(name, QString::number(o.exitCode));
  }
  Inform(text);
}

// The path of the selected line (the last selected when several are), empty when none.
QString selectedAudio(const QListWidget* list) {
  int row = -1;
  for (const QListWidgetItem* item : list->selectedItems()) row = std::max(row, list->row(item));
  return row < 0 ? QString() : list->item(row)->text();
}
}  // namespace

void TMainForm::ProbeAudio(const QString& file, QString& sampleRate, QString& channelMode, QString& error) {
  const AudioInfo info = Links.audioInfo->Probe(file);
  sampleRate = info.sampleRate;
  channelMode = info.channelMode;
  error = info.error;
}

void TMainForm::OpenAudioBitBtnClick() {
  if (FArchiveFolder.isEmpty()) return;
  const QString file = kalvora::CurrentPrompter().openFile(GetLanguageText(1003), FPersonalFolder,
                                                           "Audio Dateien (*.mp3 *.wav *.MP3 *.WAV)");
  if (file.isEmpty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QString rate, mode, error;
  ProbeAudio(file, rate, mode, error);
  QApplication::restoreOverrideCursor();
  if (rate != "44100" || mode != "STEREO") {
    formatWarning(file, rate, error);
    return;
  }
  const QString folder = SlideshowFolder();
  if (!makeFolder(folder)) return;
  const QString name = FileNamePart(file);
  QString target = folder + name;
  bool addToList = true;
  if (QFileInfo::exists(target)) {
    if (AskYes(GetLanguageText(10016))) {
      addToList = false;
    } else {
      // A random prefix keeps both files; a name taken already is never overwritten.
      do {
        target = folder + QString::number(QRandomGenerator::global()->bounded(99999999)) + "_" + name;
      } while (QFileInfo::exists(target));
    }
  }
  bool copied = true;
  kalvora::WriteFailure why = kalvora::WriteFailure::None;
  kalvora::ReadFailure refused = kalvora::ReadFailure::None;
  if (QFileInfo(file).canonicalFilePath() != QFileInfo(target).canonicalFilePath()) {
    BusyCursor busy;
    copied = kalvora::CopyFileReplace(file, target, &why, &refused);
  }
  if (!copied) {
    Inform(Text(10206, "Die Audiodatei konnte nicht in die Diashow kopiert werden:") + " " + ShownName(file) + "\n" +
           Text(10205, "Grund:") + " " + shellwin::CopyFailureReason(refused, why));
    return;
  }
  if (addToList) AudioListBox->addItem(target);
}

void TMainForm::DeleteAudioBitBtnClick() {
  const QString path = selectedAudio(AudioListBox);
  if (path.isEmpty()) {
    InformId(10018);
    return;
  }
  if (kalvora::CurrentPrompter().message(kalvora::MsgKind::Confirmation, QString(), GetLanguageText(10017),
                                         kalvora::mbYes | kalvora::mbNo) == kalvora::mrNo)
    return;
  if (MediaPlayer1) MediaPlayer1->Close();
  // The line goes only with its file: a title that stays stays listed.
  kalvora::WriteFailure why = kalvora::WriteFailure::None;
  if (!kalvora::RemoveFile(path, &why)) {
    Inform(Text(10501, "Der Titel konnte nicht entfernt werden:") + "\n" + ShownName(FileNamePart(path)) + "\n" +
           Text(10205, "Grund:") + " " + WriteFailureReason(why));
    return;
  }
  const auto items = AudioListBox->findItems(path, Qt::MatchExactly);
  for (QListWidgetItem* item : items) delete item;
}

void TMainForm::AudioListBoxClick() {
  const QString path = selectedAudio(AudioListBox);
  if (MediaPlayer1) MediaPlayer1->FileName = path.isEmpty() ? GetLanguageText(10020) : path;
}

void TMainForm::PlayBitBtnClick() {
  const QString path = selectedAudio(AudioListBox);
  if (path.isEmpty()) {
    InformId(10023);
    return;
  }
  if (!MediaPlayer1) return;
  // The title open already plays on where it was paused (or anew once it has ended).
  if (MediaPlayer1->OpenedFile().isEmpty() || MediaPlayer1->OpenedFile() != path) {
    if (MediaPlayer1->FileName != path) {
      MediaPlayer1->Close();
      MediaPlayer1->FileName = path;
    }
    MediaPlayer1->Open();
  }
  if (!MediaPlayer1->Play() && MediaPlayer1->StartError != 0)
    Inform(StartFailureText("ffplay", MediaPlayer1->StartError));
}

void TMainForm::PauseBitBtnClick() {
  if (selectedAudio(AudioListBox).isEmpty()) {
    InformId(10023);
    return;
  }
  if (MediaPlayer1) MediaPlayer1->Pause();
}

void TMainForm::StopBitBtnClick() {
  if (selectedAudio(AudioListBox).isEmpty()) {
    InformId(10023);
    return;
  }
  if (MediaPlayer1) MediaPlayer1->Stop();
}

void TMainForm::InfoBitBtnClick() {
  const QString path = selectedAudio(AudioListBox);
  if (path.isEmpty()) {
    InformId(10023);
    return;
  }
  if (MediaPlayer1) MediaPlayer1->Close();
  ShowAudioInfo(path);
}

void TMainForm::ShowAudioInfo(const QString& path) {
  AudioInfoWindow* w = Links.audioInfo;
  w->SetAudioFile(path);
  // The window reads its file when it is shown: shown already, it is shown anew for this file.
  if (w->isVisible()) w->hide();
  w->show();
  // Beside the Info button rather than over it, within the screen.
  const QRect button(InfoBitBtn->mapToGlobal(QPoint(0, 0)), InfoBitBtn->size());
  const QSize size = w->frameGeometry().size();
  const QRect screen = w->screen() ? w->screen()->availableGeometry() : QRect(QPoint(0, 0), size);
  auto within = [&](QPoint p) {
    p.setX(std::clamp(p.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
    p.setY(std::clamp(p.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
    return p;
  };
  const QPoint candidates[] = {{button.right() + 16, button.top()},
                               {button.left() - 16 - size.width(), button.top()},
                               {button.left(), button.bottom() + 16},
                               {button.left(), button.top() - 16 - size.height()}};
  QPoint at = within(candidates[0]);
  for (const QPoint& c : candidates) {
    const QPoint p = within(c);
    if (!QRect(p, size).intersects(button)) {
      at = p;
      break;
    }
  }
  // The frame's top-left goes there; move() places the frame on a top-level window.
  w->move(at);
  // Active, so Escape closes it.
  w->raise();
  w->activateWindow();
}

void TMainForm::AudioSelectionChanged() {
  AudioInfoWindow* w = Links.audioInfo;
  if (!w->isVisible() || w->isModal()) return;
  const QString path = selectedAudio(AudioListBox);
  // The open window follows the selection, so it never shows another title's data.
  if (path.isEmpty()) w->hide();
  else if (w->AudioFile() != path) ShowAudioInfo(path);
}

void TMainForm::AudioListBoxMouseDown(int row) {
  FAudioDragIndex = row >= 0 && row < AudioListBox->count() ? row : -1;
}

void TMainForm::AudioListBoxDragDrop(int row) {
  if (FAudioDragIndex < 0 || row < 0 || row >= AudioListBox->count() || FAudioDragIndex >= AudioListBox->count())
    return;
  QListWidgetItem* item = AudioListBox->takeItem(FAudioDragIndex);
  AudioListBox->insertItem(row, item);
  AudioListBox->setCurrentRow(row);
}

void TMainForm::RefreshAudioList() {
  AudioListBox->clear();
  if (FArchiveFolder.isEmpty()) return;
  const QString folder = SlideshowFolder();
  FAudioTitlesSeen = ListOnDisk::Now(folder + "Audio.ini");
  QStringList paths;
  for (const char* mask : {"*.mp3", "*.wav"})
    for (const QString& name : kalvora::FindFiles(folder, QString::fromLatin1(mask))) paths << folder + name;
  paths.sort(Qt::CaseInsensitive);
  struct Refused {
    QString path, rate, error;
  };
  QList<Refused> refused;
  // The warning about a file is given once while its slideshow is open: the refreshes of one
  // step (renumbering, the wizard, leaving the page) would repeat it otherwise.
  if (FAudioWarnedFolder != folder) {
    FAudioWarned.clear();
    FAudioWarnedFolder = folder;
  }
  {
    BusyCursor busy;
    for (const QString& path : paths) {
      QString rate, mode, error;
      ProbeAudio(path, rate, mode, error);
      auto* item = new QListWidgetItem(path, AudioListBox);
      const QString title = RecordedAudioTitle(folder, FileNamePart(path));
      item->setData(kAudioTitleRole, title);
      item->setToolTip(title.isEmpty() ? path : title + "\n" + path);
      if (rate == "44100" && mode == "STEREO") continue;
      // A track the ripper is still writing is not yet what it will be: judged once it is done.
      if (FRipper && FRipper->Wrote(path)) continue;
      const QString key = warnedKey(path);
      if (FAudioWarned.contains(key)) continue;
      FAudioWarned.insert(key);
      refused.append({path, rate, error});
    }
  }
  for (const Refused& r : refused) formatWarning(r.path, r.rate, r.error);
}

void TMainForm::RenumberAudioFiles() {
  if (MediaPlayer1) MediaPlayer1->Close();
  if (FArchiveFolder.isEmpty()) return;
  // A track the ripper still writes keeps its name: renamed, the rip could no longer tell a
  // cut-off track from a whole one. The titles get their numbers at the next renumbering.
  if (FRipper) return RefreshAudioList();
  // A list older than the titles on disk renames nothing unless the user says so.
  if (AudioListBox->count() > 0 && !FAudioTitlesSeen.MayReplace(SlideshowFolder() + "Audio.ini"))
    return RefreshAudioList();
  {
    BusyCursor busy;
    const QString folder = SlideshowFolder();
    QStringList names, temporary, titles;
    for (int i = 0; i < AudioListBox->count(); ++i) {
      const QString path = AudioListBox->item(i)->text();
      names << FileNamePart(path);
      // The name the music came with survives its new number.
      const QString recorded = RecordedAudioTitle(folder, FileNamePart(path));
      titles << (recorded.isEmpty() ? FileNamePart(path) : recorded);
      // Two passes: no file is renamed onto a name another file of the list still bears.
      temporary << RenameNoReplace(path, folder + "_F_" + FileNamePart(path));
    }
    QList<QPair<QString, QString>> newTitles;
    for (int i = 0; i < temporary.size(); ++i) {
      if (temporary[i].isEmpty()) continue;
      const QString extension = ExtractWordN(unsigned(CountWords(names[i], ".")), names[i], ".");
      const QString renamed = "Audio" + PadLeftWithChar(QString::number(i + 1), '0', 3) + "." + extension;
      const QString done = RenameNoReplace(temporary[i], folder + renamed);
      newTitles.append({done.isEmpty() ? FileNamePart(temporary[i]) : FileNamePart(done), titles[i]});
    }
    RecordRenumberedTitles(folder, newTitles);
  }
  RefreshAudioList();
}

void TMainForm::StartRipper() {
  if (FArchiveFolder.isEmpty()) return;
  // One ripper at a time: a second would write into the same folder.
  if (FRipper) return;
  const QString ripper = QFileInfo(FRipperProgram).isAbsolute() ? FRipperProgram
                                                                 : QStandardPaths::findExecutable(FRipperProgram);
  if (ripper.isEmpty() || !QFileInfo(ripper).isExecutable()) {
    const QString notice =
        Text(10204, "Zum Einlesen von Audio-CDs wird das Programm \"cdparanoia\" benötigt. Bitte installieren "
                    "Sie es (Paket cdparanoia) und versuchen Sie es erneut.");
    Links.missingRipper->SetNotice(notice);
    Links.missingRipper->ShowModal();
    return;
  }
  {
    kalvora::IniFile ini(FAppDir + "Ripper.ini");
    kalvora::IniFile::Batch batch(ini);
    ini.writeString("SETTINGS", "DiskPath", FArchiveRoot);
    ini.writeString("SETTINGS", "DiashowDir", FArchiveFolder);
    // The hand-off file says where the tracks go: without it the ripper is not started.
    if (!batch.commit()) {
      ReportSettingsNotSaved(ini.fileName(), ini.lastFailure());
      return;
    }
  }
  const QString folder = SlideshowFolder();
  if (!makeFolder(folder)) return;
  // Every track of the disc as a 44.1 kHz stereo WAV file (trackNN.cdda.wav) into the
  // slideshow folder named by the hand-off file. The window stays usable while it runs.
  auto* run = new RipperRun(this);
  if (const int error = run->Start(ripper, {"-B", "-w", "1-"}, folder); error != 0) {
    delete run;
    Inform(StartFailureText(ripper, error));
    return;
  }
  FRipper = run;
  run->Finished = [this, run, name = FileNamePart(ripper)](const RipperRun::Outcome& outcome) {
    FRipper = nullptr;
    run->deleteLater();
    ShowRipperBusy(false);
    RefreshAudioList();
    reportRip(name, outcome);
  };
  ShowRipperBusy(true);
}

bool TMainForm::RipStillRuns() {
  if (!FRipper) return false;
  Inform(Text(10502, "Die Audio-CD wird noch eingelesen. Bitte warten Sie, bis das Einlesen beendet ist, oder "
                     "brechen Sie es ab."));
  return true;
}

void TMainForm::StopRipperClick() {
  if (!FRipper) return;
  RipperStopBitBtn->setEnabled(false);
  FRipper->Stop();
}

void TMainForm::ShowRipperBusy(bool busy) {
  if (!RipperPanel) {
    // Under the music buttons: what runs, a bar that turns while it does, and its stop.
    RipperPanel = new QWidget(GroupBox2);
    RipperPanel->setObjectName("RipperPanel");
    RipperPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // the list keeps the height
    auto* row = new QHBoxLayout(RipperPanel);
    row->setContentsMargins(0, 0, 0, 0);
    RipperLabel = new QLabel(RipperPanel);
    RipperLabel->setObjectName("RipperLabel");
    auto* bar = new QProgressBar(RipperPanel);
    bar->setObjectName("RipperProgressBar");
    bar->setRange(0, 0);  // the ripper's own progress is not read: the bar shows it works
    bar->setTextVisible(false);
    RipperStopBitBtn = new QPushButton(RipperPanel);
    RipperStopBitBtn->setObjectName("RipperStopBitBtn");
    connect(RipperStopBitBtn, &QPushButton::clicked, this, [this] { StopRipperClick(); });
    row->addWidget(RipperLabel);
    row->addWidget(bar, 1);
    row->addWidget(RipperStopBitBtn);
    if (auto* grid = qobject_cast<QGridLayout*>(GroupBox2->layout()))
      grid->addWidget(RipperPanel, grid->rowCount(), 0, 1, grid->columnCount());
  }
  RipperLabel->setText(Text(10490, "Die Audio-CD wird eingelesen …"));
  RipperStopBitBtn->setText(Text(10491, "Einlesen abbrechen"));
  RipperStopBitBtn->setEnabled(busy);
  RipperPanel->setVisible(busy);
  StartRipperBitBtn->setEnabled(!busy);
}
