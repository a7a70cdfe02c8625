#pragma once

#include <string>

namespace kestrama::bench {

class WindowSession;

// Lists the source folder against the target folder (made if missing) and marks every row
// that has only a left name to be copied to the right, as a user would after an age
// comparison. The synchronise button then copies them.
void prepareCopyToRight(WindowSession& session, const std::string& source,
                        const std::string& target);

// The same, and every row that has only a right name to be deleted there. The rows are put
// in turns, a copy, a delete, a copy..., each after its neighbours in the same folder.
void prepareCopiesAmongDeletes(WindowSession& session, const std::string& source,
                               const std::string& target);

}  // namespace kestrama::bench
