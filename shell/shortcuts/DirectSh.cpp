#include "shell/shortcuts/DirectSh.h"

#include <QXmlStreamWriter>

void DirectSh::start(MonitorView* view, const QString&, const QString&, const QString&, const QString&, const QString&)
{
    setView(view);
    // Pending: resolve and probe the host, ask for a missing user and password, and run the terminal (Term)
}

void DirectSh::save(QXmlStreamWriter& writer) const
{
    writeApplication(writer);
    writer.writeStartElement(QStringLiteral("ConnectionStrings"));
    const ConnectionStrings& rules = connectionStrings();
    for (int position = 0; position < rules.size(); ++position) {
        const ConnectionString& rule = rules.at(position);
        writer.writeEmptyElement(QStringLiteral("ConnectionString"));
        writer.writeAttribute(QStringLiteral("expected"), rule.expected);
        writer.writeAttribute(QStringLiteral("action"), QString::number(rule.action));
        for (int field = 0; field < rule.fields.size() && field < ConnectionString::maxFields; ++field)
            writer.writeAttribute(QStringLiteral("field%1").arg(field + 1), rule.fields.at(field));
        writer.writeAttribute(QStringLiteral("once"), rule.once ? QStringLiteral("1") : QStringLiteral("0"));
        writer.writeAttribute(QStringLiteral("position"), QString::number(position));
    }
    writer.writeEndElement();
    writer.writeEndElement();
}
