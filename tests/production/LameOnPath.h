#pragma once
// A lame of the test's own, first on PATH for the life of the object, as the program finds the
// real one: it records its arguments (NUL-separated, in "args") and its working folder ("cwd")
// in its folder, then runs the given shell lines. With no lines the folder holds no lame, and
// PATH is that folder alone: no lame is to be found.
#include <QByteArray>
#include <QFile>
#include <QString>

#include "TestSupport.h"

namespace videotest {

class LameOnPath {
 public:
  explicit LameOnPath(const QByteArray& body) : oldPath_(qgetenv("PATH")) {
    const QByteArray dir = QFile::encodeName(dir_.path());
    if (body.isEmpty()) {
      qputenv("PATH", dir);
      return;
    }
    testsupport::writeBytes(dir_.file("lame"), "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" + dir + "/args\"\npwd > \"" + dir +
                                                   "/cwd\"\n" + body + "\n");
    QFile::setPermissions(dir_.file("lame"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", dir + ":" + oldPath_);
  }
  ~LameOnPath() { qputenv("PATH", oldPath_); }
  LameOnPath(const LameOnPath&) = delete;
  LameOnPath& operator=(const LameOnPath&) = delete;

  QString file(const QString& name) const { return dir_.file(name); }

 private:
  testsupport::TempFolder dir_;
  QByteArray oldPath_;
};

}  // namespace videotest
