#pragma once

#include <QByteArray>

// The hidden temporary files of the copies (".kestrama-<hex>.tmp"), and the lock that tells a
// live one from one a killed run left behind. Its writer holds flock(LOCK_EX) on it for as long
// as it carries such a name; a run removes, in each folder it writes to, those whose lock it
// can take and that an earlier run made (the names carry the run's tag: the run's rows carried
// out at once move files aside without a lock). Only the file layer includes this.
namespace kestrama::posix_steps {

// A fresh hidden name beside a target: it begins with '.', so that no scan lists it.
QByteArray temporaryName();
// Whether the name is exactly one temporaryName() makes, in this version or an older one.
bool isTemporaryName(const char* name);
// A fresh hidden name for a file that was moved aside and could not go back (someone's file,
// found where the run's own should have been). No cleaner ever takes it: it lies outside the
// temporary names' prefix altogether, and stays until the user, told where, sees to it.
QByteArray parkedName();
// Whether the run under way made it.
bool isOwnTemporaryName(const char* name);
// A run begins: the names made from now on carry a new tag. Not while a run is under way.
void startNewRun();
// Takes the writer's lock on a file it has just created under a temporary name. False when a
// cleaner got there first (it holds the lock, or has removed the file): the writer makes
// another. Where the file system has no locks the writer goes on; no cleaner can take one
// there either.
bool lockAsWriter(int fd);
// Removes from the folder the regular files of temporary names whose writer has gone; returns
// how many.
int removeLeftoverTemporaries(int dirFd);

}  // namespace kestrama::posix_steps
