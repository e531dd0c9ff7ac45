// The messages a run keeps (warnings and notes), one row each: the stable
// code a program reads in JOB.json, whether it is a warning (the answer may
// be worse than it looks) or a note (something true of the case that needs
// no action), and what it says in a few words. The dialogue's own text of
// each message is its layout where it is written; this table only names it.
#pragma once

#include <array>
#include <string_view>

namespace korva {

enum class MessageKind { Warning, Note };

enum class MessageCode {
  ElementNeverInSpec,
  ElementAlwaysInSpec,
  SameInBothHeats,
  CastingSpeedOutsideModelScope,
  TundishContentOutsideModelScope,
  SpeedCurveStartsLate,
  EndTimeMaybeShort,
  MassBalance,
  MixingPastDomain,
};

struct MessageCodeRow {
  MessageCode code;
  std::string_view name;  // "element_always_in_spec"
  MessageKind kind;
  std::string_view about;  // what the message says, for the documentation
};

inline constexpr std::array kMessageCodes = {
    MessageCodeRow{MessageCode::ElementNeverInSpec, "element_never_in_spec", MessageKind::Warning,
                   "a heat's composition of an element lies outside its own grade"},
    MessageCodeRow{MessageCode::ElementAlwaysInSpec, "element_always_in_spec", MessageKind::Note,
                   "an element meets the heat's grade along the whole transition"},
    MessageCodeRow{MessageCode::SameInBothHeats, "same_in_both_heats", MessageKind::Note,
                   "an element has the same composition in the old and the new heat"},
    MessageCodeRow{MessageCode::CastingSpeedOutsideModelScope, "casting_speed_outside_model_scope",
                   MessageKind::Warning, "the last casting speed lies outside the model's scope"},
    MessageCodeRow{MessageCode::TundishContentOutsideModelScope,
                   "tundish_content_outside_model_scope", MessageKind::Warning,
                   "the last tundish content lies outside the model's scope"},
    MessageCodeRow{MessageCode::SpeedCurveStartsLate, "speed_curve_starts_late",
                   MessageKind::Warning,
                   "the tundish history starts before the first casting-speed time"},
    MessageCodeRow{MessageCode::EndTimeMaybeShort, "end_time_maybe_short", MessageKind::Warning,
                   "the tundish history may end before the new steel has reached the outlet"},
    MessageCodeRow{MessageCode::MassBalance, "mass_balance", MessageKind::Warning,
                   "the tundish's mass balance of the old grade is off by more than 20 %"},
    MessageCodeRow{MessageCode::MixingPastDomain, "mixing_past_domain", MessageKind::Warning,
                   "the selected criterion's cuts reach an end of the evaluated length"},
};

constexpr const MessageCodeRow& messageCodeRow(MessageCode code) {
  for (const MessageCodeRow& row : kMessageCodes) {
    if (row.code == code) return row;
  }
  return kMessageCodes.front();  // every code has its row (a test holds the table to it)
}

constexpr std::string_view messageCodeName(MessageCode code) { return messageCodeRow(code).name; }
constexpr MessageKind messageKind(MessageCode code) { return messageCodeRow(code).kind; }
constexpr std::string_view messageKindName(MessageKind kind) {
  return kind == MessageKind::Note ? "note" : "warning";
}

}  // namespace korva
