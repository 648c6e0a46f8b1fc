#pragma once
// Copying, moving, renaming and deleting whole slideshow folders: only folders are handled,
// deleting goes to the user's trash so a slideshow deleted by mistake can be got back.
#include <QString>

// operation is "COPY", "DELETE", "MOVE" or "RENAME" (compared without case); another text fails.
// Copy and move of a folder onto an existing folder put it inside that folder.
// A target name that is taken is never overwritten: with renameOnCollision the folder gets a
// free name ("name (2)", ...), otherwise the operation fails. noConfirmation, silent and
// simpleProgress are accepted for the callers' sake: nothing here asks or shows progress.
// True when the whole operation succeeded.
bool ShellFileOperation(const QString& operation, bool renameOnCollision, bool noConfirmation, bool silent,
                        bool simpleProgress, const QString& fromPath, const QString& toPath);

// Why a folder cannot go to the trash, told before anything is tried.
enum class TrashRefusal {
  None,
  MountPoint,  // a disk of its own: it cannot be moved, and trying leaves a trash folder inside it
  ReadOnlyDisk,
  Denied,      // the folder or the one holding it may not be written
};
TrashRefusal WhyNotToTrash(const QString& path);

// Moves the folder to the trash; false when it is no folder or cannot be moved (why, when
// given, says what WhyNotToTrash found; None when the move itself failed).
bool DeletePath(const QString& path, TrashRefusal* why = nullptr);

// A path that does not exist yet: path itself, or path with " (2)", " (3)", ... before the
// extension of its last part.
QString FreePathFor(const QString& path);

// Renames a file without ever replacing another: when to is taken, the next free name of
// FreePathFor is used. Returns the name used, empty when the rename failed.
QString RenameNoReplace(const QString& from, const QString& to);
