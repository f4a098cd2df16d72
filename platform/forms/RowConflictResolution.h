#pragma once

#include <QString>

class ERowConflict;

namespace forms {

// Lets the user settle a post that another user's change or deletion refused: shows the
// conflict box (through dialogs()) for the data set still editing that row and does what the
// user chose. Keeping mine posts again with the same check against the row as it is stored
// now, so a third change meanwhile is refused (and asked about) in turn. Errors of what the
// choice does go to the error handler. False, having done nothing, when the data set is gone
// or no longer edits that row: the refusal is then an error like any other.
bool resolveRowConflict(const ERowConflict &conflict, const QString &caption);

} // namespace forms
