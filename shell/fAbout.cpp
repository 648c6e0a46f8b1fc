#include "fAbout.h"

#include <QPixmap>
#include <QVBoxLayout>

#include "AppDir.h"
#include "Language.h"
#include "Prompter.h"
#include "ShellConstants.h"
#include "ShellOpen.h"

// Starts null; nothing in this file assigns it.
TAboutBox* AboutBox = nullptr;

namespace {
void openOrComplain(const QString& address) {
  OpenWebAddress(address);
}

// Makes a label that behaves like a link. The "#" anchor exists only so that QLabel emits
// linkActivated on a click; the connected handler then opens its own address and never reads the
// anchor. Escaping the text keeps an ampersand or angle bracket in an address from being read as
// markup.
QLabel* link(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setText("<a href=\"#\">" + text.toHtmlEscaped() + "</a>");
  l->setCursor(Qt::PointingHandCursor);
  // Only mouse interaction with links is allowed, so a click activates the link instead of
  // starting a text selection.
  l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  return l;
}
}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : TForm("AboutBox", parent) {
  const QString product = ::ProductName(CurrentLanguage());
  setWindowTitle(product);
  auto* layout = new QVBoxLayout(this);
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  QPixmap picture(kalvora::ProgramFolder() + "recom/" + AboutPictureName);
  // A missing or unreadable picture leaves the label empty instead of stopping the box from
  // opening.
  if (!picture.isNull()) Image1->setPixmap(picture);
  layout->addWidget(Image1);
  ProductName = new QLabel(product, this);
  ProductName->setObjectName("ProductName");
  QFont big = ProductName->font();
  big.setBold(true);
  big.setPointSize(big.pointSize() + 4);
  ProductName->setFont(big);
  layout->addWidget(ProductName);
  VersionLabel = new QLabel(VersionText, this);
  VersionLabel->setObjectName("VersionLabel");
  layout->addWidget(VersionLabel);
  Copyright = new QLabel(LanguageText(10620, "© %1. Alle Rechte vorbehalten.").arg(MakerName), this);
  Copyright->setObjectName("Copyright");
  layout->addWidget(Copyright);
  URLLabel = link(this, "URLLabel", WebAddressText);
  layout->addWidget(URLLabel);
  MailLabel = link(this, "MailLabel", ContactMailAddress);
  layout->addWidget(MailLabel);
  auto* buttons = new QHBoxLayout;
  UpdateButton = new QPushButton(QString::fromUtf8("Update"), this);
  UpdateButton->setObjectName("UpdateButton");
  OKButton = new QPushButton(QString::fromUtf8("OK"), this);
  OKButton->setObjectName("OKButton");
  // Enter presses OK.
  OKButton->setDefault(true);
  buttons->addWidget(UpdateButton);
  buttons->addStretch();
  buttons->addWidget(OKButton);
  layout->addLayout(buttons);
  connect(OKButton, &QAbstractButton::clicked, this, [this] { SetModalResult(kalvora::mrOk); });
  connect(UpdateButton, &QAbstractButton::clicked, this, [this] { UpdateButtonClick(); });
  connect(URLLabel, &QLabel::linkActivated, this, [this] { URLLabelClick(); });
  connect(MailLabel, &QLabel::linkActivated, this, [this] { MailLabelClick(); });
}

void TAboutBox::URLLabelClick() { openOrComplain(ProductPageAddress); }
// Leads to the same product page as the address label.
void TAboutBox::UpdateButtonClick() { openOrComplain(ProductPageAddress); }
void TAboutBox::MailLabelClick() { openOrComplain("mailto:" + ContactMailAddress); }
