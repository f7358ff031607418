/*
 * Builds the user interface tree each monkey runtime starts with and keeps it in step with the
 * orders sent to the client. The constructor puts together a root for its kind from helpers that
 * place widgets on grids by id and row. buildCommand turns the whole tree into the first command.
 * update, remove, restore and append change the tree and return the matching order text for
 * MonkeyRuntime::send to bundle. Removed subtrees are kept with their parent's id so that restore
 * can put one back, and find, ids and idsOf read the tree as it stands now.
 */
#include "tests/shell/monkey/MonkeyTree.h"

#include <algorithm>

#include "core/tree/ControllerUI.h"

namespace {
using Attributes = QMap<QString, QString>;

// The children are taken by value and moved into the node, so callers pass temporaries or
// std::move their lists.
TreeNode node(const QString& tag, int id, const Attributes& attributes = {}, std::vector<TreeNode> children = {})
{
    return TreeNode{tag, id, attributes, std::move(children)};
}

// Where a widget stands in its grid.
Attributes at(int x, int y, int width, Attributes attributes = {})
{
    // Width and gridWidth take the same number, so at(14, 3, 16) gives posX 14, posY 3 and a span
    // of 16 cells. insert replaces any of these four keys the caller already gave.
    attributes.insert(QStringLiteral("posX"), QString::number(x));
    attributes.insert(QStringLiteral("posY"), QString::number(y));
    attributes.insert(QStringLiteral("width"), QString::number(width));
    attributes.insert(QStringLiteral("gridWidth"), QString::number(width));
    return attributes;
}

// An active FormField of id `id` with its decoration (id + 1) at row y, a label before it.
std::vector<TreeNode> field(int id, int y, const QString& tag, Attributes fieldAttributes, const Attributes& decoration,
                            std::vector<TreeNode> items = {})
{
    // Each field uses three ids: the FormField takes id, its widget id + 1 and its label id +
    // 50000, so callers step ids by two. For example, field(200, 0, "Edit", ...) gives Label 50200
    // in column 1, FormField 200 named f200 and Edit 201 at column 14, row 0. The name and colName
    // set here replace any the caller passed.
    fieldAttributes.insert(QStringLiteral("name"), QStringLiteral("f%1").arg(id));
    fieldAttributes.insert(QStringLiteral("colName"), QStringLiteral("f%1").arg(id));
    fieldAttributes.insert(QStringLiteral("active"), QStringLiteral("1"));
    // Column 14 with width 16 puts the widget in cells 14 to 29, right of the 12-cell label that
    // starts in column 1.
    Attributes placed = at(14, y, 16, decoration);
    return {node(QStringLiteral("Label"), id + 50000, at(1, y, 12, {{QStringLiteral("text"), tag}})),
            node(QStringLiteral("FormField"), id, fieldAttributes, {node(tag, id + 1, placed, std::move(items))})};
}

// Items take consecutive ids from firstId, and each text is the upper-case name followed by the
// name. So "a" at 207000 gets text "Aa", and "b" at 207001 gets "Bb".
std::vector<TreeNode> items(int firstId, const QStringList& names)
{
    std::vector<TreeNode> list;
    for (const QString& name : names)
        list.push_back(node(QStringLiteral("Item"), firstId++,
                            {{QStringLiteral("name"), name}, {QStringLiteral("text"), name.toUpper() + name}}));
    return list;
}

// Moves the nodes of `more` to the end of `list`, keeping their order.
void append(std::vector<TreeNode>& list, std::vector<TreeNode> more)
{
    std::move(more.begin(), more.end(), std::back_inserter(list));
}

// A ValueList of `rows` Values from `firstId`, with texts made of the prefix and the row.
TreeNode values(int id, int firstId, int rows, const QString& prefix)
{
    // values(155, 1530, 5, "A") gives ValueList 155 holding Values 1530 to 1534, valued "A0" to
    // "A4".
    std::vector<TreeNode> list;
    for (int row = 0; row < rows; ++row)
        list.push_back(node(QStringLiteral("Value"), firstId + row,
                            {{QStringLiteral("value"), QStringLiteral("%1%2").arg(prefix).arg(row)}}));
    return node(QStringLiteral("ValueList"), id, {}, std::move(list));
}

// Record-list attributes: rows paged in the runtime's array.
Attributes paged(const QString& dialogType, int size, int pageSize, Attributes attributes)
{
    // size counts the rows of the whole array and pageSize those shown at once; the input table
    // below has 30 rows, 5 to a page. Every list built here starts at its first row, with offset 0
    // and currentRow 0.
    attributes.insert(QStringLiteral("active"), QStringLiteral("1"));
    attributes.insert(QStringLiteral("dialogType"), dialogType);
    attributes.insert(QStringLiteral("size"), QString::number(size));
    attributes.insert(QStringLiteral("pageSize"), QString::number(pageSize));
    attributes.insert(QStringLiteral("offset"), QStringLiteral("0"));
    attributes.insert(QStringLiteral("currentRow"), QStringLiteral("0"));
    return attributes;
}

// A TableColumn takes three ids: itself, its decoration id + 1 (width set to 8) and its ValueList
// id + 2, whose Values count from id * 10. So column(153, "A", ...) uses 153, 154 and 155, with
// Values 1530 to 1534 and colName "a".
TreeNode column(int id, const QString& text, const QString& tag, const Attributes& decoration, int rows,
                std::vector<TreeNode> decorationItems = {})
{
    Attributes decorated = decoration;
    decorated.insert(QStringLiteral("width"), QStringLiteral("8"));
    return node(QStringLiteral("TableColumn"), id,
                {{QStringLiteral("text"), text}, {QStringLiteral("colName"), text.toLower()}},
                {node(tag, id + 1, decorated, std::move(decorationItems)), values(id + 2, id * 10, rows, text)});
}

// Page 110 with Grid 111 puts one field per row in the left columns. The stand-alone widgets and
// containers sit at column 32, past the fields' cells, which end at 29.
TreeNode fieldsPage()
{
    std::vector<TreeNode> grid;
    append(grid, field(200, 0, QStringLiteral("Edit"), {{QStringLiteral("value"), QStringLiteral("abc")}},
                       {{QStringLiteral("comment"), QStringLiteral("An edit")}}));
    append(grid, field(202, 1, QStringLiteral("ButtonEdit"), {},
                       {{QStringLiteral("image"), QStringLiteral("smiley")},
                        {QStringLiteral("action"), QStringLiteral("find")}}));
    append(grid, field(204, 2, QStringLiteral("DateEdit"), {{QStringLiteral("value"), QStringLiteral("14/12/2026")}},
                       {{QStringLiteral("format"), QStringLiteral("dd/mm/yyyy")}}));
    append(grid, field(206, 3, QStringLiteral("ComboBox"), {{QStringLiteral("value"), QStringLiteral("b")}}, {},
                       items(207000, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})));
    append(grid, field(208, 4, QStringLiteral("CheckBox"), {{QStringLiteral("value"), QStringLiteral("Y")}},
                       {{QStringLiteral("text"), QStringLiteral("&Check")},
                        {QStringLiteral("valueChecked"), QStringLiteral("Y")},
                        {QStringLiteral("valueUnchecked"), QStringLiteral("N")}}));
    append(grid, field(210, 5, QStringLiteral("RadioGroup"), {{QStringLiteral("value"), QStringLiteral("y")}},
                       {{QStringLiteral("orientation"), QStringLiteral("horizontal")}},
                       items(211000, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")})));
    // The TextEdit at row 6 is three cells high and fills rows 6 to 8, so the next field starts at
    // row 9.
    append(grid, field(212, 6, QStringLiteral("TextEdit"), {{QStringLiteral("value"), QStringLiteral("one\ntwo")}},
                       {{QStringLiteral("height"), QStringLiteral("3")},
                        {QStringLiteral("gridHeight"), QStringLiteral("3")}}));
    append(grid, field(214, 9, QStringLiteral("Label"), {{QStringLiteral("value"), QStringLiteral("a label")}}, {}));
    append(grid, field(216, 10, QStringLiteral("Image"), {{QStringLiteral("value"), QStringLiteral("smiley")}}, {}));
    append(grid, field(218, 11, QStringLiteral("ProgressBar"), {{QStringLiteral("value"), QStringLiteral("40")}},
                       {{QStringLiteral("valueMin"), QStringLiteral("0")},
                        {QStringLiteral("valueMax"), QStringLiteral("100")}}));
    append(grid, field(220, 12, QStringLiteral("Edit"), {},
                       {{QStringLiteral("picture"), QStringLiteral("###-AAA")},
                        {QStringLiteral("shift"), QStringLiteral("up")}}));
    append(grid, field(222, 13, QStringLiteral("Edit"), {}, {{QStringLiteral("isPassword"), QStringLiteral("1")}}));
    // This ComboBox gets no items at all.
    append(grid, field(224, 14, QStringLiteral("ComboBox"), {}, {}));
    grid.push_back(node(
        QStringLiteral("Button"), 230,
        at(32, 0, 10,
           {{QStringLiteral("name"), QStringLiteral("accept")}, {QStringLiteral("text"), QStringLiteral("&Accept")}})));
    grid.push_back(node(QStringLiteral("HLine"), 231, at(32, 1, 10)));
    grid.push_back(
        node(QStringLiteral("Image"), 232, at(32, 2, 4, {{QStringLiteral("image"), QStringLiteral("smiley")}})));
    grid.push_back(
        node(QStringLiteral("Label"), 233, at(32, 3, 10, {{QStringLiteral("text"), QStringLiteral("Standalone")}})));
    // Inside the Group's own Grid 237, the field counts rows from 0 again.
    std::vector<TreeNode> group = field(234, 0, QStringLiteral("Edit"), {}, {});
    grid.push_back(node(QStringLiteral("Group"), 236,
                        at(32, 4, 30, {{QStringLiteral("text"), QStringLiteral("Group")}}),
                        {node(QStringLiteral("Grid"), 237, {}, std::move(group))}));
    std::vector<TreeNode> box;
    append(box, field(238, 0, QStringLiteral("Edit"), {}, {}));
    box.push_back(node(QStringLiteral("SpacerItem"), 240));
    append(box, field(242, 0, QStringLiteral("CheckBox"), {}, {{QStringLiteral("text"), QStringLiteral("Boxed")}}));
    grid.push_back(node(QStringLiteral("HBox"), 244, at(32, 8, 30), std::move(box)));
    std::vector<TreeNode> stack;
    append(stack, field(246, 0, QStringLiteral("Edit"), {}, {}));
    append(stack, field(248, 1, QStringLiteral("ButtonEdit"), {}, {}));
    grid.push_back(node(QStringLiteral("VBox"), 250, at(32, 10, 30), std::move(stack)));
    return node(QStringLiteral("Page"), 110, {{QStringLiteral("text"), QStringLiteral("&Fields")}},
                {node(QStringLiteral("Grid"), 111, {}, std::move(grid))});
}

// Each ValueList holds one page of values only: five per column for the input table of 30 rows,
// four for the display table of 12, and three for each matrix.
TreeNode recordsPage()
{
    // Column B below gets a copy of these items, since column takes them by value and this vector
    // is const.
    const std::vector<TreeNode> choices = items(157000, {QStringLiteral("a"), QStringLiteral("b")});
    TreeNode input = node(QStringLiteral("Table"), 152,
                          paged(QStringLiteral("InputArray"), 30, 5,
                                at(0, 0, 50,
                                   {{QStringLiteral("tabName"), QStringLiteral("input")},
                                    {QStringLiteral("currentColumn"), QStringLiteral("0")},
                                    {QStringLiteral("gridHeight"), QStringLiteral("7")}})),
                          {column(153, QStringLiteral("A"), QStringLiteral("Edit"), {}, 5),
                           column(156, QStringLiteral("B"), QStringLiteral("ComboBox"), {}, 5, choices),
                           column(159, QStringLiteral("C"), QStringLiteral("CheckBox"), {}, 5),
                           column(162, QStringLiteral("D"), QStringLiteral("DateEdit"), {}, 5),
                           column(165, QStringLiteral("E"), QStringLiteral("ButtonEdit"), {}, 5)});
    // The input table fills rows 0 to 6 (gridHeight 7), so the display table starts at row 8 and
    // fills rows 8 to 13. Both matrices sit at row 15 below.
    TreeNode display = node(QStringLiteral("Table"), 170,
                            paged(QStringLiteral("DisplayArray"), 12, 4,
                                  at(0, 8, 40,
                                     {{QStringLiteral("tabName"), QStringLiteral("display")},
                                      {QStringLiteral("gridHeight"), QStringLiteral("6")}})),
                            {column(171, QStringLiteral("F"), QStringLiteral("Edit"), {}, 4),
                             column(174, QStringLiteral("G"), QStringLiteral("Label"), {}, 4)});
    // A Matrix has no TableColumn: its widget and its ValueList are its direct children, at
    // columns 0 and 20 of row 15.
    TreeNode stepped =
        node(QStringLiteral("Matrix"), 180,
             paged(QStringLiteral("InputArray"), 10, 3,
                   {{QStringLiteral("colName"), QStringLiteral("m")}, {QStringLiteral("stepY"), QStringLiteral("1")}}),
             {node(QStringLiteral("Edit"), 181, at(0, 15, 10)), values(182, 1820, 3, QStringLiteral("m"))});
    TreeNode listed =
        node(QStringLiteral("Matrix"), 185,
             paged(QStringLiteral("InputArray"), 8, 3, {{QStringLiteral("colName"), QStringLiteral("n")}}),
             {node(QStringLiteral("ComboBox"), 186, at(20, 15, 10),
                   items(186000, {QStringLiteral("p"), QStringLiteral("q")})),
              values(187, 1870, 3, QStringLiteral("n"))});
    return node(QStringLiteral("Page"), 150, {{QStringLiteral("text"), QStringLiteral("&Records")}},
                {node(QStringLiteral("Grid"), 151, {},
                      {std::move(input), std::move(display), std::move(stepped), std::move(listed)})});
}

// Canvas 300 sits at row 5 and is eight cells high, so it fills rows 5 to 12. It holds one shape
// of each kind, ids 301 to 307, and their coordinates go out as the attribute strings given here.
TreeNode canvas()
{
    const auto shape = [](const QString& tag, int id, const Attributes& attributes) {
        return node(tag, id, attributes);
    };
    return node(
        QStringLiteral("Canvas"), 300,
        at(0, 5, 30,
           {{QStringLiteral("height"), QStringLiteral("8")}, {QStringLiteral("gridHeight"), QStringLiteral("8")}}),
        {shape(QStringLiteral("CanvasRectangle"), 301,
               {{QStringLiteral("startX"), QStringLiteral("0")},
                {QStringLiteral("startY"), QStringLiteral("1000")},
                {QStringLiteral("endX"), QStringLiteral("500")},
                {QStringLiteral("endY"), QStringLiteral("500")},
                {QStringLiteral("fillColor"), QStringLiteral("yellow")},
                {QStringLiteral("comment"), QStringLiteral("box")}}),
         shape(QStringLiteral("CanvasCircle"), 302,
               {{QStringLiteral("startX"), QStringLiteral("600")},
                {QStringLiteral("startY"), QStringLiteral("900")},
                {QStringLiteral("diameter"), QStringLiteral("200")},
                {QStringLiteral("fillColor"), QStringLiteral("red")}}),
         shape(QStringLiteral("CanvasLine"), 303,
               {{QStringLiteral("startX"), QStringLiteral("0")},
                {QStringLiteral("startY"), QStringLiteral("0")},
                {QStringLiteral("endX"), QStringLiteral("1000")},
                {QStringLiteral("endY"), QStringLiteral("1000")},
                {QStringLiteral("width"), QStringLiteral("3")}}),
         shape(QStringLiteral("CanvasOval"), 304,
               {{QStringLiteral("startX"), QStringLiteral("100")},
                {QStringLiteral("startY"), QStringLiteral("400")},
                {QStringLiteral("endX"), QStringLiteral("400")},
                {QStringLiteral("endY"), QStringLiteral("200")}}),
         shape(QStringLiteral("CanvasArc"), 305,
               {{QStringLiteral("startX"), QStringLiteral("700")},
                {QStringLiteral("startY"), QStringLiteral("400")},
                {QStringLiteral("diameter"), QStringLiteral("200")},
                {QStringLiteral("startDegrees"), QStringLiteral("30")},
                {QStringLiteral("extentDegrees"), QStringLiteral("200")}}),
         shape(QStringLiteral("CanvasPolygon"), 306,
               {{QStringLiteral("xyList"), QStringLiteral("500 100 900 100 700 300")},
                {QStringLiteral("fillColor"), QStringLiteral("blue")}}),
         shape(QStringLiteral("CanvasText"), 307,
               {{QStringLiteral("startX"), QStringLiteral("50")},
                {QStringLiteral("startY"), QStringLiteral("950")},
                {QStringLiteral("text"), QStringLiteral("Canvas")},
                {QStringLiteral("anchor"), QStringLiteral("nw")}})});
}

// The ScrollGrid pages 8 rows two at a time and holds the two fields of one page, rows 0 and 1.
// The canvas follows at row 5, and the fields added through doz take rows 14 to 20, past the
// canvas's last row, 12.
TreeNode morePage()
{
    std::vector<TreeNode> scrolled;
    append(scrolled, field(193, 0, QStringLiteral("Edit"), {}, {}));
    append(scrolled, field(195, 1, QStringLiteral("CheckBox"), {}, {{QStringLiteral("text"), QStringLiteral("Row")}}));
    std::vector<TreeNode> grid;
    grid.push_back(node(QStringLiteral("ScrollGrid"), 192, paged(QStringLiteral("InputArray"), 8, 2, at(0, 0, 30)),
                        std::move(scrolled)));
    grid.push_back(canvas());
    // `doz` adds a field to the grid whose decoration carries a config attribute and nothing else.
    const auto doz = [&grid](int id, int y, const QString& tag, Attributes fieldAttributes, const QString& config) {
        append(grid, field(id, y, tag, std::move(fieldAttributes), {{QStringLiteral("config"), config}}));
    };
    doz(310, 14, QStringLiteral("RipFIELD_BMP"), {{QStringLiteral("value"), QStringLiteral("dz")}},
        QStringLiteral("smiley F4"));
    doz(312, 15, QStringLiteral("RipRADIO"), {{QStringLiteral("value"), QStringLiteral("Y")}},
        QStringLiteral("Y Yes N {No way}"));
    doz(314, 16, QStringLiteral("RipCHECK"), {{QStringLiteral("value"), QStringLiteral("N")}},
        QStringLiteral("Y N {Sure thing}"));
    doz(316, 17, QStringLiteral("RipCOMBO"),
        {{QStringLiteral("include"), QStringLiteral("one|two|three")},
         {QStringLiteral("value"), QStringLiteral("two")}},
        QString());
    doz(318, 18, QStringLiteral("RipBUTTON"), {{QStringLiteral("value"), QStringLiteral("Go")}},
        QStringLiteral("accept"));
    doz(320, 19, QStringLiteral("RipBMP"), {}, QStringLiteral("smiley find"));
    doz(322, 20, QStringLiteral("RipLABEL"), {{QStringLiteral("value"), QStringLiteral("<b>plain</b>")}}, QString());
    return node(QStringLiteral("Page"), 190, {{QStringLiteral("text"), QStringLiteral("&More")}},
                {node(QStringLiteral("Grid"), 191, {}, std::move(grid))});
}

// Window 1 holds, in this order, a Form with the folder of three pages, a Dialog of four actions,
// a ring Menu and an IdleAction.
TreeNode mainWindow()
{
    // Each action's text puts '&' before the name, so accept gets "&accept". Its comment is the
    // name followed by " it".
    const auto action = [](const QString& tag, int id, const QString& name) {
        return node(tag, id,
                    {{QStringLiteral("name"), name},
                     {QStringLiteral("text"), QLatin1Char('&') + name},
                     {QStringLiteral("active"), QStringLiteral("1")},
                     {QStringLiteral("comment"), name + QStringLiteral(" it")}});
    };
    // Besides its actions, the Dialog's DialogInfo ties an OnChange event to node 206, the
    // ComboBox field on the fields page.
    TreeNode dialog =
        node(QStringLiteral("Dialog"), 40, {{QStringLiteral("active"), QStringLiteral("1")}},
             {action(QStringLiteral("Action"), 41, QStringLiteral("accept")),
              action(QStringLiteral("Action"), 42, QStringLiteral("cancel")),
              action(QStringLiteral("Action"), 43, QStringLiteral("find")),
              action(QStringLiteral("Action"), 44, QStringLiteral("close")),
              node(QStringLiteral("DialogInfo"), 45, {},
                   {node(QStringLiteral("FieldInfo"), 46, {{QStringLiteral("nodeIdRef"), QStringLiteral("206")}},
                         {node(QStringLiteral("DialogEvent"), 47,
                               {{QStringLiteral("dialogEventType"), QStringLiteral("OnChange")}})})})});
    TreeNode ring =
        node(QStringLiteral("Menu"), 50,
             {{QStringLiteral("text"), QStringLiteral("Ring")}, {QStringLiteral("active"), QStringLiteral("1")}},
             {action(QStringLiteral("MenuAction"), 51, QStringLiteral("new")),
              action(QStringLiteral("MenuAction"), 52, QStringLiteral("find")),
              action(QStringLiteral("MenuAction"), 53, QStringLiteral("lines")),
              action(QStringLiteral("MenuAction"), 54, QStringLiteral("close"))});
    // Every MenuAction of the ring gets defaultView "yes" after it is built, so the Dialog's
    // actions from the same lambda do not get it.
    for (TreeNode& menuAction : ring.children)
        menuAction.attributes.insert(QStringLiteral("defaultView"), QStringLiteral("yes"));
    TreeNode idle = node(QStringLiteral("IdleAction"), 55, {{QStringLiteral("timeout"), QStringLiteral("4")}});
    TreeNode folder = node(QStringLiteral("Folder"), 101, {}, {fieldsPage(), recordsPage(), morePage()});
    return node(
        QStringLiteral("Window"), 1,
        {{QStringLiteral("name"), QStringLiteral("main")}, {QStringLiteral("text"), QStringLiteral("Monkey")}},
        {node(QStringLiteral("Form"), 100, {{QStringLiteral("name"), QStringLiteral("fields")}}, {std::move(folder)}),
         std::move(dialog), std::move(ring), std::move(idle)});
}

// Every kind but Probe gets this window. Its Grid 406 holds fields 400 and 402 (widgets 401 and
// 403, items from 403000) and a cancel Button 404, and Dialog 407 holds one accept Action 408. The
// title becomes the window's text.
TreeNode secondWindow(const QString& title)
{
    std::vector<TreeNode> grid;
    append(grid, field(400, 0, QStringLiteral("Edit"), {}, {}));
    append(grid, field(402, 1, QStringLiteral("ComboBox"), {}, {},
                       items(403000, {QStringLiteral("u"), QStringLiteral("v")})));
    grid.push_back(node(
        QStringLiteral("Button"), 404,
        at(1, 2, 10,
           {{QStringLiteral("name"), QStringLiteral("cancel")}, {QStringLiteral("text"), QStringLiteral("Cancel")}})));
    return node(QStringLiteral("Window"), 2,
                {{QStringLiteral("name"), QStringLiteral("second")}, {QStringLiteral("text"), title}},
                {node(QStringLiteral("Form"), 405, {{QStringLiteral("name"), QStringLiteral("second")}},
                      {node(QStringLiteral("Grid"), 406, {}, std::move(grid))}),
                 node(QStringLiteral("Dialog"), 407, {{QStringLiteral("active"), QStringLiteral("1")}},
                      {node(QStringLiteral("Action"), 408,
                            {{QStringLiteral("name"), QStringLiteral("accept")},
                             {QStringLiteral("active"), QStringLiteral("1")}})})});
}

// The constructor adds this TopMenu 6 for every kind but Child and Probe. It has a File group 7
// with Save, a separator and Exit, and an Edit group 11 with Copy, Paste and Find.
TreeNode shared()
{
    const auto command = [](const QString& tag, int id, const QString& name, const QString& text) {
        return node(tag, id, {{QStringLiteral("name"), name}, {QStringLiteral("text"), text}});
    };
    return node(
        QStringLiteral("TopMenu"), 6, {},
        {node(QStringLiteral("TopMenuGroup"), 7, {{QStringLiteral("text"), QStringLiteral("&File")}},
              {command(QStringLiteral("TopMenuCommand"), 8, QStringLiteral("accept"), QStringLiteral("&Save")),
               node(QStringLiteral("TopMenuSeparator"), 9),
               command(QStringLiteral("TopMenuCommand"), 10, QStringLiteral("close"), QStringLiteral("E&xit"))}),
         node(QStringLiteral("TopMenuGroup"), 11, {{QStringLiteral("text"), QStringLiteral("&Edit")}},
              {command(QStringLiteral("TopMenuCommand"), 12, QStringLiteral("editcopy"), QStringLiteral("&Copy")),
               command(QStringLiteral("TopMenuCommand"), 13, QStringLiteral("editpaste"), QStringLiteral("&Paste")),
               command(QStringLiteral("TopMenuCommand"), 14, QStringLiteral("find"), QStringLiteral("&Find"))})});
}
} // namespace

// Puts the value, passed through escapeEventValue, between double quotes; description and update
// use it for each attribute value.
QString quotedValue(const QString& value)
{
    return QLatin1Char('"') + escapeEventValue(value) + QLatin1Char('"');
}

// Writes the tag, the id, a brace list of {name "value"} pairs and a brace list of the children's
// descriptions, each entry followed by a space. A Label 5 with one text attribute and no children
// comes out as Label 5 {{text "…"} } {}, with the escaped text between the quotes. Attributes come
// out in name order, as QMap iterates, not in the order they were given.
QString TreeNode::description() const
{
    QString text = tag + QLatin1Char(' ') + QString::number(id) + QStringLiteral(" {");
    for (auto attribute = attributes.cbegin(); attribute != attributes.cend(); ++attribute)
        text += QLatin1Char('{') + attribute.key() + QLatin1Char(' ') + quotedValue(attribute.value())
                + QStringLiteral("} ");
    text += QStringLiteral("} {");
    for (const TreeNode& child : children)
        text += QLatin1Char('{') + child.description() + QStringLiteral("} ");
    return text + QLatin1Char('}');
}

// Both the container and the child take this name from here, so the name a container registers and
// the one a child joins always match.
const QString MonkeyTree::containerName = QStringLiteral("box");

// The tree grows by kind. Probe stops at the bare root, and every other kind gets the default
// keys. Child skips the TopMenu and ToolBar. Every kind but Whole then becomes a container or a
// child showing window 2, and Whole gets the style, the start menu and both windows.
MonkeyTree::MonkeyTree(Kind kind, const QString& title)
{
    const auto command = [](const QString& tag, int id, const QString& name, const QString& text) {
        return node(tag, id, {{QStringLiteral("name"), name}, {QStringLiteral("text"), text}});
    };
    const auto defaultKey = [](int id, const QString& name, const QString& key) {
        return node(QStringLiteral("ActionDefault"), id,
                    {{QStringLiteral("name"), name}, {QStringLiteral("acceleratorName"), key}});
    };
    // Id 0 is the root: remove refuses it, ids leaves it out, and update(0, ...) is how the
    // runtime status changes.
    m_Root = node(QStringLiteral("UserInterface"), 0,
                  {{QStringLiteral("name"), title.toLower()},
                   {QStringLiteral("text"), title},
                   {QStringLiteral("runtimeStatus"), QStringLiteral("interactive")}});
    if (kind == Kind::Probe)
        return;
    m_Root.children.push_back(node(QStringLiteral("ActionDefaultList"), 3, {},
                                   {defaultKey(4, QStringLiteral("accept"), QStringLiteral("F2")),
                                    defaultKey(5, QStringLiteral("cancel"), QStringLiteral("ESCAPE")),
                                    defaultKey(60, QStringLiteral("interrupt"), QStringLiteral("CONTROL-B"))}));
    if (kind != Kind::Child) {
        m_Root.children.push_back(shared());
        m_Root.children.push_back(
            node(QStringLiteral("ToolBar"), 15, {},
                 {command(QStringLiteral("ToolBarItem"), 16, QStringLiteral("accept"), QStringLiteral("Save")),
                  command(QStringLiteral("ToolBarItem"), 17, QStringLiteral("find"), QStringLiteral("Find")),
                  node(QStringLiteral("ToolBarSeparator"), 18),
                  command(QStringLiteral("ToolBarItem"), 19, QStringLiteral("nextrow"), QStringLiteral("Next")),
                  command(QStringLiteral("ToolBarItem"), 29, QStringLiteral("editcut"), QStringLiteral("Cut"))}));
    }
    if (kind != Kind::Whole) {
        // The container registers its name, a child joins it by that name; each shows a window of a few fields.
        const bool child = kind == Kind::Child;
        m_Root.attributes.insert(QStringLiteral("type"), child ? QStringLiteral("child") : QStringLiteral("container"));
        // For a container, the name inserted here replaces the lower-cased title set above; for a
        // child, the key is container instead.
        m_Root.attributes.insert(child ? QStringLiteral("container") : QStringLiteral("name"), containerName);
        // Window 2 and its Edit field 400 are the window and focus these kinds start with.
        m_Root.attributes.insert(QStringLiteral("currentWindow"), QStringLiteral("2"));
        m_Root.attributes.insert(QStringLiteral("focus"), QStringLiteral("400"));
        m_Root.children.push_back(secondWindow(title));
        return;
    }
    // Focus 200 is the Edit field on the fields page of window 1.
    m_Root.attributes.insert(QStringLiteral("currentWindow"), QStringLiteral("1"));
    m_Root.attributes.insert(QStringLiteral("focus"), QStringLiteral("200"));
    // The style comes before the menus it places, as the runtime sends it.
    m_Root.children.insert(m_Root.children.begin() + 1,
                           node(QStringLiteral("Style"), 61, {{QStringLiteral("name"), QStringLiteral("Window")}},
                                {node(QStringLiteral("StyleAttribute"), 62,
                                      {{QStringLiteral("name"), QStringLiteral("startMenuPosition")},
                                       {QStringLiteral("value"), QStringLiteral("menu")}}),
                                 node(QStringLiteral("StyleAttribute"), 63,
                                      {{QStringLiteral("name"), QStringLiteral("ringMenuPosition")},
                                       {QStringLiteral("value"), QStringLiteral("right")}})}));
    // After the insert, the root's children run ActionDefaultList, Style, TopMenu and ToolBar. The
    // StartMenu, window 1 and window 2 then follow in the order pushed here.
    m_Root.children.push_back(node(
        QStringLiteral("StartMenu"), 20, {{QStringLiteral("text"), QStringLiteral("Programs")}},
        {node(QStringLiteral("StartMenuGroup"), 21, {{QStringLiteral("text"), QStringLiteral("&Orders")}},
              {command(QStringLiteral("StartMenuCommand"), 22, QStringLiteral("new"), QStringLiteral("New order")),
               node(QStringLiteral("StartMenuSeparator"), 23),
               command(QStringLiteral("StartMenuCommand"), 24, QStringLiteral("list"), QStringLiteral("List"))}),
         node(QStringLiteral("StartMenuGroup"), 25, {{QStringLiteral("text"), QStringLiteral("&Stock")}},
              {command(QStringLiteral("StartMenuCommand"), 26, QStringLiteral("count"), QStringLiteral("Count"))})}));
    m_Root.children.push_back(mainWindow());
    m_Root.children.push_back(secondWindow(QStringLiteral("Second")));
}

// The whole tree goes as one append under id 0, in command 0; MonkeyRuntime numbers its later
// commands from 1.
QString MonkeyTree::buildCommand() const
{
    return QStringLiteral("om 0 {{an 0 ") + m_Root.description() + QStringLiteral("}}\n");
}

// The search leaves the tree unchanged, so the const version reuses findNode. A pointer into a
// children list stops pointing at its node once append, remove or restore adds a node to that list
// or takes one out.
const TreeNode* MonkeyTree::find(int id) const
{
    return const_cast<MonkeyTree*>(this)->findNode(id);
}

TreeNode* MonkeyTree::findNode(int id)
{
    // Searches depth first over an explicit stack. Children are pushed in order and popped last
    // first, so a later sibling's subtree is searched before an earlier one. With a duplicate id,
    // the first node reached wins; an unknown id gives nullptr.
    std::vector<TreeNode*> pending{&m_Root};
    while (!pending.empty()) {
        TreeNode* current = pending.back();
        pending.pop_back();
        if (current->id == id)
            return current;
        for (TreeNode& child : current->children)
            pending.push_back(&child);
    }
    return nullptr;
}

QList<int> MonkeyTree::ids() const
{
    return idsOf({});
}

// An empty tag list matches every tag. The root's id 0 is never listed, the result comes out
// ascending whatever the walk order, and a duplicate id would appear twice.
QList<int> MonkeyTree::idsOf(const QStringList& tags) const
{
    QList<int> found;
    std::vector<const TreeNode*> pending{&m_Root};
    while (!pending.empty()) {
        const TreeNode* current = pending.back();
        pending.pop_back();
        if (current->id != 0 && (tags.isEmpty() || tags.contains(current->tag)))
            found.append(current->id);
        for (const TreeNode& child : current->children)
            pending.push_back(&child);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Changes the node's attribute and returns the matching order: update(0, "runtimeStatus",
// "interactive") gives {un 0 {{runtimeStatus "…"}}}, with the escaped value in the quotes. An
// unknown id changes nothing and gives an empty string, which MonkeyRuntime::send drops.
QString MonkeyTree::update(int id, const QString& name, const QString& value)
{
    TreeNode* target = findNode(id);
    if (!target)
        return QString();
    target->attributes.insert(name, value);
    return QStringLiteral("{un %1 {{%2 %3}}}").arg(QString::number(id), name, quotedValue(value));
}

// Like update, but returns no order: it is for values the client reported, which it already shows.
// An unknown id is ignored.
void MonkeyTree::remember(int id, const QString& name, const QString& value)
{
    if (TreeNode* target = findNode(id))
        target->attributes.insert(name, value);
}

// Id 0, the root, cannot be removed and gives an empty string, as an unknown id does.
QString MonkeyTree::remove(int id)
{
    if (id == 0)
        return QString();
    std::vector<TreeNode*> pending{&m_Root};
    while (!pending.empty()) {
        TreeNode* parent = pending.back();
        pending.pop_back();
        for (auto child = parent->children.begin(); child != parent->children.end(); ++child) {
            // The whole subtree goes into m_Removed with its node, kept with the parent's id so
            // that restore can put it back. Returning right after the erase means the stack's
            // pointers are never used once the list has changed.
            if (child->id == id) {
                m_Removed.push_back({parent->id, std::move(*child)});
                parent->children.erase(child);
                return QStringLiteral("{rn %1}").arg(id);
            }
            pending.push_back(&*child);
        }
    }
    return QString();
}

// Only removed nodes whose parent is in the tree now can come back. The rest wait until their
// parent returns, such as a node taken from a subtree that was itself removed later.
QString MonkeyTree::restore(double pick)
{
    std::vector<std::size_t> possible;
    for (std::size_t index = 0; index < m_Removed.size(); ++index)
        if (findNode(m_Removed[index].parentId))
            possible.push_back(index);
    if (possible.empty())
        return QString();
    // pick is taken as a share of the candidates: with three of them, 0.5 takes index 1. A pick of
    // 1.0 would give 3, and std::min keeps it at the last index, 2.
    const std::size_t chosen = possible[std::min(possible.size() - 1, std::size_t(pick * double(possible.size())))];
    RemovedNode removed = std::move(m_Removed[chosen]);
    m_Removed.erase(m_Removed.begin() + std::ptrdiff_t(chosen));
    // The node comes back as its parent's last child, not where it was, and the order sent says
    // the same.
    return append(removed.parentId, std::move(removed.node));
}

// Returns {an parentId description} and puts the node last among the parent's children. With no
// such parent, the node is dropped and the order is empty.
QString MonkeyTree::append(int parentId, TreeNode node)
{
    TreeNode* parent = findNode(parentId);
    if (!parent)
        return QString();
    const QString order = QStringLiteral("{an %1 %2}").arg(QString::number(parentId), node.description());
    parent->children.push_back(std::move(node));
    return order;
}
