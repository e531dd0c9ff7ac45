/*
 * Asks isatty about both descriptors, then compares the device and inode numbers from fstat; a
 * failed call answers false.
 */
#include "cli/same_screen.h"

#include <sys/stat.h>
#include <unistd.h>

namespace korva {

bool sameScreen(int outFd, int errFd) {
  if (::isatty(outFd) != 1 || ::isatty(errFd) != 1) return false;
  struct stat out {};
  struct stat err {};
  if (::fstat(outFd, &out) != 0 || ::fstat(errFd, &err) != 0) return false;
  return out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

}  // namespace korva
