/*
 * Records each live window's instance name, added when it is built and removed when it is
 * destroyed, and turns a rejected modal run into mrCancel.
 */
#include "Form.h"

#include "Prompter.h"

namespace {
QStringList g_created;
}

TForm::TForm(const QString& instanceName, QWidget* parent) : QDialog(parent) {
  setObjectName(instanceName);
  g_created << instanceName;
}

TForm::~TForm() { g_created.removeOne(objectName()); }

QStringList CreatedFormNames() { return g_created; }

int TForm::ShowModal() {
  const int r = exec();
  return r == QDialog::Rejected ? kalvora::mrCancel : r;
}

void TForm::SetModalResult(int result) { done(result); }
