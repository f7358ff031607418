// Labels, progress bars and images through the fake runtime system: alignment, the height of an empty
// label, colours behind a tint, the bar's range (never Qt's busy animation) and a picture that keeps
// its aspect.

#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "fields/base/DecorationNodes.h"
#include "fields/base/FormElement.h"
#include "fields/display/FImage.h"
#include "fields/display/FLabel.h"
#include "fields/display/FProgressBar.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/support/TemporarySettings.h"

// Each test function gets a new client and application in init, and both are destroyed in cleanup.
class TestDisplay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void labelAlignment_data();
    void labelAlignment();
    void emptyLabelKeepsOneLine();
    void emptyLineFollowsFont();
    void labelMeasuresAsQLabel_data();
    void labelMeasuresAsQLabel();
    void standaloneLabel();
    void standaloneLabelFollowsStyle();
    void colourWaitsBehindTint();
    void labelFillsOnlyItsOwnBackground_data();
    void labelFillsOnlyItsOwnBackground();
    void progressRange_data();
    void progressRange();
    void imageWithoutValueShowsNothing();
    void autoScaleKeepsAspect();
    void imageShowsItsFile_data();
    void imageShowsItsFile();

private:
    template <class T>
    T* field(int id) const
    {
        auto* element = dynamic_cast<FormElement*>(m_App->node(id));
        return element ? dynamic_cast<T*>(element->fieldWidget()) : nullptr;
    }
    // Builds the tree and waits for the window to show; false means that either step failed.
    bool build(const QString& fields, int lastId);

    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    // Built from a reference to *m_Client; cleanup resets it before m_Client, so the application
    // never outlives the client it refers to.
    std::unique_ptr<FieldApplication> m_App;
};

void TestDisplay::initTestCase()
{
    wireLayersOnce();
}

void TestDisplay::init()
{
    m_Client = std::make_unique<ClientHarness>();
    m_App = std::make_unique<FieldApplication>(*m_Client, QStringLiteral("ISO8859-15"));
    // A failed check here fails the test function before its body runs.
    QVERIFY(m_App->isConnected());
}

void TestDisplay::cleanup()
{
    m_App.reset();
    m_Client.reset();
}

bool TestDisplay::build(const QString& fields, int lastId)
{
    if (!m_App->build(fieldTree(fields), lastId))
        return false;
    QWidget* window = m_App->node(1)->widget();
    // Waits at most FakeZre::defaultTimeout for the form window (node 1) to become visible.
    return QTest::qWaitFor([window] { return window->isVisible(); }, FakeZre::defaultTimeout);
}

void TestDisplay::labelAlignment_data()
{
    QTest::addColumn<QString>("fieldAttributes");
    QTest::addColumn<QString>("decorationAttributes");
    QTest::addColumn<int>("horizontal");
    // The rows test justify on the decoration, numAlign on the field, justify taking precedence
    // over numAlign, and left as the default when neither is given.
    QTest::newRow("center") << ""
                            << "{justify \"center\"}" << int(Qt::AlignHCenter);
    QTest::newRow("numAlign right") << "{numAlign \"1\"}"
                                    << "" << int(Qt::AlignRight);
    QTest::newRow("justify wins over numAlign") << "{numAlign \"1\"}"
                                                << "{justify \"left\"}" << int(Qt::AlignLeft);
    QTest::newRow("automatic") << ""
                               << "" << int(Qt::AlignLeft);
}

void TestDisplay::labelAlignment()
{
    QFETCH(QString, fieldAttributes);
    QFETCH(QString, decorationAttributes);
    QFETCH(int, horizontal);
    QVERIFY(build(formField(3, QStringLiteral("l"), QStringLiteral("{value \"text\"} ") + fieldAttributes,
                            QStringLiteral("Label"), decorationAttributes),
                  3));
    FLabel* label = field<FLabel>(3);
    QVERIFY(label);
    QCOMPARE(label->label()->text(), QStringLiteral("text"));
    // AlignAbsolute lies inside the horizontal mask; removing it compares only the direction, so
    // AlignLeft | AlignAbsolute would still count as AlignLeft.
    QCOMPARE(int(label->label()->alignment() & (Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute)), horizontal);
    // Every row also expects the text centred vertically.
    QVERIFY(label->label()->alignment() & Qt::AlignVCenter);
}

void TestDisplay::emptyLabelKeepsOneLine()
{
    // Label 3 has no value, while label 4 holds a single space; the test requires the empty label
    // to be as high as one line of text.
    const QString fields =
        formField(3, QStringLiteral("e"), QString(), QStringLiteral("Label"), QString())
        + formField(4, QStringLiteral("b"), QStringLiteral("{value \" \"}"), QStringLiteral("Label"), QString(), 1);
    QVERIFY(build(fields, 4));
    QCOMPARE(field<FLabel>(3)->label()->minimumSizeHint().height(),
             field<FLabel>(4)->label()->minimumSizeHint().height());
}

void TestDisplay::emptyLineFollowsFont()
{
    QVERIFY(build(formField(3, QStringLiteral("e"), QString(), QStringLiteral("Label"),
                            QStringLiteral("{sizePolicy \"dynamic\"}")),
                  3));
    FLabelImp* label = field<FLabel>(3)->label();
    // With the dynamic size policy, tripling the point size must raise the empty label's minimum
    // height, so the height of the empty line follows the font and is not a fixed number.
    const int before = label->minimumSizeHint().height();
    QFont larger = label->font();
    larger.setPointSize(larger.pointSize() * 3);
    label->setFont(larger);
    QVERIFY(label->minimumSizeHint().height() > before);
}

void TestDisplay::labelMeasuresAsQLabel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("margin");
    // Each column feeds one QLabel setter; an indent of -1 is QLabel's default.
    QTest::addColumn<int>("indent");
    QTest::addColumn<int>("contentsMargin");
    QTest::addColumn<int>("minimumWidth");
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    const int box = QFrame::Box;
    QTest::newRow("plain") << "Label 12" << left << 0 << 0 << -1 << 0 << 0;
    QTest::newRow("right") << "Amount:" << int(Qt::AlignRight | Qt::AlignVCenter) << 0 << 0 << -1 << 0 << 0;
    QTest::newRow("centred") << "Name" << int(Qt::AlignCenter) << 0 << 0 << -1 << 0 << 0;
    QTest::newRow("two lines") << "first line\nsecond, longer line" << left << 0 << 0 << -1 << 0 << 0;
    // Sixty copies of an eight-character word give 480 characters, far wider than the form.
    QTest::newRow("wider than the room") << QStringLiteral("Monitor ").repeated(60)
                                         << int(Qt::AlignRight | Qt::AlignVCenter) << 0 << 0 << -1 << 0 << 0;
    QTest::newRow("ampersand") << "Save & close" << left << 0 << 0 << -1 << 0 << 0;
    QTest::newRow("tab") << "a\tb" << left << 0 << 0 << -1 << 0 << 0;
    QTest::newRow("accents") << QStringLiteral("\u00c4rger \u00fcber \u20ac") << left << 0 << 0 << -1 << 0 << 0;
    // A frame with the default indent of -1 leaves QLabel to choose the indent itself, which the
    // measured label must match.
    QTest::newRow("frame takes indent") << "Framed" << left << box << 0 << -1 << 0 << 0;
    QTest::newRow("frame, margin, top") << "Framed" << int(Qt::AlignTop | Qt::AlignLeft) << box << 3 << -1 << 0 << 0;
    QTest::newRow("indent") << "Indented" << int(Qt::AlignRight | Qt::AlignBottom) << 0 << 2 << 7 << 0 << 0;
    QTest::newRow("contents margins") << "Inset" << left << 0 << 0 << -1 << 4 << 0;
    QTest::newRow("minimum width") << "x" << left << 0 << 0 << -1 << 0 << 120;
}

void TestDisplay::labelMeasuresAsQLabel()
{
    QFETCH(QString, text);
    QFETCH(int, alignment);
    QFETCH(int, frame);
    QFETCH(int, margin);
    QFETCH(int, indent);
    QFETCH(int, contentsMargin);
    QFETCH(int, minimumWidth);
    // Label 3 is measured on each request, label 4 keeps the size it has when it shows.
    const QString fields =
        formField(3, QStringLiteral("d"), QStringLiteral("{value \"x\"}"), QStringLiteral("Label"),
                  QStringLiteral("{sizePolicy \"dynamic\"}"))
        + formField(4, QStringLiteral("k"), QStringLiteral("{value \"x\"}"), QStringLiteral("Label"), QString(), 1);
    QVERIFY(build(fields, 4));
    FLabelImp* measured = field<FLabel>(3)->label();
    FLabelImp* kept = field<FLabel>(4)->label();
    QLabel reference;
    // Plain text keeps the reference from reading any text as rich text.
    reference.setTextFormat(Qt::PlainText);
    // Measured once before, so that what follows must measure again.
    measured->minimumSizeHint();
    // Both field labels and the plain QLabel receive the same settings, so any difference in size
    // can only come from the field labels' own measuring.
    for (QLabel* each : {static_cast<QLabel*>(measured), static_cast<QLabel*>(kept), &reference}) {
        each->setText(text);
        each->setAlignment(Qt::Alignment(alignment));
        each->setFrameShape(QFrame::Shape(frame));
        each->setMargin(margin);
        each->setIndent(indent);
        each->setContentsMargins(contentsMargin, contentsMargin, contentsMargin, contentsMargin);
        each->setMinimumWidth(minimumWidth);
    }
    // The field label's font may differ from the default, so the reference takes it over before
    // the sizes are compared.
    reference.setFont(measured->font());
    QCOMPARE(measured->minimumSizeHint(), reference.minimumSizeHint());
    // The kept label holds its size from the moment it was shown; setCorrectSize has to bring it
    // to what QLabel would compute now.
    kept->setCorrectSize();
    QCOMPARE(kept->sizeHint(), reference.sizeHint());
    // Doubling the font after the first comparison checks that a font change also makes the
    // measured label measure again.
    QFont larger = measured->font();
    larger.setPointSize(larger.pointSize() * 2);
    measured->setFont(larger);
    reference.setFont(larger);
    QCOMPARE(measured->minimumSizeHint(), reference.minimumSizeHint());
}

void TestDisplay::standaloneLabel()
{
    // A Label node outside any FormField: its widget is the FLabelImp itself, with no field widget
    // around it.
    QVERIFY(build(QStringLiteral("{Label 7 {{text \"Name:\"} {posY \"0\"} {posX \"0\"} {width \"6\"}} {}}"), 7));
    auto* node = dynamic_cast<LabelNode*>(m_App->node(7));
    QVERIFY(node && node->labelWidget());
    auto* label = qobject_cast<FLabelImp*>(node->widget());
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Name:"));
    // Changing the text attribute of node 7 through the ZRE must reach the widget that is already
    // shown.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 7 {{text \"Street:\"}}}}\n"));
    QTRY_COMPARE(label->text(), QStringLiteral("Street:"));
}

void TestDisplay::standaloneLabelFollowsStyle()
{
    // The style names carry a leading dot, while the label's style attribute names them without
    // it.
    const QString styles =
        QStringLiteral("{Style 60 {{name \".big\"}} {{StyleAttribute 61 {{name \"fontSize\"} {value \"24pt\"}} {}}}} "
                       "{Style 62 {{name \".small\"}} {{StyleAttribute 63 {{name \"fontSize\"} {value \"7pt\"}} {}}}}");
    // The lastId is 63, the largest id among the styles, not 7.
    QVERIFY(m_App->build(
        fieldTree(QStringLiteral("{Label 7 {{text \"Name:\"} {style \"big\"} {posY \"0\"} {posX \"0\"}} {}}"), styles),
        63));
    QWidget* window = m_App->node(1)->widget();
    QVERIFY(QTest::qWaitFor([window] { return window->isVisible(); }, FakeZre::defaultTimeout));
    Node* node = m_App->node(7);
    // The .big style's 24pt font reaches the label widget.
    QCOMPARE(node->widget()->font().pointSize(), 24);
    // The grid measures the label by the font it shows.
    QCOMPARE(node->font(), node->widget()->font());
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 7 {{style \"small\"}}}}\n"));
    QTRY_COMPARE(node->widget()->font().pointSize(), 7);
    // After the style changes to small, the node's font must again equal the widget's, so the grid
    // measures by 7pt.
    QCOMPARE(node->font(), node->widget()->font());
}

void TestDisplay::colourWaitsBehindTint()
{
    QVERIFY(build(
        formField(3, QStringLiteral("l"), QStringLiteral("{value \"x\"}"), QStringLiteral("Label"), QString()), 3));
    FLabelImp* label = field<FLabel>(3)->label();
    // With debug on, the debug tint covers the label even after a real colour is set; blink takes
    // precedence over debug. Once both are off, the green set while tinted shows.
    label->setDebug(true);
    QCOMPARE(label->shownBackground(), FLabelImp::debugTint);
    label->setBackgroundColor(Qt::green);
    QCOMPARE(label->shownBackground(), FLabelImp::debugTint);
    label->setBlink(true);
    QCOMPARE(label->shownBackground(), FLabelImp::blinkTint);
    label->setBlink(false);
    label->setDebug(false);
    QCOMPARE(label->shownBackground(), QColor(Qt::green));
}

void TestDisplay::labelFillsOnlyItsOwnBackground_data()
{
    QTest::addColumn<QString>("decoration");
    QTest::addColumn<bool>("filled");
    // The label fills its background only when it has a background colour of its own or is
    // reversed; a text colour alone leaves the form showing through.
    QTest::newRow("no colours: the form shows through") << QString() << false;
    QTest::newRow("a text colour only") << "{style \"ink\"}" << false;
    QTest::newRow("a background colour of its own") << "{style \"own\"}" << true;
    QTest::newRow("reversed") << "{color \"red\"} {reverse \"1\"}" << true;
}

void TestDisplay::labelFillsOnlyItsOwnBackground()
{
    QFETCH(QString, decoration);
    QFETCH(bool, filled);
    const QString styles = QStringLiteral(
        "{Style 60 {{name \".own\"}} {{StyleAttribute 61 {{name \"backgroundColor\"} {value \"teal\"}} {}}}} "
        "{Style 62 {{name \".ink\"}} {{StyleAttribute 63 {{name \"textColor\"} {value \"olive\"}} {}}}}");
    QVERIFY(m_App->build(fieldTree(formField(3, QStringLiteral("l"), QStringLiteral("{value \"x\"}"),
                                             QStringLiteral("Label"), decoration),
                                   styles),
                         63));
    QWidget* window = m_App->node(1)->widget();
    QVERIFY(QTest::qWaitFor([window] { return window->isVisible(); }, FakeZre::defaultTimeout));
    FLabelImp* label = field<FLabel>(3)->label();
    QCOMPARE(label->autoFillBackground(), filled);
    // Only the row with its own background checks the colour: the style's teal must arrive as the
    // RGB values spelled out here.
    if (decoration.contains(QLatin1String("own")))
        QCOMPARE(label->shownBackground(), QColor(0x00, 0x80, 0x80));
}

void TestDisplay::progressRange_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    // Each row holds the attributes and the value, split at the bar. The bar is shifted to start
    // at 0: the range 10 to 20 gives a maximum of 10, so 25 is clamped to 10, 5 to 0, and 13
    // becomes 3.
    QTest::newRow("above the range is full") << "{valueMin \"10\"} {valueMax \"20\"}|25" << 10 << 10;
    QTest::newRow("below the range is empty") << "{valueMin \"10\"} {valueMax \"20\"}|5" << 10 << 0;
    QTest::newRow("inside") << "{valueMin \"10\"} {valueMax \"20\"}|13" << 10 << 3;
    // The junk minimum counts as 0, so the range 0 to 4 keeps the value 2.
    QTest::newRow("junk counts as 0") << "{valueMin \"x\"} {valueMax \"4\"}|2" << 4 << 2;
    // An empty or inverted range gives a maximum of 1 and a value of 0: a QProgressBar whose
    // minimum and maximum are both 0 would show the busy animation.
    QTest::newRow("empty range is an empty bar") << "{valueMin \"20\"} {valueMax \"20\"}|20" << 1 << 0;
    QTest::newRow("inverted range is an empty bar") << "{valueMin \"30\"} {valueMax \"20\"}|25" << 1 << 0;
}

void TestDisplay::progressRange()
{
    QFETCH(QString, attributes);
    QFETCH(int, maximum);
    QFETCH(int, value);
    const QStringList parts = attributes.split(QLatin1Char('|'));
    QVERIFY(build(formField(3, QStringLiteral("p"), QStringLiteral("{value \"%1\"}").arg(parts.at(1)),
                            QStringLiteral("ProgressBar"), parts.at(0)),
                  3));
    FProgressBarImp* bar = field<FProgressBar>(3)->bar();
    // Waited for, because the range may be applied after the build returns.
    QTRY_COMPARE(bar->maximum(), maximum);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->value(), value);
}

void TestDisplay::imageWithoutValueShowsNothing()
{
    QVERIFY(build(formField(3, QStringLiteral("i"), QStringLiteral("{value \"\"}"), QStringLiteral("Image"),
                            QStringLiteral("{autoScale \"1\"}")),
                  3));
    FImage* image = field<FImage>(3);
    QVERIFY(image);
    // Calls the resize handling directly, so that scaling with no picture runs at least once; the
    // pixmap must stay null.
    image->imageLabel()->handleResize();
    QVERIFY(image->imageLabel()->label()->pixmap().isNull());
}

void TestDisplay::autoScaleKeepsAspect()
{
    QVERIFY(build(formField(3, QStringLiteral("i"), QString(), QStringLiteral("Image"),
                            QStringLiteral("{autoScale \"1\"} {stretch \"both\"}")),
                  3));
    FImage* image = field<FImage>(3);
    // A 100 by 50 picture has an aspect of 2:1.
    QPixmap picture(100, 50);
    picture.fill(Qt::blue);
    image->setImage(picture, QStringLiteral("wide"), false);
    FImageLabel* frame = image->imageLabel();
    // Clears the minimum size so the resize to 304 by 304 is not held back by it.
    frame->setMinimumSize(0, 0);
    frame->resize(304, 304);
    frame->handleResize();
    const QSize shown = frame->label()->pixmap().size();
    QVERIFY2(shown.width() == 2 * shown.height(),
             qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
    // The shown pixmap must keep 2:1 and be wider than 100 pixels, so the picture is scaled up and
    // not only down.
    QVERIFY(shown.width() > 100);
}

void TestDisplay::imageShowsItsFile_data()
{
    QTest::addColumn<QString>("decoration");
    QTest::newRow("unscaled") << "";
    QTest::newRow("scaled") << "{autoScale \"1\"} {stretch \"both\"}";
}

// The picture a file holds, at its own size: not a 16-pixel icon, and not nothing.
void TestDisplay::imageShowsItsFile()
{
    QFETCH(QString, decoration);
    // The directory and the file saved into it are removed when the test function returns.
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // A 40 by 30 picture of one colour, with an aspect of 4:3; its path becomes the field's value.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString path = directory.filePath(QStringLiteral("field-picture.png"));
    QVERIFY(picture.save(path));
    QVERIFY(build(formField(3, QStringLiteral("i"), QStringLiteral("{value \"%1\"}").arg(path), QStringLiteral("Image"),
                            decoration),
                  3));
    FImage* image = field<FImage>(3);
    QVERIFY(image);
    QLabel* label = image->imageLabel()->label();
    // The file is loaded after the build, so the test waits until a pixmap appears.
    QTRY_VERIFY(!label->pixmap().isNull());
    const QImage shown = label->pixmap().toImage();
    // Unscaled, the pixmap must be exactly 40 by 30. Scaled, |3w - 4h| <= 4 allows for rounding:
    // 400 by 300 gives 0, and 401 by 300 gives 3.
    if (decoration.isEmpty())
        QCOMPARE(shown.size(), picture.size());
    else
        QVERIFY2(qAbs(shown.width() * 3 - shown.height() * 4) <= 4,
                 qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
    // The centre pixel must have the file's colour, so that a placeholder of another colour fails.
    QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::darkGreen));
}

// QTEST_MAIN creates a full application object, which the labels, bars and images need.
QTEST_MAIN(TestDisplay)
#include "tst_display.moc"
