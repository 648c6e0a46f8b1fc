/*
 * Runs the FTP upload window: it loads and saves the access data in Gallery.ini, lists the gallery
 * folder's files as upload commands, and hands the account and commands to a Session that reports
 * back through signals. The window's QString fields follow the edits through textChanged, and
 * every method reads those fields rather than the widgets. BitBtn1 always saves the fields first;
 * it then either aborts a running session or checks the host, port and file list before starting a
 * new one. The session's signals drive the log, the progress label and bar, and the failure count.
 * At the end, an upload with no failures closes the window; otherwise a warning gives the count.
 */
#include "fFTP.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPixmap>
#include <QVBoxLayout>

#include "GalleryPages.h"
#include "IniFile.h"
#include "Prompter.h"
#include "PublishingPictures.h"
#include "Rounding.h"
#include "Language.h"
#include "ShellConstants.h"

using kalvora::ftp::Command;
using kalvora::ftp::Status;

namespace {
// The Gallery.ini section that holds the access data, read by LoadSettings and written by
// SaveSettings.
const QString kSection = QStringLiteral("FTP");

void inform(kalvora::MsgKind kind, const QString& text) {
  kalvora::CurrentPrompter().message(kind, QString(), text, kalvora::mbOk);
}

QString startText() { return LanguageText(2807, "Upload starten", "Start upload"); }

// Maps a session status to a message for the user. Any status not named here, Ok included, reads
// as "cannot be reached".
QString ConnectProblemText(int status) {
  switch (Status(status)) {
    case Status::LoginFailed:
      return InLanguage("Der Server hat die Anmeldung abgelehnt.", "The server refused the login.");
    case Status::InvalidName:
      return InLanguage("Der Name des Servers ist ungültig.", "The server name is not valid.");
    case Status::Aborted: return InLanguage("Abgebrochen.", "Stopped.");
    case Status::LocalError:
      return InLanguage("Auf diesem Rechner ist ein Fehler aufgetreten.", "An error occurred on this computer.");
    default:
      return InLanguage("Der Server ist nicht erreichbar.", "The server cannot be reached.");
  }
}
}  // namespace

TFTPForm::TFTPForm(QWidget* owner, const QString& appDir, const QString& galleryFolder)
    : TForm("FTPForm", owner), FAppDir(appDir), FGalleryFolder(galleryFolder) {
  // With a window flag, delete on close and no modality, the window stands on its own beside its
  // owner and frees itself when it is closed.
  setWindowFlag(Qt::Window);
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(InLanguage("Diashow FTP", "Slideshow FTP"));

  auto* outer = new QHBoxLayout(this);
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  // The banner is optional: a missing or unreadable picture leaves Image1 empty.
  const QPixmap banner(appDir + "recom/" + SideBannerPictureName);
  if (!banner.isNull()) Image1->setPixmap(banner);
  outer->addWidget(Image1, 0, Qt::AlignTop);
  auto* layout = new QVBoxLayout;
  outer->addLayout(layout, 1);

  GroupBox1 = new QGroupBox(LanguageText(2800, "FTP-Zugangsdaten für Ihren Server", "FTP access to your server"), this);
  GroupBox1->setObjectName("GroupBox1");
  auto* access = new QFormLayout(GroupBox1);
  // The edits and labels are parented to the window; the layouts below place them.
  auto edit = [&](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
  };
  auto label = [&](const char* name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    return l;
  };
  Label1 = label("Label1", LanguageText(2801, "Server (z.B. ftp.meine-seite.de)", "Server (e.g. ftp.my-site.com)"));
  Edit1 = edit("Edit1");
  Label2 = label("Label2", LanguageText(2802, "User ID", "User ID"));
  Edit2 = edit("Edit2");
  Label3 = label("Label3", LanguageText(2803, "Passwort", "Password"));
  Edit3 = edit("Edit3");
  Edit3->setEchoMode(QLineEdit::Password);
  Label4 = label("Label4", LanguageText(2804, "Port", "Port"));
  Edit4 = edit("Edit4");
  // The edit only limits the length; whether the text is a usable port is judged by PortFromText
  // when the upload starts.
  Edit4->setText(QStringLiteral("21"));
  Edit4->setMaxLength(5);
  access->addRow(Label1, Edit1);
  access->addRow(Label2, Edit2);
  access->addRow(Label3, Edit3);
  access->addRow(Label4, Edit4);
  layout->addWidget(GroupBox1);

  GroupBox2 = new QGroupBox(LanguageText(2805, "Zielordner", "Target folder"), this);
  GroupBox2->setObjectName("GroupBox2");
  auto* target = new QVBoxLayout(GroupBox2);
  Label5 = label("Label5", LanguageText(2806, "Zielordner auf Ihrem Server (z.B. daten/galerie) für Root lassen Sie dieses Feld einfach leer",
                                          "Target folder on your server (e.g. data/gallery); leave it empty for the login folder"));
  Label5->setWordWrap(true);
  Edit5 = edit("Edit5");
  target->addWidget(Label5);
  target->addWidget(Edit5);
  layout->addWidget(GroupBox2);

  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  layout->addWidget(ListBox1, 1);
  ProgressLabel = label("ProgressLabel", QString());
  layout->addWidget(ProgressLabel);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, 100);
  layout->addWidget(ProgressBar1);

  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  BitBtn1 = new QPushButton(startText(), this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setAutoDefault(false);
  buttons->addWidget(BitBtn1);
  CloseBitBtn = new QPushButton(InLanguage("Schließen", "Close"), this);
  CloseBitBtn->setObjectName("CloseBitBtn");
  CloseBitBtn->setAutoDefault(false);
  buttons->addWidget(CloseBitBtn);

  // These handlers also fire when LoadSettings fills the edits, so loaded values reach the fields
  // the same way typed ones do.
  connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& t) { FHost = t; });
  connect(Edit2, &QLineEdit::textChanged, this, [this](const QString& t) { FUserID = t; });
  connect(Edit3, &QLineEdit::textChanged, this, [this](const QString& t) { FPassword = t; });
  connect(Edit4, &QLineEdit::textChanged, this, [this](const QString& t) { FPort = t; });
  connect(Edit5, &QLineEdit::textChanged, this, [this](const QString& t) { FServerDir = t; });
  // The fields start as the edits show them (the port's design text "21" is set before the
  // edit is connected), so the field never says less than the window does.
  FHost = Edit1->text();
  FUserID = Edit2->text();
  FPassword = Edit3->text();
  FPort = Edit4->text();
  FServerDir = Edit5->text();
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(CloseBitBtn, &QPushButton::clicked, this, [this] { close(); });

  // The session is a child of the window, and each connection uses this window as its context, so
  // Qt drops the connections when the window is destroyed.
  session_ = new kalvora::ftp::Session(kalvora::ftp::MakeCurlFtpClient(), this);
  connect(session_, &kalvora::ftp::Session::connected, this, [this] { onConnected(); });
  connect(session_, &kalvora::ftp::Session::connectFailed, this, [this](int s, const QString& r) { onConnectFailed(s, r); });
  connect(session_, &kalvora::ftp::Session::commandStarted, this, [this](int i) { onCommandStarted(i); });
  connect(session_, &kalvora::ftp::Session::progress, this, [this](qint64 d, qint64 t) { onProgress(d, t); });
  connect(session_, &kalvora::ftp::Session::commandDone, this,
          [this](int i, int s, const QString& r) { onCommandDone(i, s, r); });
  connect(session_, &kalvora::ftp::Session::finished, this, [this](bool aborted) { onFinished(aborted); });
}

TFTPForm::~TFTPForm() {
  // The session's thread must end before the window's fields go away.
  if (session_) {
    session_->Abort();
    session_->Wait();
  }
}

void TFTPForm::showEvent(QShowEvent* event) {
  TForm::showEvent(event);
  FormActivate();
}

void TFTPForm::FormActivate() {
  // The window is made anew for every upload: read the access data once, so a window shown
  // again (after being minimised) keeps what the user typed.
  if (FRunning || settingsLoaded_) return;
  // The flag is set before loading, so any later show skips the load. A show during a run returns
  // before this point and leaves the flag unset.
  settingsLoaded_ = true;
  ProgressBar1->setValue(0);
  LoadSettings();
}

void TFTPForm::LoadSettings() {
  const kalvora::IniFile ini(FAppDir + "Gallery.ini");
  Edit1->setText(ini.readString(kSection, "host"));
  Edit2->setText(ini.readString(kSection, "user-ID"));
  Edit3->setText(ini.readString(kSection, "password"));
  const QString port = ini.readString(kSection, "port");
  // An empty or blank port in the file falls back to 21. Any other text is shown as stored and is
  // checked only at start.
  Edit4->setText(port.trimmed().isEmpty() ? QStringLiteral("21") : port);
  Edit5->setText(ini.readString(kSection, "ServerDir"));
}

kalvora::WriteFailure TFTPForm::SaveSettings() {
  kalvora::IniFile ini(FAppDir + "Gallery.ini");
  ini.setPrivate(true);
  {
      // All five keys are written inside one batch, which ends at the closing brace.
      kalvora::IniFile::Batch batch(ini);
      ini.writeString(kSection, "host", FHost);
      ini.writeString(kSection, "port", FPort);
      ini.writeString(kSection, "user-ID", FUserID);
      ini.writeString(kSection, "password", FPassword);
    ini.writeString(kSection, "ServerDir", FServerDir);
  }
  // After the batch, a write still pending is reported through lastFailure; otherwise the result
  // is None.
  return ini.pending() ? ini.lastFailure() : kalvora::WriteFailure::None;
}

// Renders a command as DOS-style text for the log. For example, an upload of C:/g/a.jpg to
// web/a.jpg reads "copy C:/g/a.jpg web/a.jpg". A kind not listed gives an empty string.
QString TFTPForm::CommandText(const Command& c) {
  switch (c.kind) {
    case Command::Upload:
    case Command::Download: return "copy " + c.source + " " + c.destination;
    case Command::Delete: return "del " + c.source;
    case Command::MakeDir: return "md " + c.source;
    case Command::RemoveDir: return "rmdir " + c.source;
    case Command::ChangeDir: return "cd " + c.source;
    case Command::ChangeDirUp: return QStringLiteral("cd..");
    case Command::ChangeDirRoot: return QStringLiteral("cd\\");
  }
  return QString();
}

void TFTPForm::BuildUploadList() {
  ListBox1->clear();
  FScript.clear();
  // Case and inner blanks of the folder stay as typed: Unix servers tell them apart.
  QString dir = FServerDir.trimmed();
  // Backslashes become slashes and trailing slashes are cut, but a lone "/" is kept. For example,
  // " web\gal// " becomes "web/gal", and "/" stays "/".
  dir.replace('\\', '/');
  while (dir.size() > 1 && dir.endsWith('/')) dir.chop(1);
  const QDir folder(FGalleryFolder);
  // Only plain files directly in the folder are listed, sorted by name; subfolders are not
  // uploaded. Hidden and system files are listed, and the dot test below decides about them.
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
    if (name.startsWith('.')) continue;
    Command c;
    c.kind = Command::Upload;
    c.source = folder.filePath(name);
    // Example destinations for a.jpg: an empty folder gives "a.jpg" in the login folder, "/" gives
    // "/a.jpg", and "web/gal" gives "web/gal/a.jpg".
    c.destination = dir.isEmpty() ? name : (dir == "/" ? "/" + name : dir + "/" + name);
    FScript << c;
  }
}

void TFTPForm::BitBtn1Click() {
  // The upload still runs with what was typed; the user learns it is not kept.
  if (const kalvora::WriteFailure why = SaveSettings(); why != kalvora::WriteFailure::None) {
    QString text = InLanguage("Die Zugangsdaten konnten nicht gespeichert werden:",
                                  "The access data could not be saved:") + "\n" + FAppDir + "Gallery.ini";
    if (const QString reason = gallery::NotSavedReason(why); !reason.isEmpty()) text += "\n" + reason;
    inform(kalvora::MsgKind::Warning, text);
  }
  if (FRunning) {
    // Pressed while connected: stop the transfer, keep the window open.
    session_->Abort();
    // FConnected drops at once, but FRunning stays set until the session reports finished.
    FConnected = false;
    return;
  }
  // Only the host is required; the user ID and password may be empty.
  if (FHost.trimmed().isEmpty()) {
    inform(kalvora::MsgKind::Warning, InLanguage("Bitte geben Sie den Namen Ihres FTP-Servers ein.",
                                                     "Please enter the name of your FTP server."));
    return;
  }
  // The port text is checked here, not while typing. A bad value puts the focus in the port edit
  // with its text selected, ready to be replaced.
  const std::optional<int> port = kalvora::ftp::PortFromText(FPort);
  if (!port) {
    inform(kalvora::MsgKind::Warning,
           InLanguage("Im Feld \"Port\" steht keine gültige Zahl. Bitte geben Sie eine Zahl von 1 bis 65535 "
                          "ein (meist 21).",
                          "The field \"Port\" holds no valid number. Please enter a number from 1 to 65535 "
                          "(usually 21)."));
    Edit4->setFocus();
    Edit4->selectAll();
    return;
  }
  // The list is rebuilt at every start, so files made since the last run are included and the log
  // begins empty.
  BuildUploadList();
  if (FScript.isEmpty()) {
    inform(kalvora::MsgKind::Information,
           InLanguage("Es gibt noch nichts hochzuladen. Bitte erzeugen Sie zuerst die Internetseite.",
                          "There is nothing to upload yet. Please create the web page first."));
    return;
  }
  // The host is trimmed; the user ID and password go to the server as typed.
  kalvora::ftp::Account account;
  account.host = FHost.trimmed();
  account.port = *port;
  account.user = FUserID;
  account.password = FPassword;
  account.timeoutMs = 10000;
  // The per-run state is reset before Start, because the signal handlers add to FFailures and set
  // connectFailed_ while the run goes on.
  FFailures = 0;
  connectFailed_ = false;
  ProgressBar1->setValue(0);
  ProgressLabel->clear();
  // The running state, with the stop caption and read-only edits, is set only when Start accepts
  // the run.
  if (session_->Start(account, FScript)) setRunning(true);
}

void TFTPForm::setRunning(bool running) {
  FRunning = running;
  BitBtn1->setText(running ? InLanguage("Upload abbrechen", "Stop upload") : startText());
  // The edits are read-only while running, so the fields they drive stay as the run uses them.
  for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5}) e->setReadOnly(running);
}

void TFTPForm::log(const QString& line) {
  // Every log line is appended and the list is scrolled down to it.
  ListBox1->addItem(line);
  ListBox1->scrollToBottom();
}

void TFTPForm::onConnected() {
  // This counts as connected only while a run is on.
  FConnected = FRunning;
  ProgressLabel->setText(InLanguage("Verbunden", "Connected"));
}

void TFTPForm::onConnectFailed(int status, const QString& reason) {
  FConnected = false;
  connectFailed_ = true;
  // The label and the log speak the user's language; the client's own words stay out of sight.
  Q_UNUSED(reason);
  const QString failed = InLanguage("Verbindung fehlgeschlagen", "Connection Failed");
  ProgressLabel->setText(failed);
  log(failed + ": " + ConnectProblemText(status));
  QString text = LanguageText(10028, "Die Verbindung zum Server konnte nicht hergestellt werden. Bitte prüfen Sie "
                                       "Server, User ID, Passwort und Port.",
                                "Could not connect to the server. Please check the server, user ID, password and port.");
  // A refused login adds its own reason to the message box; any other status shows its reason only
  // in the log line.
  if (status == int(Status::LoginFailed))
    text += "\n" + InLanguage("Der Server hat die Anmeldung abgelehnt.", "The server refused the login.");
  inform(kalvora::MsgKind::Error, text);
}

// An index outside FScript is ignored. A valid one stores the command text in FLastCommand.
void TFTPForm::onCommandStarted(int index) {
  if (index < 0 || index >= FScript.size()) return;
  FLastCommand = CommandText(FScript[index]);
  ProgressLabel->setText(InLanguage("Datenübertragung beginnt", "Beginning Data Transfer"));
}

void TFTPForm::onProgress(qint64 done, qint64 total) {
  ProgressLabel->setText(InLanguage("%1 von %2 Bytes gesendet", "%1 of %2 bytes sent").arg(done).arg(total));
}

// Every result adds one log line: the command text, the operation name, and success or failure.
void TFTPForm::onCommandDone(int index, int status, const QString& reason) {
  if (index < 0 || index >= FScript.size()) return;
  const QString name = kalvora::ftp::OperationName(FScript[index].kind);
  QString message;
  if (status == int(Status::Ok)) {
    message = name + " success";
    ProgressLabel->setText(InLanguage("Datenübertragung beendet", "Data Transfer Complete"));
  } else {
    // Each failing command counts once. An abort is marked as such; otherwise the session's reason
    // is added in brackets when it gave one.
    ++FFailures;
    message = "ERROR: " + name + " failure";
    if (status == int(Status::Aborted)) message += " (aborted)";
    else if (!reason.isEmpty()) message += " (" + reason + ")";
    ProgressLabel->setText(InLanguage("Fehler beim Übertragen: %1", "Transfer error: %1")
                               .arg(QFileInfo(FScript[index].source).fileName()));
  }
  log(CommandText(FScript[index]) + " " + message);
  // The index is zero-based, so index + 1 commands are finished; the bar follows commands, not
  // bytes.
  ProgressBar1->setValue(kalvora::PercentDone(index + 1, FScript.size()));
}

void TFTPForm::onFinished(bool aborted) {
  // The running state is reset first, and the session is waited for before the outcome is judged.
  setRunning(false);
  FConnected = false;
  session_->Wait();
  ProgressLabel->setText(InLanguage("Getrennt", "Disconnected"));
  // A failed connection has already shown its error box, so nothing more is said.
  if (connectFailed_) return;
  if (aborted) {
    log(InLanguage("Upload abgebrochen.", "Upload stopped."));
    return;
  }
  // A run without failures closes the window, which then deletes itself. With failures, the window
  // stays open with its log and a count such as "2 of 15 files".
  if (FFailures == 0) {
    close();
    return;
  }
  inform(kalvora::MsgKind::Warning,
         InLanguage("%1 von %2 Dateien konnten nicht hochgeladen werden. Die Liste zeigt, welche.",
                        "%1 of %2 files could not be uploaded. The list shows which.")
             .arg(FFailures)
             .arg(FScript.size()));
}

void TFTPForm::closeEvent(QCloseEvent* event) {
  // Closing during a run stops the session and waits for it, then clears the running state before
  // the close goes ahead.
  if (FRunning) {
    session_->Abort();
    session_->Wait();
    setRunning(false);
  }
  FConnected = false;
  TForm::closeEvent(event);
}
