/*
 * Ties each name a deck edit can be given to its DeckEdit member and the way it is written,
 * through one constant table that is listed whole or searched by name. A separate check takes a
 * name and a case and says in words why editing that value could not change the case's answer.
 */
#include "run/deck_edit.h"

namespace korva {

namespace {

// Each row holds a pointer to member, so one loop can set any field of any DeckEdit.
constexpr DeckQuantity kQuantities[] = {
    {"speedScale", &DeckEdit::speedScale, EditKind::Scale},
    {"tundishScale", &DeckEdit::tundishScale, EditKind::Scale},
    {"openContent", &DeckEdit::openContent, EditKind::Content},
    {"nstrand", &DeckEdit::nstrand, EditKind::Whole},
    {"sectionDim1", &DeckEdit::sectionDim1, EditKind::Real},
    {"sectionDim2", &DeckEdit::sectionDim2, EditKind::Real},
    {"initialFillLength", &DeckEdit::initialFillLength, EditKind::Real},
    {"criterionChoice", &DeckEdit::criterionChoice, EditKind::Whole},
    {"tendbm", &DeckEdit::tendbm, EditKind::Real},
    {"boxLen1", &DeckEdit::boxLen1, EditKind::Real},
    {"boxLen2", &DeckEdit::boxLen2, EditKind::Real},
    {"akshll", &DeckEdit::akshll, EditKind::Real},
    {"expn1", &DeckEdit::expn1, EditKind::Real},
    {"expn2", &DeckEdit::expn2, EditKind::Real},
    {"fracsh", &DeckEdit::fracsh, EditKind::Real},
    {"domainLeadLength", &DeckEdit::domainLeadLength, EditKind::Real},
    {"domainLength", &DeckEdit::domainLength, EditKind::Real},
    {"baseDispersion", &DeckEdit::baseDispersion, EditKind::Real},
    {"rho", &DeckEdit::rho, EditKind::Real},
};

}  // namespace

std::span<const DeckQuantity> deckQuantities() { return kQuantities; }

// The match is exact, case included: "Rho" gives null. The pointer is into the static table, so
// callers never free it.
const DeckQuantity* findDeckQuantity(std::string_view name) {
  for (const DeckQuantity& q : kQuantities) {
    if (q.name == name) return &q;
  }
  return nullptr;
}

// An empty result also covers names not tested here, unknown ones included.
std::string withoutBearing(std::string_view name, const CaseStore& s) {
  if (name == "initialFillLength" && s.ibox == 0) {
    return "its box start switch is 0 (both boxes full at start), so the filled length is not "
           "used";
  }
  // Either a negative tundishMode or a heatBoundaryOption of -1 keeps the contents in play: mode 0
  // with option -1 falls through to empty.
  if ((name == "tundishScale" || name == "openContent") && s.tundishMode >= 0 &&
      s.heatBoundaryOption != -1) {
    // The std::string makes the + join text; two literals cannot be added.
    return std::string(s.tundishMode > 0 ? "it reuses a stored tundish result"
                                         : "it has no tundish stage") +
           " and its heat boundary is not computed from the tundish content";
  }
  return {};
}

}  // namespace korva
