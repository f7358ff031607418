/*
 * Builds one edit field two ways for the same grid cell: as om text whose node ids and position
 * come from its index, and as a bare QLineEdit placed by the same row and column arithmetic.
 * windowOfFields joins the om fields into one window command.
 */
#include "bench/EditFields.h"

#include <QGridLayout>
#include <QLineEdit>

namespace editFields {

int fieldId(int index)
{
    // Fields take even ids from 10 and their Edit the next odd one, so index 3 gives field 16 and
    // edit 17, and no two indexes share an id.
    return 10 + 2 * index;
}

int editId(int index)
{
    return 11 + 2 * index;
}

QByteArray omField(int index, const QString& value)
{
    // posX is index % perRow times columnStep and posY is index / perRow, so index 23 lands at
    // posX 36, posY 2.
    return QStringLiteral("{FormField %1 {{colName \"c%2\"} {active \"1\"} {dialogType \"Input\"} {value \"%3\"}} "
                          "{{Edit %4 {{posX \"%5\"} {posY \"%6\"} {width \"10\"}} {}}}}")
        .arg(fieldId(index))
        .arg(index)
        .arg(value)
        .arg(editId(index))
        .arg(index % perRow * columnStep)
        .arg(index / perRow)
        .toLatin1();
}

QByteArray windowOfFields(int count)
{
    QByteArray fields;
    for (int i = 0; i < count; ++i)
        fields += omField(i, QStringLiteral("Value %1").arg(i));
    return benchTiming::windowFormGridCommand(fields);
}

QLineEdit* bareField(const QString& text, QWidget* parent, const benchTiming::ClientLook& look)
{
    auto* edit = new QLineEdit(text, parent);
    if (look.cellWidth > 0)
        edit->setFixedWidth(look.cellWidth);
    return edit;
}

void place(QGridLayout* grid, QWidget* field, int index)
{
    // These are the same row and column that omField writes, so both sides lay out alike.
    grid->addWidget(field, index / perRow, index % perRow * columnStep);
}

} // namespace editFields
