/*
 * A wizard dialog offering kinds of output as radio buttons, grouped under captions, with Help,
 * Next and Cancel buttons. Next closes it with OK only once a radio button is ticked, and
 * otherwise keeps it open with a prompt. Cancel, and Escape through reject(), switch the main
 * window's page and close with Cancel. Chosen and Choose map a Production value to its radio
 * button through radioFor, so other code can read or preset the choice. On show, the focus goes to
 * the ticked button, or to the first one if none is ticked.
 */
#include "fWizardMake.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

#include "FormButtons.h"
#include "Language.h"
#include "Prompter.h"
#include "ShellOpen.h"
#include "WindowLinks.h"

// Starts null; no code in this file assigns it.
TMakeWizzard* MakeWizzard = nullptr;

// Widgets are created in the order they appear, each appended to one vertical layout, so the order
// of these calls is the visual order.
TMakeWizzard::TMakeWizzard(QWidget* parent) : ProductionWizardWindow("MakeWizzard", parent) {
  setWindowTitle(LanguageText(6206, "Assistent", "Wizard"));
  auto* layout = new QVBoxLayout(this);
  // Creates a label owned by the dialog, gives it an object name so it can be looked up by name,
  // and appends it to the layout captured by reference.
  auto label = [&](const char* name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    layout->addWidget(l);
    return l;
  };
  // Every radio button gets the dialog as its parent, so Qt's auto-exclusive radio buttons act as
  // one group: ticking any one unticks the one ticked before.
  auto radio = [&](const char* name, const QString& text) {
    auto* r = new QRadioButton(text, this);
    r->setObjectName(name);
    layout->addWidget(r);
    return r;
  };
  Label3 = label("Label3", LanguageText(6200, "Was wollen Sie tun?", "What do you want to do?"));
  Label2 = label("Label2", LanguageText(6211, "Diashow", "Slideshow"));
  PCRadioButton = radio("PCRadioButton", LanguageText(6201, "Diashow für meinen PC erstellen", "Slideshow for my PC"));
  CDROMRadioButton = radio("CDROMRadioButton", LanguageText(6202, "Diashow für eine CD ROM erstellen", "Slideshow for a CD-ROM"));
  DVDRadioButton = radio("DVDRadioButton", LanguageText(6203, "Diashow für einen DVD-Player erstellen", "Slideshow for a DVD player"));
  ScreenSaverRadioButton =
      radio("ScreenSaverRadioButton", LanguageText(6205, "Bildschirmschoner mit Diashow (Screensaver)", "Screen saver with slideshow"));
  Label4 = label("Label4", LanguageText(6212, "Interaktiv", "Interactive"));
  HTMLRadioButton = radio("HTMLRadioButton", LanguageText(6204, "Internetseite mit Diashow erstellen ", "Web page with slideshow"));
  BetrachterRadioButton = radio("BetrachterRadioButton", LanguageText(6210, "Betrachter", "Viewer"));
  DruckenLabel = label("DruckenLabel", LanguageText(6213, "Drucken", "Print"));
  PrintRadioButton = radio("PrintRadioButton", LanguageText(6207, "Ausgewählte Bilder des Archivs drucken", "Print chosen pictures of the archive"));
  PrintAllRadioButton = radio("PrintAllRadioButton", LanguageText(6209, "Alle Bilder des Archivs drucken", "Print all pictures of the archive"));
  ThumbnailRadioButton = radio("ThumbnailRadioButton", LanguageText(544, "Übersicht (Thumbnails) drucken", "Print thumbnail overview"));
  Label1 = label("Label1", LanguageText(6214, "Fotoentwicklung", "Photo development"));
  FotoLaborRadioButton = radio("FotoLaborRadioButton", LanguageText(6208, "CD für Fotolabor erstellen", "CD for a photo lab"));
  FotoEntwickungRadioButton = radio("FotoEntwickungRadioButton", LanguageText(14205, "Online Fotoentwicklung", "Online photo development"));
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  HilfeBitBtn = AddFormButton(this, buttons, "HilfeBitBtn", LanguageText(6001, "Hilfe", "Help"));
  WeiterBitBtn = AddFormButton(this, buttons, "WeiterBitBtn", LanguageText(6003, "Weiter", "Next"));
  AbortBitBtn = AddFormButton(this, buttons, "AbortBitBtn", LanguageText(6002, "Abbrechen", "Cancel"));
  // Code that presses or checks the OK button acts on the Next button.
  OkBitBtn = WeiterBitBtn;
  // Enter goes on, as in every wizard; the help opens only when asked for.
  for (QPushButton* b : {HilfeBitBtn, AbortBitBtn}) b->setAutoDefault(false);
  WeiterBitBtn->setDefault(true);
  // The handlers are plain member functions rather than slots, so each connection goes through a
  // lambda bound to this dialog's lifetime.
  connect(WeiterBitBtn, &QPushButton::clicked, this, [this] { WeiterBitBtnClick(); });
  connect(AbortBitBtn, &QPushButton::clicked, this, [this] { AbortBitBtnClick(); });
  connect(HilfeBitBtn, &QPushButton::clicked, this, [this] { HilfeBitBtnClick(); });
}

// Covers the eleven Production cases listed and returns nullptr for any other value; Chosen and
// Choose dereference the result unchecked, so they accept only these cases.
QRadioButton* TMakeWizzard::radioFor(Production what) const {
  switch (what) {
    case Production::Pc: return PCRadioButton;
    case Production::Dvd: return DVDRadioButton;
    case Production::PrintSelected: return PrintRadioButton;
    case Production::PrintAll: return PrintAllRadioButton;
    case Production::Thumbnails: return ThumbnailRadioButton;
    case Production::Viewer: return BetrachterRadioButton;
    case Production::PhotoOrder: return FotoEntwickungRadioButton;
    case Production::PhotoLab: return FotoLaborRadioButton;
    case Production::CdRom: return CDROMRadioButton;
    case Production::Gallery: return HTMLRadioButton;
    case Production::Screensaver: return ScreenSaverRadioButton;
  }
  return nullptr;
}

bool TMakeWizzard::Chosen(Production what) const { return radioFor(what)->isChecked(); }

void TMakeWizzard::Choose(Production what) { radioFor(what)->setChecked(true); }

// Any ticked radio child is enough for OK; with none, the message is shown and the dialog stays
// open for another try.
void TMakeWizzard::WeiterBitBtnClick() {
  for (QRadioButton* r : findChildren<QRadioButton*>())
    if (r->isChecked()) {
      SetModalResult(kalvora::mrOk);
      return;
    }
  kalvora::ShowMessage(LanguageText(10027, "Bitte treffen Sie eine Auswahl.", "Please make a choice."));
}

void TMakeWizzard::AbortBitBtnClick() {
  // The page switch happens only when a main window exists; the Cancel result is set in either
  // case.
  if (MainWindowLink* main = MainWindow()) main->ShowPage(1);
  SetModalResult(kalvora::mrCancel);
}

// Escape is the cancel button: the main window goes back to the picture selection instead of
// staying on the empty production page.
void TMakeWizzard::reject() { AbortBitBtnClick(); }

// The help file path is built from the program folder, so it does not depend on the current
// working directory.
void TMakeWizzard::HilfeBitBtnClick() {
  OpenHelpPage(MainWindowProgramFolder() + "help/help.html");
}

void TMakeWizzard::showEvent(QShowEvent* event) {
  TForm::showEvent(event);
  // The focus on the chosen line (or the first), so Enter goes on instead of opening the help.
  QRadioButton* first = nullptr;
  // Ends on the ticked button if there is one, else on the first radio child found; with no radio
  // children nothing gets focus.
  for (QRadioButton* r : findChildren<QRadioButton*>()) {
    if (!first) first = r;
    if (r->isChecked()) first = r;
  }
  if (first) first->setFocus();
}
