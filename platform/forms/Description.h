#pragma once

#include "Exception.h"

namespace db {
class Session;
}

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QVariant>

#include <QWidget>

#include <functional>
#include <type_traits>

// How a window is built from its stored description (see DescriptionParser_p.h for the text
// itself): which classes it may name, and applying it to the window.
namespace forms {

struct Description;

// Which classes a description may name. A factory makes a component owned by the window.
class ClassRegistry {
public:
    using Factory = std::function<QObject *(QObject *owner)>;
    static ClassRegistry &instance();

    template <class T>
    void add()
    {
        add(QString::fromLatin1(T::staticMetaObject.className()), [](QObject *owner) -> QObject * {
            if constexpr (std::is_base_of_v<QWidget, T>) {
                return new T(static_cast<QWidget *>(owner));
            } else {
                return new T(owner);
            }
        });
    }
    void add(const QString &className, Factory factory);
    const Factory *find(const QString &className) const;

private:
    QHash<QString, Factory> m_factories;
};

// Builds the components of `window` from the description: makes each (the window's own line
// only checks the class), applies every setting, binds events to the window's handlers, then
// calls loaded() on each component that has it (tables open there). Every error is an
// EComponentError naming the window, the component and the property, with file and line.
// Tables made from the description resolve their aliases through `session` (borrowed).
void applyDescription(QObject *window, const Description &description, db::Session *session);

// Reads the description from a file or a Qt resource (":/ui/Unit1.form") and applies it.
void loadDescription(QObject *window, const QString &fileName, db::Session *session);

} // namespace forms
