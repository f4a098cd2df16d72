/*
 * Turns a parsed description into live components on a window. loadDescription reads the bytes and
 * has them parsed, applyDescription hands the result to a Builder, and the Builder takes its
 * factories from the ClassRegistry. The Builder goes through the lines in passes: it makes the
 * components, then applies the settings, then tells the components that loading is over. The
 * passes share a table of components by name, and the line being handled, from which errors take
 * their line number. Values are converted strictly by the type of the property they are written
 * to.
 */
#include "Description.h"

#include "DescriptionParser_p.h"

#include "StandardClasses_p.h"
#include "TCollection.h"
#include "TNotifyEvent.h"
#include "TTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaEnum>
#include <QMetaProperty>

#include <limits>

namespace forms {

// The registry is filled on the first call and shared from then on. The standard classes go into a
// local object, because calling instance() inside the initialiser would re-enter the static still
// being made.
ClassRegistry &ClassRegistry::instance()
{
    static ClassRegistry registry = [] {
        ClassRegistry r;
        registerStandardClasses(r);
        return r;
    }();
    return registry;
}

// Adding a name a second time replaces its factory, as QHash::insert does.
void ClassRegistry::add(const QString &className, Factory factory)
{
    m_factories.insert(className, std::move(factory));
}

// Gives null for an unknown name; the comparison is case-sensitive. The pointer leads into the
// hash, so use it before the next add(), which may move the entries.
const ClassRegistry::Factory *ClassRegistry::find(const QString &className) const
{
    auto it = m_factories.constFind(className);
    return it == m_factories.constEnd() ? nullptr : &it.value();
}

namespace {

// Splits "Columns[2]" into its name and 1-based index (0 when there is none).
std::pair<QString, int> splitIndex(const QString &segment)
{
    const qsizetype open = segment.indexOf(u'[');
    if (open < 0) {
        return {segment, 0};
    }
    // For "Columns[2]" the bracket is at 7 and the size is 10, so mid(8, 1) yields "2". The
    // closing bracket is taken for granted: the parser writes the segment in just this form.
    return {segment.left(open), segment.mid(open + 1, segment.size() - open - 2).toInt()};
}

// Applies one description to one window; knows the components made so far by name.
class Builder {
public:
    // The description is held by reference and must outlive the builder.
    Builder(QObject *window, const Description &description, db::Session *session)
        : m_window(window), m_description(description), m_session(session)
    {
    }

    void run()
    {
        // Needs at least one line, the first being the window's own; parseDescription refuses any
        // other text.
        const DescriptionLine &first = m_description.lines.first();
        m_current = &first;
        // inherits() also accepts a window class derived from the one named.
        if (!m_window->inherits(first.className.toLatin1().constData())) {
            fail(first.component, QString(),
                 QCoreApplication::translate("Description", "the window is a %1, not a %2")
                     .arg(QString::fromLatin1(m_window->metaObject()->className()), first.className));
        }
        m_window->setObjectName(first.component);
        m_windowName = first.component;
        // The window is listed under its own name, so settings and links can refer to it like any
        // component, and no component can take that name.
        m_components.insert(first.component, m_window);

        // All components exist before the first setting is applied, so a setting may link to a
        // component declared further down.
        for (const DescriptionLine &line : m_description.lines) {
            if (line.kind == DescriptionLine::Component && &line != &first) {
                m_current = &line;
                create(line);
            }
        }
        // Settings run in file order. This matters for collections, whose items come into being as
        // they are first mentioned.
        for (const DescriptionLine &line : m_description.lines) {
            if (line.kind == DescriptionLine::Setting) {
                m_current = &line;
                apply(line);
            }
        }
        // Loading is over: tables marked active open now, in declaration order.
        for (QObject *component : std::as_const(m_order)) {
            // Both loading calls are optional for a component, so the method is looked up before
            // it is invoked. The window is not in m_order and gets no call here.
            if (component->metaObject()->indexOfMethod("loaded()") >= 0) {
                QMetaObject::invokeMethod(component, "loaded", Qt::DirectConnection);
            }
        }
    }

private:
    // Builds the place from what is known: "Form1.Table1, property 'Name'" for a component's
    // property, or just "Form1" for the window itself. It never returns, so callers go on without
    // a check after it.
    [[noreturn]] void fail(const QString &component, const QString &property, const QString &what) const
    {
        QString place = m_windowName.isEmpty() ? component : m_windowName;
        if (!component.isEmpty() && component != m_windowName) {
            place += u'.' + component;
        }
        if (!property.isEmpty()) {
            place += QCoreApplication::translate("Description", ", property '%1'").arg(property);
        }
        throw EComponentError(QCoreApplication::translate("Description", "%1: %2 (%3, line %4)")
                                  .arg(place, what, m_description.fileName)
                                  .arg(m_current ? m_current->line : 0));
    }

    void create(const DescriptionLine &line)
    {
        // Names are the keys of m_components; a second insert would silently redirect later
        // settings to the newer object.
        if (m_components.contains(line.component)) {
            fail(line.component, QString(),
                 QCoreApplication::translate("Description", "a component of this name is already declared"));
        }
        const ClassRegistry::Factory *factory = ClassRegistry::instance().find(line.className);
        if (!factory) {
            fail(line.component, QString(),
                 QCoreApplication::translate("Description", "unknown class '%1'").arg(line.className));
        }
        // The factory gives the new component to the window, so the builder deletes nothing.
        QObject *component = (*factory)(m_window);
        component->setObjectName(line.component);
        // The session is set before any setting is applied, so it is already there when the
        // table's properties are written.
        if (auto *table = qobject_cast<TTable *>(component)) {
            table->setSession(m_session);
        }
        // Opens the loading phase that loaded() ends in run(). It has to come before the settings,
        // so that a component can hold back work until all its properties are in place.
        if (component->metaObject()->indexOfMethod("beginLoading()") >= 0) {
            QMetaObject::invokeMethod(component, "beginLoading", Qt::DirectConnection);
        }
        m_components.insert(line.component, component);
        m_order.append(component);
    }

    // Handles one setting. For a path such as Columns[2].Title.Caption the loop walks through
    // Columns[2] and Title, and Caption is then the property written on the object reached. A path
    // of one segment skips the loop.
    void apply(const DescriptionLine &line)
    {
        QObject *target = m_components.value(line.component);
        const QString propertyPath = line.path.join(u'.');
        if (!target) {
            fail(line.component, propertyPath,
                 QCoreApplication::translate("Description", "unknown component '%1'").arg(line.component));
        }
        // Walk to the object that holds the last property: sub-objects and collection items.
        for (int i = 0; i + 1 < line.path.size(); ++i) {
            const auto [name, index] = splitIndex(line.path[i]);
            QObject *next = subObject(target, name, line, propertyPath);
            if (index > 0) {
                auto *collection = qobject_cast<TCollection *>(next);
                if (!collection) {
                    fail(line.component, propertyPath,
                         QCoreApplication::translate("Description", "'%1' is not a list of items").arg(name));
                }
                // An index one past the end appends an item, so items must first appear in order.
                // With two items present, [2] finds the second, [3] adds a third, and [4] fails
                // with "item 4 comes before item 3".
                if (index == collection->count() + 1) {
                    next = collection->add();
                } else if (index <= collection->count()) {
                    // The text counts from 1, the collection from 0.
                    next = collection->item(index - 1);
                } else {
                    fail(line.component, propertyPath,
                         QCoreApplication::translate("Description", "item %1 of '%2' comes before item %3")
                             .arg(index)
                             .arg(name)
                             .arg(collection->count() + 1));
                }
            }
            target = next;
        }
        const auto [name, index] = splitIndex(line.path.last());
        // An index is allowed only on the way to a property: "Columns[2] = ..." has no property to
        // write.
        if (index > 0) {
            fail(line.component, propertyPath,
                 QCoreApplication::translate("Description", "an item of '%1' is set through its properties").arg(name));
        }
        const QMetaObject *meta = target->metaObject();
        // The lookup covers inherited properties and is case-sensitive.
        const int propertyIndex = meta->indexOfProperty(name.toLatin1().constData());
        if (propertyIndex < 0) {
            fail(line.component, propertyPath, QCoreApplication::translate("Description", "unknown property"));
        }
        const QMetaProperty property = meta->property(propertyIndex);
        if (!property.isWritable()) {
            fail(line.component, propertyPath,
                 QCoreApplication::translate("Description", "the property cannot be set"));
        }
        // Conversion stays outside the try block, since its errors already carry their place.
        const QVariant converted = convert(property, line, propertyPath);
        try {
            if (!property.write(target, converted)) {
                fail(line.component, propertyPath,
                     QCoreApplication::translate("Description", "the value does not fit the property"));
            }
        } catch (const EComponentError &) {
            // Passed on unchanged: the failure thrown just above already names its place, and the
            // handler below would add it again.
            throw;
        } catch (const Exception &error) {
            // A setter that refuses the value knows nothing of the file, so its message is given
            // the component, property and line here.
            fail(line.component, propertyPath, error.message());
        }
    }

    // Reads the object behind a property, for the next step of the path. It never creates one: a
    // property that holds null is an error, because there would be nothing to set the rest of the
    // path on.
    QObject *subObject(QObject *holder, const QString &name, const DescriptionLine &line, const QString &propertyPath)
    {
        const QMetaObject *meta = holder->metaObject();
        const int propertyIndex = meta->indexOfProperty(name.toLatin1().constData());
        if (propertyIndex < 0) {
            fail(line.component, propertyPath,
                 QCoreApplication::translate("Description", "unknown property '%1'").arg(name));
        }
        const QMetaProperty property = meta->property(propertyIndex);
        if (!(property.metaType().flags() & QMetaType::PointerToQObject)) {
            fail(line.component, propertyPath,
                 QCoreApplication::translate("Description", "'%1' has no properties of its own").arg(name));
        }
        QObject *object = property.read(holder).value<QObject *>();
        if (!object) {
            fail(line.component, propertyPath, QCoreApplication::translate("Description", "'%1' is not set").arg(name));
        }
        return object;
    }

    // Matches the kind of value written in the text against the property's type and returns a
    // variant ready for write(). Kinds are not mixed: a string property refuses 5, and an int
    // property refuses 5.0. The one widening is a whole number given where a real one is wanted.
    QVariant convert(const QMetaProperty &property, const DescriptionLine &line, const QString &propertyPath)
    {
        const DescriptionValue &value = line.value;
        const QMetaType type = property.metaType();
        // Always throws through fail(), so the code after each call may rely on the kind being
        // right.
        auto wrongKind = [&](const QString &expected) {
            fail(line.component, propertyPath, QCoreApplication::translate("Description", "expected %1").arg(expected));
        };

        if (type == QMetaType::fromType<TNotifyEvent>()) {
            if (value.kind != DescriptionValue::Name) {
                wrongKind(QCoreApplication::translate("Description", "the name of a handler"));
            }
            // The handler must be known to the window's meta-object with exactly one QObject*
            // argument: Button1Click is looked up as "Button1Click(QObject*)". Checking now
            // reports a misspelt name with its line, not when the event fires. The event itself
            // keeps only the bare name.
            const QByteArray signature = value.text.toLatin1() + "(QObject*)";
            if (m_window->metaObject()->indexOfMethod(signature.constData()) < 0) {
                fail(line.component, propertyPath,
                     QCoreApplication::translate("Description", "unknown handler '%1'").arg(value.text));
            }
            return QVariant::fromValue(TNotifyEvent{m_window, value.text.toLatin1()});
        }
        if (property.isEnumType()) {
            const QMetaEnum enumerator = property.enumerator();
            bool ok = false;
            int number = 0;
            if (property.isFlagType()) {
                if (value.kind != DescriptionValue::Set) {
                    wrongKind(QCoreApplication::translate("Description", "a set such as [%1]")
                                  .arg(QString::fromLatin1(enumerator.key(0))));
                }
                // Each key is checked in the loop, so the shared check below has nothing left to
                // find. An empty set [] gives 0.
                ok = true;
                for (const QString &key : value.names) {
                    bool keyOk = false;
                    // The values are combined by bits: keys worth 1 and 4 give 5. An unknown key
                    // ends in fail() before the number is used.
                    number |= enumerator.keyToValue(key.toLatin1().constData(), &keyOk);
                    if (!keyOk) {
                        fail(line.component, propertyPath,
                             QCoreApplication::translate("Description", "unknown value '%1'").arg(key));
                    }
                }
            } else {
                if (value.kind != DescriptionValue::Name) {
                    wrongKind(QCoreApplication::translate("Description", "a name such as %1")
                                  .arg(QString::fromLatin1(enumerator.key(0))));
                }
                number = enumerator.keyToValue(value.text.toLatin1().constData(), &ok);
            }
            if (!ok) {
                fail(line.component, propertyPath,
                     QCoreApplication::translate("Description", "unknown value '%1'").arg(value.text));
            }
            // With no value to copy, the variant holds a default value of the enum's own type,
            // which gives data() storage to write into.
            QVariant result(type, nullptr);
            // Enums are stored as int-sized values; write through the int representation.
            if (type.sizeOf() == sizeof(int)) {
                *static_cast<int *>(result.data()) = number;
                return result;
            }
            return QVariant(number);
        }
        if (type.flags() & QMetaType::PointerToQObject) {
            if (value.kind != DescriptionValue::Name) {
                wrongKind(QCoreApplication::translate("Description", "the name of a component"));
            }
            // The window's own name works here too.
            QObject *linked = m_components.value(value.text);
            if (!linked) {
                fail(line.component, propertyPath,
                     QCoreApplication::translate("Description", "unknown component '%1'").arg(value.text));
            }
            // The meta-object can be null when the pointed-to class was not fully known where the
            // property was declared; the class check is then skipped. Derived classes pass.
            const QMetaObject *wanted = type.metaObject();
            if (wanted && !linked->metaObject()->inherits(wanted)) {
                fail(line.component, propertyPath,
                     QCoreApplication::translate("Description", "'%1' is a %2, not a %3")
                         .arg(value.text, QString::fromLatin1(linked->metaObject()->className()),
                              QString::fromLatin1(wanted->className())));
            }
            // The variant is made with the property's exact pointer type. It copies the pointer
            // found at the given address, so the local variable may go.
            return QVariant(type, &linked);
        }
        switch (type.id()) {
        case QMetaType::Bool:
            // Only these two spellings count; "true" is refused.
            if (value.kind == DescriptionValue::Name && (value.text == QLatin1String("True") || value.text == QLatin1String("False"))) {
                return QVariant(value.text == QLatin1String("True"));
            }
            wrongKind(QCoreApplication::translate("Description", "True or False"));
            // Not reached, as wrongKind throws; it keeps the case from seeming to fall through.
            break;
        case QMetaType::Int:
            if (value.kind != DescriptionValue::Integer) {
                wrongKind(QCoreApplication::translate("Description", "a whole number"));
            }
            // The parser holds 64-bit numbers, so 3000000000 gets this far and is refused here
            // instead of being cut to an int.
            if (value.integer < std::numeric_limits<int>::min() || value.integer > std::numeric_limits<int>::max()) {
                fail(line.component, propertyPath,
                     QCoreApplication::translate("Description", "%1 is out of range").arg(value.text));
            }
            return QVariant(int(value.integer));
        case QMetaType::Double:
            if (value.kind != DescriptionValue::Integer && value.kind != DescriptionValue::Real) {
                wrongKind(QCoreApplication::translate("Description", "a number"));
            }
            // The parser fills real for whole numbers as well, so 5 arrives as 5.0.
            return QVariant(value.real);
        case QMetaType::QString:
            if (value.kind != DescriptionValue::String) {
                wrongKind(QCoreApplication::translate("Description", "a string in double quotes"));
            }
            return QVariant(value.text);
        case QMetaType::QStringList: {
            if (value.kind != DescriptionValue::List) {
                wrongKind(QCoreApplication::translate("Description", "a list of strings"));
            }
            QStringList strings;
            // One item of another kind fails the whole list; an empty list gives an empty
            // QStringList.
            for (const DescriptionValue &item : value.items) {
                if (item.kind != DescriptionValue::String) {
                    wrongKind(QCoreApplication::translate("Description", "a list of strings"));
                }
                strings.append(item.text);
            }
            return QVariant(strings);
        }
        default:
            break;
        }
        if (type == QMetaType::fromType<QList<double>>() || type.id() == QMetaType::QVariantList) {
            if (value.kind != DescriptionValue::List) {
                wrongKind(QCoreApplication::translate("Description", "a list of numbers"));
            }
            // Both forms are filled in one pass and the property's type picks the one returned.
            // Whole numbers become doubles in either.
            QList<double> numbers;
            QVariantList variants;
            for (const DescriptionValue &item : value.items) {
                if (item.kind != DescriptionValue::Integer && item.kind != DescriptionValue::Real) {
                    wrongKind(QCoreApplication::translate("Description", "a list of numbers"));
                }
                numbers.append(item.real);
                variants.append(item.real);
            }
            return type.id() == QMetaType::QVariantList ? QVariant(variants) : QVariant::fromValue(numbers);
        }
        fail(line.component, propertyPath,
             QCoreApplication::translate("Description", "a property of type %1 cannot be set from a description")
                 .arg(QString::fromLatin1(type.name())));
    }

    QObject *m_window;
    const Description &m_description;
    // Borrowed; handed to every TTable made.
    db::Session *m_session;
    // Empty until the window's class has been checked; fail() then uses the component's name
    // alone.
    QString m_windowName;
    // The line being handled, for the line number in errors.
    const DescriptionLine *m_current = nullptr;
    QHash<QString, QObject *> m_components;
    // Declaration order, which the hash does not keep; loaded() is called in this order.
    QList<QObject *> m_order;
};

} // namespace

void applyDescription(QObject *window, const Description &description, db::Session *session)
{
    // The builder lives for this call only and leaves its result in the window.
    Builder(window, description, session).run();
}

void loadDescription(QObject *window, const QString &fileName, db::Session *session)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // The window has no name from the description yet, so the message gives its class.
        throw EComponentError(
            QCoreApplication::translate("Description", "The description of %1 cannot be read from %2: %3")
                .arg(QString::fromLatin1(window->metaObject()->className()), fileName, file.errorString()));
    }
    // The whole text is parsed before the first component is made, so a syntax error anywhere
    // leaves the window untouched. The temporary description lives until the call returns, as the
    // builder's reference requires.
    applyDescription(window, parseDescription(file.readAll(), fileName), session);
}

} // namespace forms
