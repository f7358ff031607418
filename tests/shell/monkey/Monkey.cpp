/*
 * Drives the random session against the client: each step() draws one weighted action, either
 * something a person does to the client's windows through XInput or a change that one runtime
 * sends from its tree, then lets every runtime answer and gathers its notes into the step's
 * description. Every choice comes from m_Random, seeded once, so each call to uniform() or below()
 * advances the same sequence. m_Runtime is shared state: step() sets it through chooseRuntime()
 * before the action runs, and the runtime actions send to it through sent().
 */
#include "tests/shell/monkey/Monkey.h"

#include <QCoreApplication>
#include <QHash>
#include <algorithm>

#include "tests/shell/monkey/ClientProcess.h"
#include "tests/shell/monkey/MonkeyRuntime.h"

namespace {
// The attributes the runtime changes, by the tags of the nodes that take them.
const QList<std::pair<QStringList, QStringList>>& attributesByTag()
{
    // Each row pairs a group of tags with the attributes those nodes may change. "value" stands
    // three times in the first row, so it takes three of that row's nine entries.
    static const QList<std::pair<QStringList, QStringList>> table = {
        {{"FormField", "Value"},
         {"value", "value", "value", "active", "hidden", "notifyEdit", "include", "dialogType", "isNull"}},
        {{"Edit", "ButtonEdit", "DateEdit", "RipFIELD_BMP"},
         {"picture", "maxLength", "shift", "isPassword", "autoNext", "justify", "comment", "color", "bold", "underline",
          "reverse", "image", "action", "format", "width", "hidden"}},
        {{"ComboBox", "RadioGroup", "CheckBox"},
         {"text", "orientation", "valueChecked", "valueUnchecked", "sizePolicy", "comment", "color", "action",
          "hidden"}},
        {{"TextEdit"}, {"scrollBars", "wantReturns", "wantTabs", "stretch", "height", "color"}},
        {{"Label"}, {"text", "justify", "color", "sizePolicy", "hidden", "bold"}},
        {{"Image"}, {"image", "stretch", "autoScale", "pixelWidth", "pixelHeight", "hidden"}},
        {{"ProgressBar"}, {"valueMin", "valueMax", "color"}},
        {{"RipRADIO", "RipCHECK", "RipCOMBO", "RipBUTTON", "RipBMP", "RipLABEL"},
         {"config", "className", "justify", "color"}},
        {{"Item"}, {"text", "name"}},
        {{"Button"}, {"text", "image", "active", "hidden", "comment"}},
        {{"Table", "Matrix", "ScrollGrid"},
         {"size", "offset", "pageSize", "currentRow", "currentColumn", "active", "dialogType", "hidden",
          "wantFixedPageSize"}},
        {{"TableColumn"}, {"text", "hidden", "unsortable", "unsizable", "unmovable", "unhidable"}},
        {{"CanvasRectangle", "CanvasCircle", "CanvasLine", "CanvasOval", "CanvasArc", "CanvasPolygon", "CanvasText"},
         {"startX", "startY", "endX", "endY", "diameter", "fillColor", "text", "xyList", "width", "comment",
          "startDegrees", "extentDegrees", "anchor"}},
        {{"Canvas"}, {"width", "height", "hidden"}},
        {{"Action", "MenuAction", "ToolBarItem", "TopMenuCommand", "StartMenuCommand", "TopMenuGroup", "StartMenuGroup",
          "IdleAction"},
         {"text", "active", "hidden", "image", "comment", "acceleratorName", "defaultView", "disabled", "timeout"}},
        {{"Menu"}, {"text", "active", "comment", "hidden"}},
        {{"Page", "Group", "Folder", "Grid", "HBox", "VBox", "Form", "Window"}, {"hidden", "text", "image", "active"}},
        {{"StyleAttribute"}, {"value"}},
        {{"UserInterface"}, {"text", "currentWindow", "fieldSelection"}},
        {{"Message"}, {"text", "type"}},
        {{"Dialog"}, {"active"}},
    };
    // A function-local static, built once on the first call; C++ makes that first build safe when
    // several threads call at once.
    return table;
}

// Returns the attributes of the first row whose tags hold the tag. A tag no row names gets only
// "text" and "hidden", e.g. "Foo" gives {"text", "hidden"}, while "Label" gives its six.
QStringList attributesOf(const QString& tag)
{
    for (const auto& [tags, attributes] : attributesByTag())
        if (tags.contains(tag))
            return attributes;
    // The fallback keeps update() from ever drawing from an empty list.
    return {QStringLiteral("text"), QStringLiteral("hidden")};
}

// Attributes that take one of a few words.
const QHash<QString, QStringList>& wordsOf()
{
    // Most lists hold an empty word and words outside what the attribute usually takes
    // ("nonsense", "nosuchimage", "999"), so the client also meets values it cannot use.
    static const QHash<QString, QStringList> words = {
        {"picture", {"", "###", "AA-##", "XXXX-XXXX", "##.##"}},
        {"shift", {"up", "down", "none"}},
        {"justify", {"left", "center", "right"}},
        {"format", {"dd/mm/yyyy", "mm/dd/yy", "yyyy-mm-dd", ""}},
        {"action", {"accept", "find", "cancel", "nothing", ""}},
        {"orientation", {"horizontal", "vertical"}},
        {"valueChecked", {"Y", "1", "yes"}},
        {"valueUnchecked", {"N", "0", "no"}},
        {"sizePolicy", {"fixed", "dynamic", "initial"}},
        {"scrollBars", {"none", "vertical", "horizontal", "both"}},
        {"stretch", {"none", "x", "y", "both"}},
        {"dialogType", {"Input", "InputArray", "DisplayArray", "Construct"}},
        {"include", {"a|b|c", "one|two", "", "x"}},
        {"config", {"smiley F4", "F4", "Y Yes N No", "Y N {Sure thing}", "accept", "smiley find", "", "a {b c} d"}},
        {"className", {"KEY", ""}},
        {"xyList", {"100 200 300 400 500 600", "1 2", "", "0 0 1000 1000 0 1000 500 500"}},
        {"anchor", {"n", "ne", "e", "se", "s", "sw", "w", "nw", "center"}},
        {"acceleratorName", {"F5", "CONTROL-K", "ESCAPE", "F2", ""}},
        {"defaultView", {"yes", "no"}},
        {"type", {"error", ""}},
        {"name", {"a", "b", "c", "new"}},
        {"currentWindow", {"1", "2", "999"}},
        {"image", {"smiley", "accept", "nosuchimage", "", "cancel"}},
        {"color", {"red", "blue", "#00ff00", "nonsense", "", "highLight"}},
        {"fillColor", {"red", "blue", "#00ff00", "nonsense", ""}},
    };
    return words;
}

// What a root's attributes take: which container it is or joins, and whether it is one.
const QHash<QString, QStringList>& rootWordsOf()
{
    // Used only by changeRoot(), for the root (node 0), and it only asks for these three keys, so
    // value() always finds a list there. MonkeyTree::containerName lets a child join a container
    // that exists; "elsewhere" and "" lead nowhere.
    static const QHash<QString, QStringList> words = {
        {"type", {"container", "child", "", "normal"}},
        {"container", {MonkeyTree::containerName, "elsewhere", ""}},
        {"name", {MonkeyTree::containerName, "elsewhere", "monkey", ""}},
    };
    return words;
}

// valueFor() gives these 0 or 1, and now and then "2", which is neither.
const QStringList flags = {"active",    "hidden",    "notifyEdit",        "isNull",        "isPassword",
                           "autoNext",  "bold",      "underline",         "reverse",       "wantReturns",
                           "wantTabs",  "autoScale", "wantFixedPageSize", "unsortable",    "unsizable",
                           "unmovable", "unhidable", "disabled",          "fieldSelection"};

// The keys the person presses, in xdotool's names.
const QStringList keyNames = {"a",         "b",          "x",
                              "1",         "7",          "Tab",
                              "shift+Tab", "Return",     "Escape",
                              "space",     "Up",         "Down",
                              "Left",      "Right",      "Page_Up",
                              "Page_Down", "Home",       "End",
                              "Delete",    "BackSpace",  "Insert",
                              "F1",        "F2",         "F4",
                              "F10",       "shift+F10",  "Menu",
                              "ctrl+c",    "ctrl+v",     "ctrl+x",
                              "ctrl+a",    "ctrl+z",     "ctrl+Home",
                              "ctrl+End",  "alt+f",      "alt+e",
                              "alt+r",     "alt+m",      "alt+o",
                              "ctrl+b",    "KP_Decimal", "KP_Enter",
                              "shift+Up",  "shift+End",  "ctrl+shift+F12",
                              "alt+Down",  "ctrl+Tab",   "ctrl+Page_Down",
                              "F3",        "F5",         "shift+Return"};
// The keys that go from window to window in a container's workspace, beside ctrl+Tab above.
const QStringList windowKeys = {"ctrl+F6", "ctrl+shift+Tab", "ctrl+shift+F6"};

// Characters the person types; xdotool would take a leading "-" for an option of its own.
const QString typed = QStringLiteral("abcxyzABC0123456789 /.,;:#@-");

// The decorations of the fields the runtime adds.
const QStringList fieldTags = {"Edit",     "ButtonEdit", "DateEdit",  "ComboBox",    "CheckBox",     "RadioGroup",
                               "TextEdit", "Label",      "Image",     "ProgressBar", "RipFIELD_BMP", "RipRADIO",
                               "RipCHECK", "RipCOMBO",   "RipBUTTON", "RipBMP",      "RipLABEL"};
} // namespace

// The runtimes must not be empty: first() gives the starting m_Runtime, and chooseRuntime() falls
// back to it.
Monkey::Monkey(quint32 seed, const QList<MonkeyRuntime*>& runtimes, const QString& filesFolder)
    : m_Random(seed)
    , m_Runtimes(runtimes)
    , m_Runtime(runtimes.first())
    , m_FilesFolder(filesFolder)
{}

// A number in [0, 1); every weighted choice below compares it with shares.
double Monkey::uniform()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_Random);
}

// A whole number in [0, count); for a count of 0 or less it draws nothing and gives 0, so
// ids.value(below(0)) falls to value()'s default (0, or -1 where one is passed).
int Monkey::below(int count)
{
    return count > 0 ? std::uniform_int_distribution<int>(0, count - 1)(m_Random) : 0;
}

// Picks one action by roulette over the shares and returns what it did, followed by each runtime's
// notes.
QString Monkey::step()
{
    // Shares in per cent of the person's and the runtime's steps.
    const struct
    {
        // Relative weight; the shares add up to 106.8, not 100, and each counts only against that
        // total.
        double share;
        // The action, as a pointer to a member that returns its own description.
        QString (Monkey::*take)();
    } steps[] = {{25, &Monkey::click},   {6, &Monkey::drag},    {5, &Monkey::wheel},          {24, &Monkey::key},
                 {10, &Monkey::type},    {2, &Monkey::raise},   {11, &Monkey::update},        {4, &Monkey::remove},
                 {4, &Monkey::restore},  {3, &Monkey::add},     {2.5, &Monkey::switchStatus}, {2, &Monkey::moveFocus},
                 {2, &Monkey::raiseBox}, {0.8, &Monkey::burst}, {2.5, &Monkey::reconnect},    {3, &Monkey::changeRoot}};
    double total = 0;
    for (const auto& each : steps)
        total += each.share;
    // A point in [0, 106.8): for pick 32.0, click takes 25 (7 left), drag takes 6 (1 left), and 1
    // < 5 falls on wheel.
    double pick = uniform() * total;
    for (const auto& each : steps) {
        if (pick < each.share) {
            // Chosen before the action so that the runtime actions, which use m_Runtime, send to
            // it; for the person's actions it only decides which runtime waits.
            MonkeyRuntime& chosen = chooseRuntime();
            QStringList done = {(this->*each.take)()};
            for (MonkeyRuntime* runtime : std::as_const(m_Runtimes)) {
                // Only the chosen runtime is given readWaitMs to answer; the others get 0.
                runtime->answer(runtime == &chosen ? MonkeyRuntime::readWaitMs : 0);
                // Notes are taken from every runtime, chosen or not.
                for (const QString& note : runtime->takeNotes())
                    done.append(QStringLiteral("runtime %1: %2").arg(runtime->title(), note));
            }
            return done.join(QStringLiteral("; "));
        }
        pick -= each.share;
    }
    return QString();
}

// The person

namespace {
// The client's windows that the person uses: not its own window, which the monkey leaves alone.
bool isClientWindow(const XInput::TopLevel& window)
{
    // Leaves out this test's own windows (by pid), the client's own window (by title), and windows
    // with no area, at which no point can be aimed.
    return window.pid != QCoreApplication::applicationPid() && !window.title.contains(ClientProcess::monitorTitle())
           && !window.geometry.isEmpty();
}

// Where in the list of the screen's windows the window that `pick` chooses among the client's stands: the
// topmost one half of the time (pop-ups and boxes open there); -1 when the client shows none.
qsizetype chooseWindow(const QList<XInput::TopLevel>& all, double pick)
{
    // Positions in `all` of the client's windows, bottom first, so the last is the topmost.
    QList<qsizetype> clients;
    for (qsizetype index = 0; index < all.size(); ++index)
        if (isClientWindow(all.at(index)))
            clients.append(index);
    if (clients.isEmpty())
        return -1;
    // Below 0.5 the topmost wins; above, the rest of the range spreads over all of them. With four
    // windows, pick 0.8 gives (0.3 × 2 × 4) = 2.4, position 2; min() keeps a pick near 1 (giving
    // 3.99...) at the last position.
    return pick < 0.5 ? clients.last()
                      : clients.at(std::min(clients.size() - 1, qsizetype((pick - 0.5) * 2 * double(clients.size()))));
}

// The client's windows that the person uses, the topmost first.
QList<XInput::TopLevel> clientWindowsFromTop()
{
    QList<XInput::TopLevel> windows = XInput::topLevels();
    // Same test as chooseWindow(), so both see the same windows.
    windows.removeIf([](const XInput::TopLevel& each) { return !isClientWindow(each); });
    // topLevels() lists from the bottom; reversed, the topmost comes first.
    std::reverse(windows.begin(), windows.end());
    return windows;
}
} // namespace

// Aims at the fractions x and y of a window that chooseWindow() picks, then gives the point to
// whatever window lies on top there.
std::optional<Monkey::Target> Monkey::target(double pick, double x, double y) const
{
    const QList<XInput::TopLevel> all = XInput::topLevels();
    const qsizetype chosen = chooseWindow(all, pick);
    if (chosen < 0)
        return std::nullopt;
    const XInput::TopLevel& aimedAt = all.at(chosen);
    // Scaling by width - 1 and height - 1 keeps the point inside: for 100x50 at (10,20) and x = y
    // = 0.5, the point is (10 + 49, 20 + 24) = (59, 44).
    const QPoint point = aimedAt.geometry.topLeft()
                         + QPoint(int(x * (aimedAt.geometry.width() - 1)), int(y * (aimedAt.geometry.height() - 1)));
    // The point belongs to the window on top there; the client's own window is left alone.
    for (qsizetype above = all.size() - 1; above >= chosen; --above) {
        const XInput::TopLevel& window = all.at(above);
        if (!window.geometry.contains(point) || window.pid == QCoreApplication::applicationPid())
            continue;
        // A point that falls on the client's own window is no target at all, so the monkey never
        // clicks there.
        if (window.title.contains(ClientProcess::monitorTitle()))
            return std::nullopt;
        return Target{window, point};
    }
    return std::nullopt;
}

// For keys and raising: the chosen window's center, without asking what lies over it.
std::optional<Monkey::Target> Monkey::window(double pick) const
{
    const QList<XInput::TopLevel> all = XInput::topLevels();
    const qsizetype chosen = chooseWindow(all, pick);
    if (chosen < 0)
        return std::nullopt;
    return Target{all.at(chosen), all.at(chosen).geometry.center()};
}

// Renders a target for the step's description, or says that there was none.
QString Monkey::describe(const std::optional<Target>& target)
{
    if (!target)
        return QStringLiteral("nowhere (no window of the client there)");
    const QRect& geometry = target->window.geometry;
    // In one pass: the title is the client's, it may hold "%1".
    return QStringLiteral("(%1,%2) in \"%3\" %4")
        .arg(QString::number(target->point.x()), QString::number(target->point.y()), target->window.title,
             QStringLiteral("%1x%2+%3+%4")
                 .arg(geometry.width())
                 .arg(geometry.height())
                 .arg(geometry.x())
                 .arg(geometry.y()));
}

// Always three draws in the same order, whether or not a window is found.
std::optional<Monkey::Target> Monkey::aim()
{
    const double pick = uniform();
    const double x = uniform();
    const double y = uniform();
    return target(pick, x, y);
}

// A target-less step presses nothing; the window is focused first so that the key goes to it.
void Monkey::press(const std::optional<Target>& where, const QString& key)
{
    if (!where)
        return;
    XInput::focusWindow(where->window.id);
    XInput::keys({key});
}

QString Monkey::click()
{
    const double buttonPick = uniform();
    // Button 1 for 70% of the draws, 3 for 22% (0.7 to 0.92) and 2 for the remaining 8%.
    const int button = buttonPick < 0.7 ? 1 : buttonPick < 0.92 ? 3 : 2;
    // One in five clicks is a double click.
    const int repeat = uniform() < 0.2 ? 2 : 1;
    const std::optional<Target> where = aim();
    if (where)
        XInput::clickAt(where->point, button, repeat);
    return QStringLiteral("click button %1 x%2 at %3").arg(button).arg(repeat).arg(describe(where));
}

// Every number is drawn before either target is looked up, so a missing window does not change how
// many draws a drag takes.
QString Monkey::drag()
{
    const int button = uniform() < 0.85 ? 1 : 2;
    const double pick = uniform();
    const double x = uniform();
    const double y = uniform();
    // Mostly within one window, else into another.
    const double toPick = uniform() < 0.8 ? pick : uniform();
    const double toX = uniform();
    const double toY = uniform();
    const std::optional<Target> from = target(pick, x, y);
    const std::optional<Target> to = target(toPick, toX, toY);
    // A drag needs both ends; otherwise only the description is returned.
    if (from && to)
        XInput::dragAt(from->point, to->point, button);
    return QStringLiteral("drag button %1 from %2 to %3").arg(button).arg(describe(from), describe(to));
}

QString Monkey::wheel()
{
    // In X, buttons 4 and 5 are the wheel's up and down; each turn is one click of them.
    const int button = uniform() < 0.5 ? 4 : 5;
    const int turns = 1 + below(4);
    const std::optional<Target> where = aim();
    if (where)
        XInput::clickAt(where->point, button, turns);
    return QStringLiteral("wheel %1 x%2 at %3")
        .arg(button == 4 ? QStringLiteral("up") : QStringLiteral("down"))
        .arg(turns)
        .arg(describe(where));
}

QString Monkey::key()
{
    // Window-switching keys join the ordinary ones, so each name in both lists is equally likely.
    const QString name = oneOf(keyNames + windowKeys);
    const std::optional<Target> where = window(uniform());
    press(where, name);
    return QStringLiteral("key %1 in %2").arg(name, describe(where));
}

// Types 1 to 8 characters from `typed` into a window's center.
QString Monkey::type()
{
    QString text;
    for (int length = 1 + below(8); length > 0; --length)
        text += typed.at(below(int(typed.size()) - (text.isEmpty() ? 1 : 0)));
    const std::optional<Target> where = window(uniform());
    if (where) {
        XInput::focusWindow(where->window.id);
        XInput::type(text);
    }
    return QStringLiteral("type \"%1\" in %2").arg(text, describe(where));
}

// Presses Escape in each client window from the top, and on some calls also closes windows and
// presses Return; it returns everything it did.
QString Monkey::closeWhatIsOpen()
{
    // Every window, from the top: without a window manager, a window the client raises may lie over its own
    // box, and a box over a dialog closes first.
    QStringList pressed;
    // The list is read again for each pass, since an earlier pass may have closed windows.
    for (const XInput::TopLevel& window : clientWindowsFromTop()) {
        const Target where{window, window.geometry.center()};
        press(where, QStringLiteral("Escape"));
        pressed.append(QStringLiteral("key Escape in ") + describe(where));
    }
    // A box that takes no keys (a message box of an application that ended, whose keys go nowhere) closes
    // by the window manager's close button, as the person then closes it.
    if (++m_ClosingRounds % 2 == 0) {
        // m_ClosingRounds counts every call: every second call also asks each window to close.
        for (const XInput::TopLevel& window : clientWindowsFromTop()) {
            XInput::closeWindow(window.id);
            pressed.append(QStringLiteral("close ") + describe(Target{window, window.geometry.center()}));
        }
    }
    // A box that Escape does not close takes Return (a question that has no answer for Escape). With several
    // applications it may lie below their windows, which it blocks meanwhile: every window gets it, from the top.
    if (m_ClosingRounds % 3 == 0) {
        // Every third call also presses Return, so the sixth call does all three passes.
        for (const XInput::TopLevel& window : clientWindowsFromTop()) {
            const Target where{window, window.geometry.center()};
            press(where, QStringLiteral("Return"));
            pressed.append(QStringLiteral("key Return in ") + describe(where));
        }
    }
    return pressed.join(QStringLiteral("; ")) + QStringLiteral(" (to close what is open)");
}

// Raises the chosen window, which may change which window lies on top for the next steps.
QString Monkey::raise()
{
    const std::optional<Target> where = window(uniform());
    if (where)
        XInput::raiseWindow(where->window.id);
    return QStringLiteral("raise %1").arg(describe(where));
}

// The runtimes

MonkeyRuntime& Monkey::chooseRuntime()
{
    // The first runtime's application holds every kind of field; the others meet one another.
    constexpr double wholeShare = 0.4;
    // Below 0.4 the first runtime is taken; the rest of the range spreads over the others. With
    // three runtimes (two others), pick 0.7 gives (0.3 / 0.6) × 2 = 1, runtime 2; min() keeps
    // picks near 1 in range. With one runtime, the first always.
    const double pick = uniform();
    const int others = int(m_Runtimes.size()) - 1;
    m_Runtime = pick < wholeShare || others == 0
                    ? m_Runtimes.first()
                    : m_Runtimes.at(1 + std::min(others - 1, int((pick - wholeShare) / (1 - wholeShare) * others)));
    return *m_Runtime;
}

// Sends the orders through m_Runtime when it is connected and describes them; empty orders are
// dropped from the description only, not from what is sent.
QString Monkey::sent(const QStringList& orders)
{
    const QString runtime = QStringLiteral("runtime %1: ").arg(m_Runtime->title());
    if (!m_Runtime->isConnected())
        return runtime + QStringLiteral("not connected");
    m_Runtime->send(orders);
    QStringList given = orders;
    given.removeAll(QString());
    return runtime + (given.isEmpty() ? QStringLiteral("nothing to send") : given.join(QLatin1Char(' ')));
}

QString Monkey::text()
{
    // Samples with quotes, braces, a dollar, a backslash, newlines, non-ASCII letters, blanks and
    // "%1 %2" markers, which may trip the client's own quoting and formatting.
    static const QStringList samples = {"",
                                        "x",
                                        "Harbour Supplies Ltd",
                                        "12345",
                                        "14/12/2026",
                                        "a\"b{c}$d\\e",
                                        "one\ntwo\nthree",
                                        "Gr\u00fc\u00dfe \u00e9t\u00e9",
                                        "   ",
                                        "%1 %2"};
    // One time in ten, a run of 200 to 999 "w"s instead.
    if (uniform() < 0.1)
        return QString(200 + below(800), QLatin1Char('w'));
    return oneOf(samples);
}

// Words come first, then flags, then numbers; any other attribute takes free text.
QString Monkey::valueFor(const QString& attribute)
{
    if (const auto words = wordsOf().constFind(attribute); words != wordsOf().cend())
        return oneOf(*words);
    if (flags.contains(attribute))
        return uniform() < 0.95 ? QString::number(below(2)) : QStringLiteral("2");
    static const QStringList numbers = {"maxLength", "width",      "height",        "size",         "offset",
                                        "pageSize",  "currentRow", "currentColumn", "startX",       "startY",
                                        "endX",      "endY",       "diameter",      "pixelWidth",   "pixelHeight",
                                        "timeout",   "valueMin",   "valueMax",      "startDegrees", "extentDegrees"};
    // 80% small numbers (0 to 12), 10% up to 1000, 5% "-1", and 5% the limits of a 32-bit int, a
    // number past them, letters or nothing.
    if (numbers.contains(attribute)) {
        const double kind = uniform();
        if (kind < 0.8)
            return QString::number(below(13));
        if (kind < 0.9)
            return QString::number(below(1001));
        if (kind < 0.95)
            return QStringLiteral("-1");
        return oneOf(QStringList{"2147483647", "-2147483648", "abc", "99999999999", ""});
    }
    return text();
}

// Changes one attribute of a random node; with no ids, below() gives 0 and value(0) gives id 0.
QString Monkey::update()
{
    MonkeyTree& tree = m_Runtime->tree();
    const QList<int> ids = tree.ids();
    const TreeNode* node = tree.find(ids.value(below(int(ids.size()))));
    if (!node)
        return QStringLiteral("runtime: no node to change");
    // Whatever attribute is drawn, a StyleAttribute takes a style word instead of valueFor()'s.
    const QString attribute = oneOf(attributesOf(node->tag));
    // A style's attribute takes the words of the style it is.
    const QString value = node->tag == QLatin1String("StyleAttribute")
                              ? oneOf(QStringList{"menu", "tree", "poptree", "right", "left", "top", "none", "bottom"})
                              : valueFor(attribute);
    return sent({tree.update(node->id, attribute, value)});
}

// An empty tree leads to remove(0), as in update().
QString Monkey::remove()
{
    const QList<int> ids = m_Runtime->tree().ids();
    return sent({m_Runtime->tree().remove(ids.value(below(int(ids.size()))))});
}

QString Monkey::restore()
{
    return sent({m_Runtime->tree().restore(uniform())});
}

// Appends a new node of one of six kinds under a random node that can hold it.
QString Monkey::add()
{
    MonkeyTree& tree = m_Runtime->tree();
    // A random id among nodes of these tags, or -1 when the tree has none.
    const auto anyOf = [this, &tree](const QStringList& tags) {
        const QList<int> ids = tree.idsOf(tags);
        return ids.value(below(int(ids.size())), -1);
    };
    // Taken before the switch: every case uses it for the node it adds; the nested nodes of cases
    // 3 take further ids.
    const int id = tree.newId();
    switch (below(6)) {
    case 0:
        return sent({tree.append(anyOf({"ValueList"}), {"Value", id, {{"value", text()}}, {}})});
    case 1:
        return sent({tree.append(anyOf({"ComboBox", "RadioGroup"}),
                                 {"Item", id, {{"name", QStringLiteral("n%1").arg(id)}, {"text", text()}}, {}})});
    case 2:
        return sent(
            {tree.append(anyOf({"Canvas"}), {oneOf(QStringList{"CanvasRectangle", "CanvasCircle", "CanvasText"}),
                                             id,
                                             {{"startX", valueFor("startX")},
                                              {"startY", valueFor("startY")},
                                              {"endX", valueFor("endX")},
                                              {"endY", valueFor("endY")},
                                              {"diameter", valueFor("diameter")},
                                              {"text", text()}},
                                             {}})});
    case 3: {
        const QString tag = oneOf(fieldTags);
        // A field's decoration, placed at a random row from 0 to 29; ComboBox and RadioGroup get
        // one item so that they have something to show.
        TreeNode decoration{
            tag, tree.newId(), {{"posX", "1"}, {"posY", QString::number(below(30))}, {"width", "10"}}, {}};
        if (tag == QLatin1String("ComboBox") || tag == QLatin1String("RadioGroup"))
            decoration.children.push_back({"Item", tree.newId(), {{"name", "k"}, {"text", "Kay"}}, {}});
        return sent(
            {tree.append(anyOf({"Grid"}),
                         {"FormField", id, {{"active", "1"}, {"colName", "new"}, {"value", text()}}, {decoration}})});
    }
    case 4:
        return sent(
            {tree.append(anyOf({"Window"}), {"Message", id, {{"text", text()}, {"type", valueFor("type")}}, {}})});
    default:
        return sent({tree.append(anyOf({"Menu"}),
                                 {"MenuAction", id, {{"name", "new"}, {"text", text()}, {"active", "1"}}, {}})});
    }
}

// Anything but "interactive", even with no root or no such attribute, switches to "interactive";
// "interactive" switches to "processing".
QString Monkey::switchStatus()
{
    const TreeNode* root = m_Runtime->tree().find(0);
    const bool interactive =
        root && root->attributes.value(QStringLiteral("runtimeStatus")) == QLatin1String("interactive");
    return sent({m_Runtime->tree().update(0, QStringLiteral("runtimeStatus"),
                                          interactive ? QStringLiteral("processing") : QStringLiteral("interactive"))});
}

QString Monkey::moveFocus()
{
    MonkeyTree& tree = m_Runtime->tree();
    // Nine times in ten the focus goes to a form field or grid; else to any id. With no ids, focus
    // goes to "0".
    const QList<int> ids = uniform() < 0.9 ? tree.idsOf({"FormField", "Table", "Matrix", "ScrollGrid"}) : tree.ids();
    return sent({tree.update(0, QStringLiteral("focus"), QString::number(ids.value(below(int(ids.size())))))});
}

// Changes the root's type, container or name.
QString Monkey::changeRoot()
{
    // Mostly what ties applications together: the container a child joins, the name a container registers.
    const TreeNode* root = m_Runtime->tree().find(0);
    const QString type = root ? root->attributes.value(QStringLiteral("type")) : QString();
    const QString tie = type == QLatin1String("child")       ? QStringLiteral("container")
                        : type == QLatin1String("container") ? QStringLiteral("name")
                                                             : QString();
    // For a child or a container, its tie is taken 60% of the time; otherwise each of the three
    // attributes is equally likely.
    const QString attribute = !tie.isEmpty() && uniform() < 0.6 ? tie : oneOf(QStringList{"type", "container", "name"});
    return sent({m_Runtime->tree().update(0, attribute, oneOf(rootWordsOf().value(attribute)))});
}

QString Monkey::raiseBox()
{
    MonkeyTree& tree = m_Runtime->tree();
    // 0 to 2 raise a menu shown as a box; 3 to 5 ask the front end for a file dialog.
    const int kind = below(6);
    if (kind < 3) {
        // A menu shown as a message box, a pop-up menu or a dialog of buttons, in one of the windows.
        const QString style = QStringList{"winmsg", "popup", "dialog"}.at(kind);
        TreeNode menu{
            "Menu", tree.newId(), {{"style", style}, {"text", "Box"}, {"comment", text()}, {"active", "1"}}, {}};
        for (const char* name : {"yes", "no", "cancel"})
            menu.children.push_back({"MenuAction",
                                     tree.newId(),
                                     {{"name", name}, {"text", QStringLiteral("&") + name}, {"active", "1"}},
                                     {}});
        const QList<int> windows = tree.idsOf({"Window"});
        // Appended under a random window, or -1 when there is none.
        return sent({tree.append(windows.value(below(int(windows.size())), -1), menu)});
    }
    // A file dialog is a call, not an order; unconnected, sent({}) only reports "not connected".
    if (!m_Runtime->isConnected())
        return sent({});
    // A file dialog, which opens in the scratch folder.
    const QString call = QStringList{"openfile", "savefile", "opendir"}.at(kind - 3);
    const QStringList parameters = call == QLatin1String("opendir")
                                       ? QStringList{m_FilesFolder, QStringLiteral("Pick a folder")}
                                       : QStringList{m_FilesFolder, QStringLiteral("Texts"),
                                                     QStringLiteral("*.txt *.csv"), QStringLiteral("Pick a file")};
    m_Runtime->call(call, parameters);
    // Described here, since the call does not pass through sent().
    return QStringLiteral("runtime %1: front call %2 %3")
        .arg(m_Runtime->title(), call, parameters.join(QStringLiteral(", ")));
}

// Sends 30 to 199 value changes in one command.
QString Monkey::burst()
{
    MonkeyTree& tree = m_Runtime->tree();
    const QList<int> ids = tree.idsOf({"FormField", "Value"});
    QStringList orders;
    for (int count = 30 + below(170); count > 0; --count)
        orders.append(tree.update(ids.value(below(int(ids.size())), -1), QStringLiteral("value"), text()));
    orders.removeAll(QString());
    sent(orders);
    // The count is of the orders left after empty ones were dropped.
    return QStringLiteral("runtime %1: %2 values in one command").arg(m_Runtime->title()).arg(orders.size());
}

QString Monkey::reconnect()
{
    MonkeyRuntime::Start start;
    const double kind = uniform();
    // The kinds do not overlap: below 0.3 in packets, 0.3 to 0.5 compressed, 0.9 and up another
    // protocol version, and 0.5 to 0.9 a plain connection.
    start.encapsulated = kind < 0.3;
    start.compressed = kind >= 0.3 && kind < 0.5;
    start.otherVersion = kind >= 0.9;
    const bool connected = m_Runtime->connect(start);
    return QStringLiteral("runtime %1: closes its connection and connects again%2%3%4: %5")
        .arg(m_Runtime->title(), start.encapsulated ? QStringLiteral(", in packets") : QString(),
             start.compressed ? QStringLiteral(", compressed") : QString(),
             start.otherVersion ? QStringLiteral(", with another protocol version") : QString(),
             connected ? QStringLiteral("connected") : QStringLiteral("not taken"));
}
