// The page of a band, JOB-band.html, in the shell every page stands in: the
// answer box first (the cuts at risk ALPHA with their intermixed length and
// tonnes, the deck as written, the margin with its risk), the samples left
// out, each element's deciding profiles with their 5 to 95 % band along the
// product and the cuts, the distribution of the old and the new cut, the
// drivers and the inputs, and last the case with the model parameters of the
// deck as written and the run date, each part in the shell's order. Drawn
// from the band's JSON document (so that every number on it is the JSON's),
// the cuts of the samples that hold and the deck's model parameters.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "band/band_statistics.h"
#include "report/page_shell.h"

namespace korva {

std::string bandPage(const nlohmann::ordered_json& doc, const std::vector<SampleCuts>& cuts,
                     const report::ModelParameters& model = {});

}  // namespace korva
