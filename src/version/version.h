// The program's version (set in CMakeLists.txt), the git revision it was
// built from, and the version of the model it carries, which the dialogue's
// banner shows.
#pragma once

#include <string>
#include <string_view>

namespace korva {

// The model's version, as the dialogue's banner names it.
inline constexpr std::string_view kModelVersion = "2.3d";

// The program's version, "0.3.0".
std::string_view programVersion();

// The git revision of the build ("9776ee9", with "-dirty" when the checkout
// had changes), empty when the program was not built from a checkout.
std::string_view buildRevision();

// One line for --version: "korva 0.3.0 (9776ee9), model 2.3d".
std::string versionLine();

}  // namespace korva
