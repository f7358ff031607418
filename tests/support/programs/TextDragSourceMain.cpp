// Another program that drags a text, for the tests of drops: a small window at the given place of the
// screen; a press on it starts a drag of the text it read on its standard input. It says "ready X Y" with
// the middle of its window on the screen once the window shows.
//
//   text_drag_source X Y < TEXT

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <utility>

namespace {
class DragSource : public QWidget
{
public:
    explicit DragSource(QString text)
        : m_Text(std::move(text))
    {
        setWindowTitle(QStringLiteral("drag source"));
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setText(m_Text);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

private:
    QString m_Text;
};
} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: text_drag_source X Y < TEXT\n");
        return 2;
    }
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 1;
    DragSource source(QString::fromUtf8(input.readAll()));
    source.setGeometry(arguments.at(1).toInt(), arguments.at(2).toInt(), 120, 60);
    source.show();
    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, &source, [&] {
        if (!source.windowHandle() || !source.windowHandle()->isExposed())
            return;
        ready.stop();
        const QPoint middle = source.mapToGlobal(source.rect().center());
        std::printf("ready %d %d\n", middle.x(), middle.y());
        std::fflush(stdout);
    });
    ready.start(20);
    return QApplication::exec();
}
