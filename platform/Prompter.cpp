/*
 * Routes every question to the user through one replaceable Prompter. g_current holds an installed
 * one; while it is null, CurrentPrompter falls back to a single QtPrompter that shows Qt dialogs
 * over the active window. File dialogs take two steps: CreateFileDialog builds the dialog with the
 * filter converted by QtFileFilter, and runFileDialog shows it. Tests can therefore inspect a
 * built dialog without running it.
 */
#include "Prompter.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>

#include <memory>

namespace kalvora {

namespace {
// Not owned, and written both by SetPrompter and by every PrompterScope. Scopes must therefore end
// in the reverse order they were made, or an older prompter comes back too early.
Prompter* g_current = nullptr;

// Built on the first call rather than at program start, and kept for the rest of the run.
QtPrompter& qtPrompter() {
  static QtPrompter p;
  return p;
}

// Null when no window of the program is active; the dialogs then open without a parent.
QWidget* dialogParent() { return QApplication::activeWindow(); }
}  // namespace

Prompter& CurrentPrompter() { return g_current ? *g_current : qtPrompter(); }
void SetPrompter(Prompter* p) { g_current = p; }

void ShowMessage(const QString& text) {
  CurrentPrompter().message(MsgKind::Information, QApplication::applicationDisplayName(), text, mbOk);
}

// The pointer in force is saved as it is, null included, so leaving the scope restores exactly the
// earlier state rather than always the Qt prompter.
PrompterScope::PrompterScope(Prompter& p) : previous_(g_current) { g_current = &p; }
PrompterScope::~PrompterScope() { g_current = previous_; }

int QtPrompter::message(MsgKind kind, const QString& title, const QString& text, int buttons) {
  QMessageBox box(dialogParent());
  switch (kind) {
    case MsgKind::Information: box.setIcon(QMessageBox::Information); break;
    case MsgKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgKind::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgKind::Confirmation: box.setIcon(QMessageBox::Question); break;
  }
  // An untitled box carries the program's name, not an empty title bar.
  box.setWindowTitle(title.isEmpty() ? QApplication::applicationDisplayName() : title);
  // Names in a text are shown as they are, never read as mark-up.
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  // One table serves both directions: flags become Qt buttons before the box opens, and the
  // clicked Qt button becomes a modal result after it closes.
  struct Map { int flag; QMessageBox::StandardButton button; int result; };
  static const Map maps[] = {
      {mbYes, QMessageBox::Yes, mrYes},         {mbNo, QMessageBox::No, mrNo},
      {mbOk, QMessageBox::Ok, mrOk},            {mbCancel, QMessageBox::Cancel, mrCancel},
      {mbAbort, QMessageBox::Abort, mrAbort},   {mbRetry, QMessageBox::Retry, mrRetry},
      {mbIgnore, QMessageBox::Ignore, mrIgnore}};
  QMessageBox::StandardButtons set;
  for (const Map& m : maps)
    if (buttons & m.flag) set |= m.button;
  // A buttons value with no known flag, such as 0 or 128, still gets an OK button, so the box can
  // always be closed by a button.
  if (!set) set = QMessageBox::Ok;
  box.setStandardButtons(set);
  const int chosen = box.exec();
  for (const Map& m : maps)
    if (chosen == m.button) return m.result;
  return mrCancel;
}

// Example: "Bilder|*.jpg;*.bmp|Alle|*.*" splits into four parts, pairs up as (Bilder, *.jpg;*.bmp)
// and (Alle, *.*), and becomes "Bilder (*.jpg *.bmp);;Alle (*.*)".
QString QtFileFilter(const QString& filter) {
  // Pattern lists are separated by ";" (the program's filters) or blanks (Qt).
  auto patterns = [](const QString& list) {
    return list.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts).join(' ');
  };
  const QString f = filter.trimmed();
  if (f.isEmpty()) return QString();
  // Without "|", a text containing "(" is taken as Qt's form and returned trimmed. Otherwise it is
  // a bare pattern list whose separators are normalised, so "*.jpg;*.bmp" becomes "*.jpg *.bmp".
  if (!f.contains('|')) return f.contains('(') ? f : patterns(f);
  const QStringList parts = f.split('|');
  if (parts.size() == 1) return patterns(parts.first());
  QStringList out;
  // Parts are read as description-pattern pairs. A trailing description with no patterns is
  // dropped, a pair with an empty pattern list is skipped, and "|*.txt" yields just "*.txt".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString list = patterns(parts[i + 1]);
    if (list.isEmpty()) continue;
    const QString description = parts[i].trimmed();
    out << (description.isEmpty() ? list : description + " (" + list + ")");
  }
  return out.join(QStringLiteral(";;"));
}

QFileDialog* CreateFileDialog(QWidget* parent, FileDialogKind kind, const QString& title, const QString& folder,
                              const QString& filter) {
  auto* dialog = new QFileDialog(parent, title, folder);
  if (kind != FileDialogKind::Folder) {
    const QString qtFilter = QtFileFilter(filter);
    if (!qtFilter.isEmpty()) dialog->setNameFilter(qtFilter);
  }
  switch (kind) {
    case FileDialogKind::Open: dialog->setFileMode(QFileDialog::ExistingFile); break;
    case FileDialogKind::OpenMany: dialog->setFileMode(QFileDialog::ExistingFiles); break;
    case FileDialogKind::Save:
      dialog->setFileMode(QFileDialog::AnyFile);
      dialog->setAcceptMode(QFileDialog::AcceptSave);
      break;
    case FileDialogKind::Folder:
      dialog->setFileMode(QFileDialog::Directory);
      dialog->setOption(QFileDialog::ShowDirsOnly, true);
      break;
  }
  return dialog;
}

namespace {
QStringList runFileDialog(FileDialogKind kind, const QString& title, const QString& folder, const QString& filter) {
  // Owned here so the dialog is deleted on return instead of living on as a child of the active
  // window.
  std::unique_ptr<QFileDialog> dialog(CreateFileDialog(dialogParent(), kind, title, folder, filter));
  // A cancelled dialog gives an empty list, which firstOf turns into an empty string.
  if (dialog->exec() != QDialog::Accepted) return {};
  return dialog->selectedFiles();
}

QString firstOf(const QStringList& files) { return files.isEmpty() ? QString() : files.first(); }
}  // namespace

QString QtPrompter::openFile(const QString& title, const QString& folder, const QString& filter) {
  return firstOf(runFileDialog(FileDialogKind::Open, title, folder, filter));
}

QStringList QtPrompter::openFiles(const QString& title, const QString& folder, const QString& filter) {
  return runFileDialog(FileDialogKind::OpenMany, title, folder, filter);
}

QString QtPrompter::saveFile(const QString& title, const QString& folder, const QString& filter) {
  return firstOf(runFileDialog(FileDialogKind::Save, title, folder, filter));
}

QString QtPrompter::folder(const QString& title, const QString& start) {
  return firstOf(runFileDialog(FileDialogKind::Folder, title, start, QString()));
}

std::optional<QColor> QtPrompter::color(const QColor& initial) {
  const QColor c = QColorDialog::getColor(initial, dialogParent());
  if (!c.isValid()) return std::nullopt;
  return c;
}

std::optional<QString> QtPrompter::text(const QString& title, const QString& label, const QString& initial) {
  bool ok = false;
  const QString t = QInputDialog::getText(dialogParent(), title, label, QLineEdit::Normal, initial, &ok);
  // ok stays false on cancel, which tells a cancelled dialog apart from confirmed empty text.
  if (!ok) return std::nullopt;
  return t;
}

}  // namespace kalvora
