#pragma once

// Internal to the class library, not for programs: the description reader's list of classes.

namespace forms {

class ClassRegistry;

// Registers the class library's components (TButton, TDataSource, TDBGrid, TDBNavigator) and
// the database classes a window description may declare (TTable and the field classes).
void registerStandardClasses(ClassRegistry &registry);

} // namespace forms
