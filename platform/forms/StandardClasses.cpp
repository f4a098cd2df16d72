/*
 * Adds the library's component, table and field classes to the registry passed in, one add() call
 * per class; it keeps no state of its own.
 */
#include "StandardClasses_p.h"

#include "Description.h"
#include "TButton.h"
#include "TDBGrid.h"
#include "TDBNavigator.h"
#include "TDataSource.h"
#include "TField.h"
#include "TTable.h"

namespace forms {

void registerStandardClasses(ClassRegistry &registry)
{
    registry.add<TButton>();
    registry.add<TDataSource>();
    registry.add<TDBGrid>();
    registry.add<TDBNavigator>();
    registry.add<TTable>();
    registry.add<TStringField>();
    registry.add<TIntegerField>();
    registry.add<TAutoIncField>();
    registry.add<TBooleanField>();
}

} // namespace forms
