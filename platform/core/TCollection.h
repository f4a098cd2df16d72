#pragma once

#include <QList>
#include <QObject>

// An owned, ordered list of property objects (grid columns, field definitions) that a window
// description fills item by item: "DBGrid1.Columns[2].Width = 150" addresses the second item.
class TCollection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int count() const { return int(m_items.size()); }
    QObject *item(int index) const { return m_items.value(index); }
    QObject *add()
    {
        QObject *created = createItem();
        created->setParent(this);
        m_items.append(created);
        emit changed();
        return created;
    }

signals:
    void changed();

protected:
    virtual QObject *createItem() = 0;

private:
    QList<QObject *> m_items;
};

// A collection of one item class.
template <class Item>
class TOwnedCollection : public TCollection {
public:
    using TCollection::TCollection;
    Item *at(int index) const { return static_cast<Item *>(item(index)); }

protected:
    QObject *createItem() override { return new Item; }
};
