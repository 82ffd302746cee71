#pragma once

// What the arranged conversion kept and changed, gathered from its stages' results, and how
// closely its rows follow the file's tempo.

#include "arranged/cells.h"
#include "arranged/drums.h"
#include "arranged/lines.h"
#include "arranged/parts.h"
#include "arranged/patterns.h"
#include "arranged/row_timing.h"
#include "arranged/voices.h"
#include "midi/performance.h"
#include "report/report.h"

namespace tessivar {

ConversionReport arrangement_report(const Performance& performance, const Parts& parts,
                                    const Lines& lines, const SongRows& rows, const Voices& voices,
                                    const DrumHits& drums, const Cells& cells,
                                    const PatternsAndOrders& patterns);

}  // namespace tessivar
