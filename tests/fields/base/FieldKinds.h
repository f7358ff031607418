/*
 * Builds the table of field kinds that data-driven tests run over. Each FieldKind carries a
 * decoration tag, the decoration's attributes, optional child items, attributes for the FormField
 * itself and a value that fills the field. everyFieldKind builds the list anew on each call,
 * fieldKindNamed looks a kind up by its label, and fieldOfKind renders a kind as a FormField
 * fragment whose decoration has the id field id + 100.
 */
#pragma once
// Every kind of field a FormField can hold, with a value that fills it: the rows of tests that must hold
// for all of them.

#include <QList>
#include <QString>

struct FieldKind
{
    // Data-row label, used in test tags and matched by fieldKindNamed; it points to a string
    // literal.
    const char* name;
    QString tag;
    QString decorationAttributes;
    // Children placed inside the decoration's child braces; empty for kinds without items.
    QString items;
    // Attributes on the FormField rather than on its decoration, such as the dialogType that makes
    // a query.
    QString fieldAttributes;
    // A value the field shows.
    QString filled;
};

inline QString cityItems()
{
    // Items 200 and 201; each kind that uses them fills with "bas", the name of the second item.
    return QStringLiteral("{Item 200 {{name \"ber\"} {text \"Berlin\"}} {}} "
                          "{Item 201 {{name \"bas\"} {text \"Basel\"}} {}}");
}

inline QList<FieldKind> everyFieldKind()
{
    // Shorthand for kinds without items or field attributes, which leaves those two members empty.
    const auto kind = [](const char* name, const char* tag, const char* decoration, const char* filled) {
        return FieldKind{name,      QString::fromLatin1(tag),   QString::fromLatin1(decoration), QString(),
                         QString(), QString::fromLatin1(filled)};
    };
    QList<FieldKind> kinds{
        kind("Edit", "Edit", "", "text"),
        kind("Edit, password", "Edit", "{isPassword \"1\"}", "secret"),
        kind("Edit, picture", "Edit", "{picture \"##-AA\"}", "12-AB"),
        kind("ButtonEdit", "ButtonEdit", "{action \"save\"}", "text"),
        kind("DateEdit", "DateEdit", "", "24.12.2006"),
        kind("TextEdit", "TextEdit", "{height \"3\"}", "one\\ntwo"),
        kind("ComboBox without items", "ComboBox", "", "free"),
        kind("CheckBox", "CheckBox", "{text \"Paid\"}", "1"),
        kind("Label field", "Label", "", "text"),
        kind("Image field", "Image", "", "nothing.png"),
        kind("ProgressBar", "ProgressBar", "", "40"),
        kind("RipFIELD_BMP", "RipFIELD_BMP", "{config \"F5\"}", "text"),
        kind("RipRADIO", "RipRADIO", "{config \"Y Yes N No\"}", "N"),
        kind("RipCHECK", "RipCHECK", "{config \"Y N Sure\"}", "Y"),
        kind("RipBUTTON", "RipBUTTON", "{config \"save\"}", "text"),
        kind("RipBMP", "RipBMP", "{config \"nothing.png save\"}", "text"),
        kind("RipLABEL", "RipLABEL", "", "text"),
    };
    // Kinds that carry items or field attributes are spelled out in full, because the lambda
    // leaves those members empty.
    kinds.append(
        {"ComboBox with items", QStringLiteral("ComboBox"), QString(), cityItems(), QString(), QStringLiteral("bas")});
    kinds.append({"ComboBox in a query", QStringLiteral("ComboBox"), QString(), cityItems(),
                  QStringLiteral("{dialogType \"Construct\"}"), QStringLiteral("bas")});
    kinds.append(
        {"RadioGroup", QStringLiteral("RadioGroup"), QString(), cityItems(), QString(), QStringLiteral("bas")});
    kinds.append({"RipCOMBO", QStringLiteral("RipCOMBO"), QString(), QString(), QStringLiteral("{include \"a|b\"}"),
                  QStringLiteral("b")});
    return kinds;
}

inline FieldKind fieldKindNamed(const char* name)
{
    // Compares C string contents with qstrcmp over a freshly built list.
    for (const FieldKind& kind : everyFieldKind())
        if (qstrcmp(kind.name, name) == 0)
            return kind;
    // An unknown name yields an empty kind, with a null name and an empty tag.
    return FieldKind{};
}

// An active FormField of the kind, with its decoration id + 100 on the grid line given.
inline QString fieldOfKind(const FieldKind& kind, int id, int posY, const QString& value = QString())
{
    return QStringLiteral("{FormField %1 {{colName \"f%1\"} {active \"1\"} {value \"%2\"} %3} {{%4 %5 "
                          "{{posY \"%6\"} {posX \"0\"} {width \"12\"} %7} {%8}}}}")
        .arg(id)
        .arg(value, kind.fieldAttributes, kind.tag)
        .arg(id + 100)
        .arg(posY)
        .arg(kind.decorationAttributes, kind.items);
}
