#pragma once
// Names of thumbnail files and of the converted copies of source pictures.
#include <QList>
#include <functional>
#include <QSet>
#include <QString>

#include "BoundedRead.h"
#include "StoredCaption.h"

// The cache thumbnail of a source picture in the program folder's "thumbs/": the picture's full
// path made into a file name (TMainForm::MakeDosName) plus a short checksum of the exact path,
// so two paths that give the same name (blank and "_", "(" and "x") never share a thumbnail.
// Where that passes 255 bytes, the end of the made name and a full hash of the path.
QString CacheThumbnailName(const QString& picturePath);
// The plain thumbnail of a slideshow picture: "_THUMB_" + file name. Where that passes 255
// bytes, "_THUMB_", the start of the file name and a hash of it, as the cache names do.
QString SlideshowThumbnailName(const QString& fileName);
// The numbered thumbnail made after an edit: "_THUMB_" + n + file name (hashed like the plain
// one where too long). It can look like the plain thumbnail of a picture named n + file name;
// the caller picks an n that no file holds.
QString NumberedThumbnailName(int n, const QString& fileName);
// The first n from 1 whose numbered thumbnail of fileName is free in folder (ending in '/'): no
// file there holds it, nor the picture whose plain thumbnail it also is ("_THUMB_" + "1" +
// "a.jpg" is that of "1a.jpg"), and taken counts neither name as taken (names a list keeps).
int FreeThumbnailNumber(const QString& folder, const QString& fileName,
                        const std::function<bool(const QString& name)>& taken);
// The picture a thumbnail file names ("" when the name is no thumbnail name): the rest behind
// "_THUMB_" (for a hashed name, a name no picture has). oldNumbered tells whether it has the
// form "_THUMB" + n + "_" + name that earlier versions made after an edit (then the picture is
// the name behind the number). The mark counts in upper case only, as the names are made.
QString ThumbnailPictureName(const QString& thumbnailName, bool* oldNumbered = nullptr);
// True for a name the program gives its thumbnails. A file the slideshow's list names is a
// picture all the same (IsSlideshowPicture).
bool IsThumbnailName(const QString& fileName);
// The lines of a slideshow folder's Pictures.ini that name a file of the folder, in order. why
// (when given) says whether the list was read.
QList<kalvora::PictureListEntry> SlideshowListEntries(const QString& folder, kalvora::ReadFailure* why = nullptr);
// The files of a slideshow folder its Pictures.ini names, as they lie there (looked up as
// opening the slideshow looks them up). False when the list is there but cannot be read.
bool ListedPictureFiles(const QString& folder, QSet<QString>& listed);
// True for a file of a slideshow folder that is a picture: one the list names, whatever its
// name, or one whose name is no thumbnail name. The one rule for the clean-up of thumbnails,
// the viewer and the exports.
bool IsSlideshowPicture(const QString& fileName, const QSet<QString>& listed);
// lead + base + mark + extension in at most 255 bytes of UTF-8, the file systems' limit: the
// base is shortened at its end (whole characters) so that the extension stays.
QString FitFileName(const QString& lead, const QString& base, const QString& mark, const QString& extension);
// The JPEG copies a source picture is converted to ("x.bmp" gives "x_bmp.jpg"): one for each of
// ".TIF", ".GIF", ".JPEG", ".BMP" and ".PNG" found in the upper-cased name, in that order.
QStringList ConvertedCopyNames(const QString& fileName);
// True when a file in a source folder counts as a picture: not hidden, and listed (".JPG" in
// the upper-cased name) or converted.
bool IsSourcePictureName(const QString& fileName);
// True for a hidden file (its name starts with a point) that would count as a picture otherwise:
// a folder read that copies its pictures leaves it where it is.
bool IsHiddenSourcePicture(const QString& fileName);
// True when a file name is one of those converted copies.
bool IsConvertedCopyName(const QString& fileName);
// A file name usable in the slideshow folder and in Pictures.ini: "|" and line breaks become
// "_", and a name that would look like a thumbnail in any letter case gets a leading "P" (its
// base shortened where the name would pass 255 bytes).
QString SlideshowPictureName(const QString& fileName);
