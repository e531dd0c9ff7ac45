// The page of a band, JOB-band.html, in the shell every page stands in: the
// answer box first (the cuts at risk ALPHA with their intermixed length and
// tonnes, the deck as written, the margin with its risk), the samples left
// out, each element's deciding profiles with their 5 to 95 % band along the
// product and the cuts, the distribution of the old and the new cut, the
// drivers and the inputs. Drawn from the band's JSON document (so that every
// number on it is the JSON's) and the cuts of the samples that hold.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "band/band_statistics.h"

namespace korva {

std::string bandPage(const nlohmann::ordered_json& doc, const std::vector<SampleCuts>& cuts);

}  // namespace korva
