#pragma once

#include <QString>

#include "comparison/comparison_outcome.h"

namespace kestrama {
struct RunContext;

// The report's text: lines separated by a single carriage return, ending with the question
// whether to copy the list to the clipboard.
QString reportText(const ComparisonOutcome& outcome);

// The end of every comparison run that processed all its rows: shows the report, copies the
// list to the clipboard when the user says yes, and brings the window back to idle.
void reportAndExport(RunContext& ctx, const ComparisonOutcome& outcome);

}  // namespace kestrama
