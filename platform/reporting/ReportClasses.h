#pragma once

namespace forms {
class ClassRegistry;
}

namespace reporting {

// Lets window descriptions declare the report engine's components: the report, its bands and
// every kind of element. A new kind of element is one line here.
void registerReportClasses(forms::ClassRegistry &registry);

} // namespace reporting
