/*
 * Defines the interface's virtual destructor out of line, in one place.
 */
#include "PreviewHost.h"

namespace reporting {

PreviewHost::~PreviewHost() = default;

} // namespace reporting
