// Whether standard output and standard error are one screen: both the same
// terminal, so that a message written to each would be seen twice.
#pragma once

namespace korva {

// True when both descriptors are terminals and name the same device file
// (the same st_dev and st_ino).
bool sameScreen(int outFd, int errFd);

}  // namespace korva
