/*
 * Applies short description texts to a probe window and checks the resulting objects, or the
 * message when a text is wrong. The text is parsed first, then the window gets its name, the
 * declared components are created under it and their settings are made. The probe classes offer
 * each kind of setting as a Qt property and note when loading begins and ends, so the order can be
 * checked as well as the values. "probe.form" is just the name that messages quote; the text comes
 * from memory.
 */
#include "Description.h"
#include "DescriptionParser_p.h"
#include "TCollection.h"
#include "TNotifyEvent.h"

#include <QPointer>

#include <gtest/gtest.h>

// Small component classes that exercise every kind of setting a description can make.
class TProbeItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER name)
    Q_PROPERTY(int Width MEMBER width)
public:
    // Items have no object name to be found by: a description reaches them by their place, as in
    // Items[1].Name.
    QString name;
    int width = 0;
};

// Has no line of its own in a description; its properties are set through the owner, as in
// Probe1.Sub.Height.
class TProbeSub : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<double> Values MEMBER values)
    Q_PROPERTY(double Height MEMBER height)
public:
    using QObject::QObject;
    QList<double> values;
    double height = 0;
};

// Sub and Items have no setter, as a description changes the object they return and never replaces
// it. ReadOnly has none either, but is a plain number, so setting it must be refused.
class TProbe : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER caption)
    Q_PROPERTY(int Left MEMBER left)
    Q_PROPERTY(bool Enabled MEMBER enabled)
    Q_PROPERTY(TProbe::Kind Kind MEMBER kind)
    Q_PROPERTY(TProbe::Options Options MEMBER options)
    Q_PROPERTY(TProbe *Link MEMBER link)
    Q_PROPERTY(TNotifyEvent OnClick MEMBER onClick)
    Q_PROPERTY(TProbeSub *Sub READ sub)
    Q_PROPERTY(TCollection *Items READ items)
    Q_PROPERTY(int ReadOnly READ readOnly)
public:
    enum Kind { kPlain, kFancy };
    // Puts the value names into the meta-object, which is what lets the text kFancy be turned into
    // its number.
    Q_ENUM(Kind)
    enum Option { oFirst = 1, oSecond = 2, oThird = 4 };
    // The options are single bits, so a set is their sum: [oFirst, oThird] is 1 + 4 = 5.
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)

    Q_INVOKABLE explicit TProbe(QObject *owner = nullptr) : QObject(owner) {}

    // Points to a member, so it is never null, lives as long as the probe and must not be deleted
    // by the caller.
    TProbeSub *sub() { return &m_sub; }
    TCollection *items() { return &m_items; }
    int readOnly() const { return 0; }

    // Invokable, as is loaded below, so that it can be called by name on a class the caller does
    // not know.
    Q_INVOKABLE void beginLoading() { loadingSeen = true; }
    // Records what was set when loading ended, as a table's open would see it.
    Q_INVOKABLE void loaded() { captionWhenLoaded = caption.isEmpty() ? QStringLiteral("<none>") : caption; }

    QString caption;
    int left = 0;
    bool enabled = false;
    Kind kind = kPlain;
    Options options;
    TProbe *link = nullptr;
    TNotifyEvent onClick;
    bool loadingSeen = false;
    QString captionWhenLoaded;

private:
    TProbeSub m_sub;
    // Starts empty: the settings of Items[n] in the description make the items.
    TOwnedCollection<TProbeItem> m_items;
};

class TProbeWindow : public QObject {
    Q_OBJECT
public:
    // Must be invokable, since the description gives the handler as text. Without that the name
    // could not be found at run time.
    Q_INVOKABLE void Probe1Click(QObject *Sender) { clickedBy = Sender; }
    // Turns null by itself if the sender is destroyed before the window.
    QPointer<QObject> clickedBy;
};

namespace {

// Puts the registration in a constructor so that a static object can run it.
struct Registered {
    Registered() { forms::ClassRegistry::instance().add<TProbe>(); }
};

void apply(TProbeWindow &window, const char *text)
{
    // A local static is built on the first call only, so TProbe is registered once however many
    // tests call this.
    static Registered once;
    // Parsing is finished before applyDescription is entered, so a text that cannot be parsed
    // leaves the window untouched. Errors of both steps reach the caller as exceptions.
    forms::applyDescription(&window, forms::parseDescription(QByteArray(text), QStringLiteral("probe.form")), nullptr);
}

TProbe *probe(TProbeWindow &window, const char *name)
{
    // Searches the window's children by object name and gives null when none matches, which is why
    // callers check the result first.
    return window.findChild<TProbe *>(QString::fromLatin1(name));
}

TEST(Description, AppliesEveryKindOfSettingInOrder)
{
    TProbeWindow window;
    // Items[1] is set again after Items[2], so a later line must find the existing item and not
    // add one. In the caption, the C++ escapes leave \" in the text, which the parser has to read
    // as a plain quote. The \r\n line checks that an empty line with a Windows ending is skipped.
    apply(window, "# comment\n"
                  "Window1 : TProbeWindow\n"
                  "Probe1 : TProbe\n"
                  "Probe1.Caption = \"打印 \\\"预览\\\"\"\n"
                  "Probe1.Left = -11\n"
                  "Probe1.Enabled = True\n"
                  "Probe1.Kind = kFancy\n"
                  "Probe1.Options = [oFirst, oThird]\n"
                  "Probe1.Link = Probe2\n" // declared below: links resolve once all exist
                  "Probe1.OnClick = Probe1Click\n"
                  "Probe1.Sub.Values = (100, 2970, 0.5)\n"
                  "Probe1.Sub.Height = 791.104166666667\n"
                  "Probe1.Items[1].Name = \"ID\"\n"
                  "Probe1.Items[2].Width = 150\n"
                  "Probe1.Items[1].Width = 64\n"
                  "\r\n"
                  "Probe2 : TProbe\n");
    // The first line does not create anything: it names the window that was passed in.
    EXPECT_EQ(window.objectName(), QStringLiteral("Window1"));
    TProbe *p1 = probe(window, "Probe1");
    TProbe *p2 = probe(window, "Probe2");
    ASSERT_TRUE(p1 && p2);
    EXPECT_EQ(p1->caption, QStringLiteral("打印 \"预览\""));
    EXPECT_EQ(p1->left, -11);
    EXPECT_TRUE(p1->enabled);
    EXPECT_EQ(p1->kind, TProbe::kFancy);
    EXPECT_EQ(int(p1->options), TProbe::oFirst | TProbe::oThird);
    EXPECT_EQ(p1->link, p2);
    EXPECT_EQ(p1->sub()->values, (QList<double>{100, 2970, 0.5}));
    EXPECT_DOUBLE_EQ(p1->sub()->height, 791.104166666667);
    // Two items, though three lines set them. ASSERT is used because item(1) is read next.
    ASSERT_EQ(p1->items()->count(), 2);
    // Descriptions count items from 1 and the collection from 0, so Items[1] is item(0).
    auto *item1 = static_cast<TProbeItem *>(p1->items()->item(0));
    auto *item2 = static_cast<TProbeItem *>(p1->items()->item(1));
    EXPECT_EQ(item1->name, QStringLiteral("ID"));
    EXPECT_EQ(item1->width, 64);
    EXPECT_EQ(item2->width, 150);

    ASSERT_TRUE(bool(p1->onClick));
    // Calls the event as a click would; the window's handler must then receive p1 as its sender.
    p1->onClick(p1);
    EXPECT_EQ(window.clickedBy.data(), p1);

    EXPECT_TRUE(p1->loadingSeen);
    // Equal only if loaded ran after the caption was set. The second probe has no settings, yet
    // must be told of the end of loading too.
    EXPECT_EQ(p1->captionWhenLoaded, p1->caption);
    EXPECT_EQ(p2->captionWhenLoaded, QStringLiteral("<none>"));
}

struct BadDescription {
    const char *name;
    // Kept as raw bytes, so that a case can hold text that is not valid UTF-8.
    const char *text;
    const char *expected; // a part of the message that names the place
};

class DescriptionErrors : public testing::TestWithParam<BadDescription> {};

TEST_P(DescriptionErrors, NameTheWindowComponentPropertyAndLine)
{
    TProbeWindow window;
    try {
        apply(window, GetParam().text);
        // Reached only when nothing was thrown. An exception of another type is not caught here
        // and fails the test as well.
        FAIL() << "accepted: " << GetParam().text;
    } catch (const EComponentError &error) {
        // Looks for a part of the message, so a case can leave out the wording it is not about.
        EXPECT_TRUE(error.message().contains(QString::fromUtf8(GetParam().expected)))
            << error.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptionErrors,
    testing::Values(
        BadDescription{"Empty", "# nothing\n", "probe.form: the description must start"},
        BadDescription{"NoWindowLine", "Probe1.Left = 1\n", "must start with the window's own line"},
        BadDescription{"WrongWindowClass", "Window1 : TOther\n", "Window1: the window is a TProbeWindow, not a TOther (probe.form, line 1)"},
        BadDescription{"UnknownClass", "Window1 : TProbeWindow\nProbe1 : TNoSuch\n", "Window1.Probe1: unknown class 'TNoSuch' (probe.form, line 2)"},
        BadDescription{"DuplicateName", "Window1 : TProbeWindow\nProbe1 : TProbe\nProbe1 : TProbe\n", "Window1.Probe1: a component of this name is already declared (probe.form, line 3)"},
        BadDescription{"UnknownProperty", "Window1 : TProbeWindow\nProbe1 : TProbe\nProbe1.Widht = 3\n", "Window1.Probe1, property 'Widht': unknown property (probe.form, line 3)"},
        BadDescription{"UnknownComponent", "Window1 : TProbeWindow\nProbe9.Left = 3\n", "Window1.Probe9, property 'Left': unknown component 'Probe9' (probe.form, line 2)"},
        BadDescription{"UnknownLink", "Window1 : TProbeWindow\nProbe1 : TProbe\nProbe1.Link = Nobody\n", "property 'Link': unknown component 'Nobody'"},
        BadDescription{"LinkOfWrongClass", "Window1 : TProbeWindow\nProbe1 : TProbe\nProbe1.Link = Window1\n", "'Window1' is a TProbeWindow, not a TProbe"},
        BadDescription{"UnknownHandler", "Window1 : TProbeWindow\nProbe1 : TProbe\nProbe1.OnClick = Probe1Klick\n", "property 'OnClick': unknown handler 'Probe1Klick' (probe.form, line 3)"},
        BadDescription{"UnknownEnumValue", "Window1 : TProbeWindow\nProbe1 : TProbe\nProbe1.Kind = kOdd\n", "property 'Kind': unknown value 'kOdd'"},
        BadDescription{"UnknownSetValue", "Window1 : TProbeWindow\nProbe1 : TProbe\nProbe1.Options = [oFirst, oNone]\n", "unknown value 'oNone'"},
        BadDescription{"StringForInteger", "Window1 : TProbeWindow\nProbe1 : TProbe\nProbe1.Left = \"3\"\n", "property 'Left': expected a whole number"},
        BadDescription{"IntegerOutOfRange", "Window1 : TProbeWindow\nProbe1 : TProbe\nProbe1.Left = 2147483648\n", "2147483648 is out of range"},
        BadDescription{"NameForBoolean", "Window1 : TProbeWindow\nProbe1 : TProbe\nProbe1.Enabled = yes\n", "expected True or False"},
        BadDescription{"ReadOnlyProperty", "Window1 : TProbeWindow\nProbe1 : TProbe\nProbe1.ReadOnly = 1\n", "the property cannot be set"},
        BadDescription{"ItemSkipped", "Window1 : TProbeWindow\nProbe1 : TProbe\nProbe1.Items[2].Width = 1\n", "item 2 of 'Items' comes before item 1"},
        BadDescription{"PlainPropertyAsObject", "Window1 : TProbeWindow\nProbe1 : TProbe\nProbe1.Left.Width = 1\n", "'Left' has no properties of its own"},
        BadDescription{"UnclosedString", "Window1 : TProbeWindow\nProbe1 : TProbe\nProbe1.Caption = \"abc\n", "probe.form, line 3: the string is not closed"},
        BadDescription{"TrailingText", "Window1 : TProbeWindow\nProbe1 : TProbe\nProbe1.Left = 1 2\n", "probe.form, line 3: unexpected text at the end of the line"},
        BadDescription{"MissingEquals", "Window1 : TProbeWindow\nProbe1 : TProbe\nProbe1.Left 1\n", "line 3: expected '=' after 'Probe1.Left'"},
        BadDescription{"ItemIndexZero", "Window1 : TProbeWindow\nProbe1 : TProbe\nProbe1.Items[0].Width = 1\n", "line 3: an item index counts from 1"},
        BadDescription{"NotUtf8", "Window1 : TProbeWindow\nProbe1.Caption = \"\xff\"\n", "probe.form: the file is not valid UTF-8 text"}),
    [](const testing::TestParamInfo<BadDescription> &info) { return std::string(info.param.name); });

} // namespace

#include "DescriptionTest.moc"
