// The tundish stage as the run chooses it: compute the outlet history and
// store it in the job's .tun (with the question before an existing one is
// replaced), reuse a stored one, or run without the tundish.
#pragma once

#include <string>

#include "store/case_store.h"
#include "store/run_streams.h"

namespace korva {

// The tundish stage by tundishMode, with the .tun
// dialogue, opening and reading or writing the file; sets tundishFlag, ntds.
//   < 0: refuses a case without volume-fraction rows; asks before
//        replacing an existing .tun when rs.askBeforeReplacing (without the
//        question it is replaced; yes replaces it, no asks for another
//        name, taken as typed without the blanks around it, asked again
//        when longer than eight characters, refused unless it names a plain
//        file of the folder other than the job's own; anything else asks
//        again: askYesNo), runs the model,
//        then writes the complete history under a temporary name and puts it
//        in place (replaceFile); ntds = ntendtds. A stop before that, inside
//        the model or at a failed write, leaves an existing file as it was.
//   > 0: reads the job's .tun back (missing: console message and stop);
//        tendbm keeps the deck value.
//   0:   tundishFlag = 0, no file touched.
void runTundishStage(CaseStore& store, RunStreams& rs);

// The name of the job's stored result: the identifier and ".tun".
std::string tundishFileName(const CaseStore& store);

}  // namespace korva
