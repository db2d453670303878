/*
 * Holds one fixed table of the accessibility interfaces and answers lookups in it by linear
 * search. A caller turns a name from the bus into an Interface with interfaceNamed, then uses that
 * value to ask for a method's argument signature or for a property. An unknown name gives nothing,
 * which the gate turns into an error. The table does not change once built, so a method or
 * property missing from it is refused before the bridge sees the call.
 */
#include "ui/kit/access/ReaderCalls.h"


namespace ReaderCalls {

namespace {

// The gate compares the signature with the message's as a whole string, so iiu means exactly two
// int32 and one uint32, in that order. An empty one means no arguments.
struct Method {
    const char16_t *name;
    const char16_t *signature;
};

// Methods are kept per interface because one name can take different arguments: GetAttributes
// takes none on Accessible and an int on Text.
struct Description {
    Interface interface;
    const char16_t *name;
    QList<Method> methods;
    QList<Property> properties;
};

// A static inside the function is built on the first call, so lookups do not depend on the order
// in which other globals are initialised.
const QList<Description> &descriptions()
{
    // Each Interface value needs a row, since describe has no answer for one without. A third
    // member of true marks a property that readers may set: Id of Application and CurrentValue of
    // Value. The gate's check of a new value knows numbers alone, so a writable property of
    // another type needs that check extended too.
    static const QList<Description> all = {
        {Interface::accessible,
         u"org.a11y.atspi.Accessible",
         {{u"GetChildAtIndex", u"i"}, {u"GetChildren", u""}, {u"GetIndexInParent", u""}, {u"GetRelationSet", u""},
          {u"GetRole", u""}, {u"GetRoleName", u""}, {u"GetLocalizedRoleName", u""}, {u"GetState", u""},
          {u"GetAttributes", u""}, {u"GetApplication", u""}, {u"GetInterfaces", u""}},
         {{QStringLiteral("Name"), QStringLiteral("s")},
          {QStringLiteral("Description"), QStringLiteral("s")},
          {QStringLiteral("Parent"), QStringLiteral("(so)")},
          {QStringLiteral("ChildCount"), QStringLiteral("i")}}},
        {Interface::action,
         u"org.a11y.atspi.Action",
         {{u"GetDescription", u"i"}, {u"GetName", u"i"}, {u"GetKeyBinding", u"i"}, {u"GetActions", u""},
          {u"DoAction", u"i"}},
         {{QStringLiteral("NActions"), QStringLiteral("i")}}},
        {Interface::application,
         u"org.a11y.atspi.Application",
         {{u"GetLocale", u"u"}},
         {{QStringLiteral("ToolkitName"), QStringLiteral("s")},
          {QStringLiteral("Version"), QStringLiteral("s")},
          {QStringLiteral("Id"), QStringLiteral("i"), true}}},
        {Interface::component,
         u"org.a11y.atspi.Component",
         {{u"Contains", u"iiu"}, {u"GetAccessibleAtPoint", u"iiu"}, {u"GetExtents", u"u"}, {u"GetPosition", u"u"},
          {u"GetSize", u""}, {u"GetLayer", u""}, {u"GetMDIZOrder", u""}, {u"GrabFocus", u""}, {u"GetAlpha", u""},
          {u"SetExtents", u"iiiiu"}, {u"SetPosition", u"iiu"}, {u"SetSize", u"ii"}},
         {}},
        {Interface::editableText,
         u"org.a11y.atspi.EditableText",
         {{u"SetTextContents", u"s"}, {u"InsertText", u"isi"}, {u"CopyText", u"ii"}, {u"CutText", u"ii"},
          {u"DeleteText", u"ii"}, {u"PasteText", u"i"}},
         {}},
        {Interface::table,
         u"org.a11y.atspi.Table",
         {{u"GetAccessibleAt", u"ii"}, {u"GetIndexAt", u"ii"}, {u"GetRowAtIndex", u"i"}, {u"GetColumnAtIndex", u"i"},
          {u"GetRowDescription", u"i"}, {u"GetColumnDescription", u"i"}, {u"GetRowExtentAt", u"ii"},
          {u"GetColumnExtentAt", u"ii"}, {u"GetRowHeader", u"i"}, {u"GetColumnHeader", u"i"},
          {u"GetSelectedRows", u""}, {u"GetSelectedColumns", u""}, {u"IsRowSelected", u"i"},
          {u"IsColumnSelected", u"i"}, {u"IsSelected", u"ii"}, {u"AddRowSelection", u"i"},
          {u"AddColumnSelection", u"i"}, {u"RemoveRowSelection", u"i"}, {u"RemoveColumnSelection", u"i"},
          {u"GetRowColumnExtentsAtIndex", u"i"}},
         {{QStringLiteral("NRows"), QStringLiteral("i")},
          {QStringLiteral("NColumns"), QStringLiteral("i")},
          {QStringLiteral("Caption"), QStringLiteral("(so)")},
          {QStringLiteral("Summary"), QStringLiteral("(so)")},
          {QStringLiteral("NSelectedRows"), QStringLiteral("i")},
          {QStringLiteral("NSelectedColumns"), QStringLiteral("i")}}},
        {Interface::text,
         u"org.a11y.atspi.Text",
         {{u"GetText", u"ii"}, {u"SetCaretOffset", u"i"}, {u"GetTextBeforeOffset", u"iu"},
          {u"GetTextAtOffset", u"iu"}, {u"GetTextAfterOffset", u"iu"}, {u"GetCharacterAtOffset", u"i"},
          {u"GetAttributeValue", u"is"}, {u"GetAttributes", u"i"}, {u"GetDefaultAttributes", u""},
          {u"GetCharacterExtents", u"iu"}, {u"GetOffsetAtPoint", u"iiu"}, {u"GetNSelections", u""},
          {u"GetSelection", u"i"}, {u"AddSelection", u"ii"}, {u"RemoveSelection", u"i"}, {u"SetSelection", u"iii"},
          {u"GetRangeExtents", u"iiu"}, {u"GetBoundedRanges", u"iiiiuuu"}, {u"GetAttributeRun", u"ib"},
          {u"GetDefaultAttributeSet", u""}},
         {{QStringLiteral("CharacterCount"), QStringLiteral("i")}, {QStringLiteral("CaretOffset"), QStringLiteral("i")}}},
        {Interface::value,
         u"org.a11y.atspi.Value",
         {{u"SetCurrentValue", u"d"}},
         {{QStringLiteral("MinimumValue"), QStringLiteral("d")},
          {QStringLiteral("MaximumValue"), QStringLiteral("d")},
          {QStringLiteral("MinimumIncrement"), QStringLiteral("d")},
          {QStringLiteral("CurrentValue"), QStringLiteral("d"), true}}},
    };
    return all;
}

// The reference points into the static table, which lives until the program ends, so the lookups
// below can loop over its lists without copying them.
const Description &describe(Interface interface)
{
    for (const Description &description : descriptions()) {
        if (description.interface == interface)
            return description;
    }
    // Getting here is undefined behaviour rather than an error reply, so a new enum value and its
    // row must be added together.
    Q_UNREACHABLE();
}

} // namespace

// The whole name is compared, with case: org.a11y.atspi.Text is found, Text alone is not.
std::optional<Interface> interfaceNamed(QStringView name)
{
    for (const Description &description : descriptions()) {
        if (name == QStringView(description.name))
            return description.interface;
    }
    return std::nullopt;
}

QString nameOf(Interface interface)
{
    // Copies the literal up to its terminating zero into a string of its own.
    return QString::fromUtf16(describe(interface).name);
}

// An empty string and nothing mean different things: GetChildren gives an empty signature because
// it takes no arguments, while an unknown method gives nothing. Callers must test the optional and
// not the string.
std::optional<QString> signatureOf(Interface interface, QStringView method)
{
    for (const Method &known : describe(interface).methods) {
        if (method == QStringView(known.name))
            return QString::fromUtf16(known.signature);
    }
    return std::nullopt;
}

QList<Property> propertiesOf(Interface interface)
{
    // Component and EditableText have an empty list, so GetAll on them yields an empty map and not
    // an error.
    return describe(interface).properties;
}

// The copy returned carries the type and the writable flag by which the gate judges a Set.
std::optional<Property> property(Interface interface, QStringView name)
{
    for (const Property &known : describe(interface).properties) {
        if (name == known.name)
            return known;
    }
    return std::nullopt;
}

} // namespace ReaderCalls
