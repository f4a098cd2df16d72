#include "StandardClasses.h"

#include "Description.h"
#include "TButton.h"
#include "TDBGrid.h"
#include "TDBNavigator.h"
#include "TDataSource.h"
#include "TField.h"
#include "TTable.h"

#include <type_traits>

namespace forms {

namespace {
// As ClassRegistry::add<T>(), with the class name's encoding chosen explicitly.
template <class T>
void add(ClassRegistry &registry)
{
    registry.add(QString::fromLatin1(T::staticMetaObject.className()), [](QObject *owner) -> QObject * {
        if constexpr (std::is_base_of_v<QWidget, T>) {
            return new T(static_cast<QWidget *>(owner));
        } else {
            return new T(owner);
        }
    });
}
} // namespace

void registerStandardClasses(ClassRegistry &registry)
{
    add<TButton>(registry);
    add<TDataSource>(registry);
    add<TDBGrid>(registry);
    add<TDBNavigator>(registry);
    add<TTable>(registry);
    add<TStringField>(registry);
    add<TIntegerField>(registry);
    add<TAutoIncField>(registry);
    add<TBooleanField>(registry);
}

} // namespace forms
