#pragma once
// What a product is made from: the open slideshow and the main window's settings, taken in one
// piece when a window starts its work. The windows of production/, publishing/ and editor/ read
// this value, never the main window's fields or controls.
#include <QColor>
#include <QString>
#include <QStringList>

struct SlideshowRun {
  // Folders end in '/'.
  QString programFolder;
  QString archiveRoot;
  QString archiveFolder;  // the slideshow's folder under archiveRoot, without '/'
  QString encoderFolder;
  QString videoFolder;
  QString exportFolder;
  QString diashowTitle;   // the title as saved with the slideshow
  QString title;          // the title as the title field shows it now
  QString windowTitle;    // the main window's title, which the dialogs repeat
  QString currentPicture; // the picture chosen in the slideshow list (its full path)

  // The video's look.
  QColor backgroundColor = Qt::black;
  QColor textColor = Qt::white;
  int textOffset = 0;
  QString secondsPerPicture = "5";  // as typed
  bool captions = true;
  bool transitionsOff = false;
  bool randomEffect = false;
  int effectNumber = 1;      // 1-based line of the effects file
  int transitionFrames = 0;  // 0: the capture's own
  int framesPerSecond = 0;   // 0: the video's own

  // The slideshow list's lines ("name | caption") in their order, and the music in its order.
  QStringList pictures;
  QStringList audioFiles;

  // The print choices.
  bool printAllPictures = false;
  bool printHeadline = false;
  bool printCaptions = false;

  QString SlideshowFolder() const { return archiveRoot + archiveFolder + "/"; }
};
