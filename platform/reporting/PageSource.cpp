#include "PageSource.h"

namespace reporting {

PageSource::~PageSource() = default;

} // namespace reporting
