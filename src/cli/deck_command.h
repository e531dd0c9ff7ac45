// `korva deck JOB --log LOG.csv [--columns SPEC] [--open TIME] [--from T0
// --to T1] [--tolerance SPEED_TOL,CONTENT_TOL] [-o NEW.inp] [-C DIR]`: the
// command's own options and its run; the work is the plant-log room's
// (plantlog/deck_from_log.h).
#pragma once

#include <string>

#include "cli/command_table.h"

namespace korva {

// The command's own options, filling values.deck.
void addDeckOptions(CLI::App& command, CommandValues& values);

// The help footer above the exit statuses: what the log holds and how it
// becomes the deck's lists.
std::string deckAbout();

// Makes the deck of the located job from the log.
int deckCommand(const Invocation& call);

}  // namespace korva
