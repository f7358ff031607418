#include "shell/shortcuts/Shortcut.h"

#include <QXmlStreamWriter>

#include "shell/monitor/MonitorView.h"
#include "shell/shortcuts/DirectSh.h"
#include "shell/shortcuts/HttpSh.h"
#include "shell/shortcuts/LocalSh.h"

Shortcut* Shortcut::create(const QString& type)
{
    if (type == LocalSh::typeName())
        return new LocalSh;
    if (type == HttpSh::typeName())
        return new HttpSh;
    return new DirectSh;
}

MonitorView* Shortcut::view() const
{
    return m_View;
}

void Shortcut::setView(MonitorView* view)
{
    m_View = view;
}

void Shortcut::save(QXmlStreamWriter& writer) const
{
    writeApplication(writer);
    writer.writeEndElement();
}

void Shortcut::writeApplication(QXmlStreamWriter& writer) const
{
    writer.writeStartElement(QStringLiteral("Application"));
    // The map is sorted, so the attributes come in the same order every time.
    for (auto parameter = m_Parameters.cbegin(); parameter != m_Parameters.cend(); ++parameter)
        if (parameter.key() != passwordParameter() && parameter.key() != typeParameter())
            writer.writeAttribute(parameter.key(), parameter.value());
    writer.writeAttribute(typeParameter(), type());
}
