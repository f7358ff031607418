/*
 * Holds the protocol's words as shared constants, grouped in namespaces by use: node tags and
 * attribute names, attribute and style values, key and local-action words, object and colour
 * names, settings keys, front-call words with result statuses, handshake items, HTTP words and
 * translated menu texts. Each entry is a C++17 inline variable, so every file that includes the
 * header shares one object per name. The front-call code compares attributes read from a
 * FunctionCall node, such as moduleName, isSystem and isNull, against these texts with plain
 * equality. A changed text changes what every such comparison matches.
 */
#pragma once
// The protocol's vocabulary: every tag, attribute name, attribute value, style
// word, local-action name and front-call name, compared exactly and
// case-sensitively everywhere.

#include <QString>
#include <QStringList>

namespace tags {
// The tag words give node names in the protocol's user-interface tree, spelled as the protocol
// spells them. Equality is exact, so a node tagged "action" would not match Action here.
inline const QString Action = QStringLiteral("Action");
inline const QString ActionDefault = QStringLiteral("ActionDefault");
inline const QString ActionDefaultList = QStringLiteral("ActionDefaultList");
inline const QString Button = QStringLiteral("Button");
inline const QString ButtonEdit = QStringLiteral("ButtonEdit");
inline const QString Canvas = QStringLiteral("Canvas");
inline const QString CanvasArc = QStringLiteral("CanvasArc");
inline const QString CanvasCircle = QStringLiteral("CanvasCircle");
inline const QString CanvasLine = QStringLiteral("CanvasLine");
inline const QString CanvasOval = QStringLiteral("CanvasOval");
inline const QString CanvasPolygon = QStringLiteral("CanvasPolygon");
inline const QString CanvasRectangle = QStringLiteral("CanvasRectangle");
inline const QString CanvasText = QStringLiteral("CanvasText");
inline const QString CheckBox = QStringLiteral("CheckBox");
inline const QString ComboBox = QStringLiteral("ComboBox");
inline const QString DateEdit = QStringLiteral("DateEdit");
inline const QString Dialog = QStringLiteral("Dialog");
inline const QString DialogEvent = QStringLiteral("DialogEvent");
inline const QString DialogInfo = QStringLiteral("DialogInfo");
inline const QString Edit = QStringLiteral("Edit");
inline const QString FieldInfo = QStringLiteral("FieldInfo");
inline const QString Folder = QStringLiteral("Folder");
inline const QString PageControl = QStringLiteral("PageControl");
inline const QString Form = QStringLiteral("Form");
inline const QString FormField = QStringLiteral("FormField");
// The node whose attributes and children FrontCallRegistry::dispatch receives; its children, in
// order, become the parameters that FrontCallModule::parameter reads by index, and its attributes
// supply moduleName, paramCount, returnCount and isSystem.
inline const QString FunctionCall = QStringLiteral("FunctionCall");
// FrontCallRegistry writes this word as a literal inside the result text it builds, not through
// this constant, so changing the text here does not change the events it sends.
inline const QString FunctionCallEvent = QStringLiteral("FunctionCallEvent");
// FrontCallRegistry::addReturnValue also spells this word as a literal in each returned value's
// text; renaming this constant leaves that output unchanged.
inline const QString FunctionCallReturn = QStringLiteral("FunctionCallReturn");
inline const QString Grid = QStringLiteral("Grid");
inline const QString Screen = QStringLiteral("Screen");
inline const QString Group = QStringLiteral("Group");
inline const QString HBox = QStringLiteral("HBox");
inline const QString HLine = QStringLiteral("HLine");
inline const QString IdleAction = QStringLiteral("IdleAction");
inline const QString Image = QStringLiteral("Image");
inline const QString Item = QStringLiteral("Item");
inline const QString Label = QStringLiteral("Label");
inline const QString LocalAction = QStringLiteral("LocalAction");
inline const QString Matrix = QStringLiteral("Matrix");
inline const QString Menu = QStringLiteral("Menu");
inline const QString MenuAction = QStringLiteral("MenuAction");
inline const QString Message = QStringLiteral("Message");
inline const QString Page = QStringLiteral("Page");
inline const QString ProgressBar = QStringLiteral("ProgressBar");
inline const QString RadioGroup = QStringLiteral("RadioGroup");
inline const QString RipBMP = QStringLiteral("RipBMP");
inline const QString RipBUTTON = QStringLiteral("RipBUTTON");
inline const QString RipCHECK = QStringLiteral("RipCHECK");
inline const QString RipCOMBO = QStringLiteral("RipCOMBO");
inline const QString RipFIELD_BMP = QStringLiteral("RipFIELD_BMP");
inline const QString RipLABEL = QStringLiteral("RipLABEL");
inline const QString RipRADIO = QStringLiteral("RipRADIO");
inline const QString ScrollGrid = QStringLiteral("ScrollGrid");
inline const QString SpacerItem = QStringLiteral("SpacerItem");
inline const QString StartMenu = QStringLiteral("StartMenu");
inline const QString StartMenuCommand = QStringLiteral("StartMenuCommand");
inline const QString StartMenuGroup = QStringLiteral("StartMenuGroup");
inline const QString StartMenuSeparator = QStringLiteral("StartMenuSeparator");
inline const QString Style = QStringLiteral("Style");
inline const QString StyleAttribute = QStringLiteral("StyleAttribute");
inline const QString Table = QStringLiteral("Table");
inline const QString TableColumn = QStringLiteral("TableColumn");
inline const QString TextEdit = QStringLiteral("TextEdit");
inline const QString ToolBar = QStringLiteral("ToolBar");
inline const QString ToolBarItem = QStringLiteral("ToolBarItem");
inline const QString ToolBarSeparator = QStringLiteral("ToolBarSeparator");
inline const QString TopMenu = QStringLiteral("TopMenu");
inline const QString TopMenuCommand = QStringLiteral("TopMenuCommand");
inline const QString TopMenuGroup = QStringLiteral("TopMenuGroup");
inline const QString TopMenuSeparator = QStringLiteral("TopMenuSeparator");
inline const QString UserInterface = QStringLiteral("UserInterface");
inline const QString Value = QStringLiteral("Value");
inline const QString ValueList = QStringLiteral("ValueList");
inline const QString VBox = QStringLiteral("VBox");
inline const QString Window = QStringLiteral("Window");
} // namespace tags

namespace attrs {
// The internal attribute names begin with an underscore, unlike the protocol's own attribute names
// below; each must be written with its exact capitalisation, for example "_NodeName" but "_text".
inline const QString internalNodeName = QStringLiteral("_NodeName");
inline const QString internalActionName = QStringLiteral("_ActionName");
inline const QString internalActive = QStringLiteral("_Active");
inline const QString internalText = QStringLiteral("_text");
inline const QString internalComment = QStringLiteral("_comment");
inline const QString internalTargetType = QStringLiteral("_targetType");
inline const QString acceleratorChar = QStringLiteral("acceleratorChar");
inline const QString acceleratorKey1 = QStringLiteral("acceleratorKey1");
inline const QString acceleratorKey2 = QStringLiteral("acceleratorKey2");
inline const QString acceleratorKey3 = QStringLiteral("acceleratorKey3");
inline const QString acceleratorName = QStringLiteral("acceleratorName");
inline const QString acceleratorName2 = QStringLiteral("acceleratorName2");
inline const QString acceleratorName3 = QStringLiteral("acceleratorName3");
inline const QString action = QStringLiteral("action");
inline const QString active = QStringLiteral("active");
inline const QString anchor = QStringLiteral("anchor");
inline const QString autoNext = QStringLiteral("autoNext");
inline const QString autoScale = QStringLiteral("autoScale");
inline const QString bold = QStringLiteral("bold");
inline const QString bufferSize = QStringLiteral("bufferSize");
inline const QString buttonTextHidden = QStringLiteral("buttonTextHidden");
inline const QString century = QStringLiteral("century");
inline const QString checked = QStringLiteral("checked");
inline const QString className = QStringLiteral("className");
inline const QString colName = QStringLiteral("colName");
inline const QString container = QStringLiteral("container");
inline const QString color = QStringLiteral("color");
inline const QString columnCount = QStringLiteral("columnCount");
inline const QString comment = QStringLiteral("comment");
inline const QString config = QStringLiteral("config");
inline const QString currentColumn = QStringLiteral("currentColumn");
inline const QString currentRow = QStringLiteral("currentRow");
inline const QString currentWindow = QStringLiteral("currentWindow");
inline const QString cursor = QStringLiteral("cursor");
inline const QString dbCentury = QStringLiteral("dbCentury");
inline const QString dbDate = QStringLiteral("dbDate");
inline const QString defaultView = QStringLiteral("defaultView");
inline const QString dialogEventType = QStringLiteral("dialogEventType");
inline const QString dialogType = QStringLiteral("dialogType");
inline const QString diameter = QStringLiteral("diameter");
inline const QString disabled = QStringLiteral("disabled");
inline const QString dynamic = QStringLiteral("dynamic");
inline const QString endX = QStringLiteral("endX");
inline const QString endY = QStringLiteral("endY");
inline const QString extentDegrees = QStringLiteral("extentDegrees");
inline const QString fieldSelection = QStringLiteral("fieldSelection");
inline const QString fillColor = QStringLiteral("fillColor");
inline const QString focus = QStringLiteral("focus");
inline const QString fontPitch = QStringLiteral("fontPitch");
inline const QString format = QStringLiteral("format");
inline const QString gridChildrenInParent = QStringLiteral("gridChildrenInParent");
inline const QString gridHeight = QStringLiteral("gridHeight");
inline const QString gridWidth = QStringLiteral("gridWidth");
inline const QString height = QStringLiteral("height");
inline const QString hidden = QStringLiteral("hidden");
inline const QString idRef = QStringLiteral("idRef");
inline const QString image = QStringLiteral("image");
inline const QString include = QStringLiteral("include");
inline const QString initial = QStringLiteral("initial");
// FrontCallModule::isNotNull reads this attribute of a parameter and treats it as not null only
// when the text is exactly values::zero; a missing attribute, "false" or " 0" counts as null. The
// answer written by addReturnValue spells the same key as a literal.
inline const QString isNull = QStringLiteral("isNull");
inline const QString isPassword = QStringLiteral("isPassword");
inline const QString justify = QStringLiteral("justify");
inline const QString maxLength = QStringLiteral("maxLength");
// Sits outside alphabetical order; lookups never depend on the order of these definitions, only on
// the texts.
inline const QString type = QStringLiteral("type");
inline const QString name = QStringLiteral("name");
inline const QString nodeIdRef = QStringLiteral("nodeIdRef");
inline const QString notifyEdit = QStringLiteral("notifyEdit");
inline const QString notNull = QStringLiteral("notNull");
inline const QString numAlign = QStringLiteral("numAlign");
inline const QString offset = QStringLiteral("offset");
inline const QString orientation = QStringLiteral("orientation");
inline const QString pageSize = QStringLiteral("pageSize");
inline const QString procIdParent = QStringLiteral("procIdParent");
inline const QString picture = QStringLiteral("picture");
inline const QString pixelHeight = QStringLiteral("pixelHeight");
inline const QString pixelWidth = QStringLiteral("pixelWidth");
inline const QString procId = QStringLiteral("procId");
inline const QString queryEditable = QStringLiteral("queryEditable");
inline const QString posX = QStringLiteral("posX");
inline const QString posY = QStringLiteral("posY");
inline const QString reverse = QStringLiteral("reverse");
inline const QString rolloverImage = QStringLiteral("rolloverImage");
inline const QString runtimeStatus = QStringLiteral("runtimeStatus");
inline const QString sample = QStringLiteral("sample");
inline const QString scrollBars = QStringLiteral("scrollBars");
inline const QString size = QStringLiteral("size");
inline const QString sizePolicy = QStringLiteral("sizePolicy");
inline const QString shift = QStringLiteral("shift");
inline const QString sortType = QStringLiteral("sortType");
inline const QString sortColumn = QStringLiteral("sortColumn");
inline const QString spacing = QStringLiteral("spacing");
inline const QString startDegrees = QStringLiteral("startDegrees");
inline const QString startX = QStringLiteral("startX");
inline const QString startY = QStringLiteral("startY");
inline const QString stepX = QStringLiteral("stepX");
inline const QString stepY = QStringLiteral("stepY");
inline const QString stretch = QStringLiteral("stretch");
inline const QString style = QStringLiteral("style");
inline const QString tabIndex = QStringLiteral("tabIndex");
inline const QString tabName = QStringLiteral("tabName");
inline const QString tag = QStringLiteral("tag");
inline const QString targetType = QStringLiteral("targetType");
inline const QString text = QStringLiteral("text");
inline const QString timeout = QStringLiteral("timeout");
inline const QString underline = QStringLiteral("underline");
inline const QString unhidable = QStringLiteral("unhidable");
inline const QString unhidableColumns = QStringLiteral("unhidableColumns");
inline const QString unmovable = QStringLiteral("unmovable");
inline const QString unmovableColumns = QStringLiteral("unmovableColumns");
inline const QString unsizable = QStringLiteral("unsizable");
inline const QString unsizableColumns = QStringLiteral("unsizableColumns");
inline const QString unsortable = QStringLiteral("unsortable");
inline const QString unsortableColumns = QStringLiteral("unsortableColumns");
// FrontCallModule::value reads this attribute of the parameter at an index; a missing parameter or
// attribute gives a null QString rather than an empty one.
inline const QString value = QStringLiteral("value");
inline const QString valueChecked = QStringLiteral("valueChecked");
inline const QString valueMax = QStringLiteral("valueMax");
inline const QString valueMin = QStringLiteral("valueMin");
inline const QString valueUnchecked = QStringLiteral("valueUnchecked");
inline const QString version = QStringLiteral("version");
inline const QString visible = QStringLiteral("visible");
inline const QString wantFixedPageSize = QStringLiteral("wantFixedPageSize");
inline const QString wantReturns = QStringLiteral("wantReturns");
inline const QString wantTabs = QStringLiteral("wantTabs");
inline const QString width = QStringLiteral("width");
inline const QString xyList = QStringLiteral("xyList");
} // namespace attrs

namespace styleAttrs {
// Style attribute names are kept in their own namespace; some style values share texts with words
// in attrs and values (for example underline), and equal texts compare equal whichever namespace a
// caller names.
inline const QString textDecoration = QStringLiteral("textDecoration");
inline const QString fontStyle = QStringLiteral("fontStyle");
inline const QString fontFamily = QStringLiteral("fontFamily");
inline const QString fontSize = QStringLiteral("fontSize");
inline const QString fontWeight = QStringLiteral("fontWeight");
inline const QString textColor = QStringLiteral("textColor");
inline const QString backgroundColor = QStringLiteral("backgroundColor");
inline const QString backgroundImage = QStringLiteral("backgroundImage");
inline const QString highlightCurrentCell = QStringLiteral("highlightCurrentCell");
inline const QString highlightCurrentRow = QStringLiteral("highlightCurrentRow");
inline const QString highlightColor = QStringLiteral("highlightColor");
inline const QString highlightTextColor = QStringLiteral("highlightTextColor");
inline const QString showGrid = QStringLiteral("showGrid");
inline const QString forceDefaultSettings = QStringLiteral("forceDefaultSettings");
inline const QString actionPanelPosition = QStringLiteral("actionPanelPosition");
inline const QString actionPanelButtonSpace = QStringLiteral("actionPanelButtonSpace");
inline const QString actionPanelButtonSize = QStringLiteral("actionPanelButtonSize");
inline const QString actionPanelButtonTextHidden = QStringLiteral("actionPanelButtonTextHidden");
inline const QString border = QStringLiteral("border");
inline const QString defaultStatusBar = QStringLiteral("defaultStatusBar");
inline const QString position = QStringLiteral("position");
inline const QString ringMenuPosition = QStringLiteral("ringMenuPosition");
inline const QString ringMenuButtonSpace = QStringLiteral("ringMenuButtonSpace");
inline const QString ringMenuButtonSize = QStringLiteral("ringMenuButtonSize");
inline const QString ringMenuButtonTextHidden = QStringLiteral("ringMenuButtonTextHidden");
inline const QString textFormat = QStringLiteral("textFormat");
inline const QString sizable = QStringLiteral("sizable");
inline const QString startMenuPosition = QStringLiteral("startMenuPosition");
inline const QString startMenuShortcut = QStringLiteral("startMenuShortcut");
inline const QString startMenuSize = QStringLiteral("startMenuSize");
inline const QString toolBarPosition = QStringLiteral("toolBarPosition");
inline const QString windowType = QStringLiteral("windowType");
inline const QString windowState = QStringLiteral("windowState");
inline const QString windowOptionClose = QStringLiteral("windowOptionClose");
inline const QString windowOptionMinimize = QStringLiteral("windowOptionMinimize");
inline const QString windowOptionMaximize = QStringLiteral("windowOptionMaximize");
inline const QString windowSystemMenu = QStringLiteral("windowSystemMenu");
inline const QString formNoScroll = QStringLiteral("formNoScroll");
inline const QString autoSelectionStart = QStringLiteral("autoSelectionStart");
inline const QString statusBarType = QStringLiteral("statusBarType");
} // namespace styleAttrs

namespace values {
// Attribute values, compared exactly; for example, "Yes" does not equal yes.
inline const QString yes = QStringLiteral("yes");
inline const QString no = QStringLiteral("no");
// FrontCallRegistry::dispatch takes the system path only when isSystem is exactly this text, so
// "true" or "01" falls through to the ordinary module checks; addReturnValue writes it for a null
// returned value.
inline const QString one = QStringLiteral("1");
// The only isNull text that FrontCallModule::isNotNull accepts as not null; addReturnValue writes
// it for a returned value that is not null.
inline const QString zero = QStringLiteral("0");
inline const QString two = QStringLiteral("2");
inline const QString bang = QStringLiteral("!");
inline const QString star = QStringLiteral("*");
inline const QString DATETIME = QStringLiteral("DATETIME");
inline const QString asc = QStringLiteral("asc");
inline const QString desc = QStringLiteral("desc");
inline const QString x = QStringLiteral("x");
inline const QString y = QStringLiteral("y");
inline const QString both = QStringLiteral("both");
inline const QString none = QStringLiteral("none");
inline const QString vertical = QStringLiteral("vertical");
inline const QString horizontal = QStringLiteral("horizontal");
inline const QString right = QStringLiteral("right");
inline const QString center = QStringLiteral("center");
inline const QString left = QStringLiteral("left");
inline const QString up = QStringLiteral("up");
inline const QString down = QStringLiteral("down");
inline const QString fixed = QStringLiteral("fixed");
inline const QString html = QStringLiteral("html");
// Eight compass words, from se round to e; center is a separate entry above.
inline const QString se = QStringLiteral("se");
inline const QString s = QStringLiteral("s");
inline const QString sw = QStringLiteral("sw");
inline const QString w = QStringLiteral("w");
inline const QString nw = QStringLiteral("nw");
inline const QString n = QStringLiteral("n");
inline const QString ne = QStringLiteral("ne");
inline const QString e = QStringLiteral("e");
inline const QString KEY = QStringLiteral("KEY");
inline const QString OnChange = QStringLiteral("OnChange");
// Dialog types
inline const QString Construct = QStringLiteral("Construct");
// Dialog types, compared exactly against a dialog's type text.
inline const QString DisplayArray = QStringLiteral("DisplayArray");
inline const QString Input = QStringLiteral("Input");
inline const QString InputArray = QStringLiteral("InputArray");
// Application states and types
inline const QString interactive = QStringLiteral("interactive");
// Application states and types; interactive and container share namespaces with other groups only
// by text, not by meaning.
inline const QString childstart = QStringLiteral("childstart");
inline const QString container = QStringLiteral("container");
inline const QString child = QStringLiteral("child");
inline const QString error = QStringLiteral("error");
// Menu styles
inline const QString defaultStyle = QStringLiteral("default");
// Menu styles; the style whose text is "default" is held in defaultStyle, since default is a C++
// keyword and cannot name a variable.
inline const QString dialog = QStringLiteral("dialog");
inline const QString popup = QStringLiteral("popup");
inline const QString winmsg = QStringLiteral("winmsg");
// Status-bar types
inline const QString lines1 = QStringLiteral("lines1");
inline const QString lines2 = QStringLiteral("lines2");
inline const QString lines3 = QStringLiteral("lines3");
inline const QString lines4 = QStringLiteral("lines4");
inline const QString lines5 = QStringLiteral("lines5");
inline const QString lines6 = QStringLiteral("lines6");
inline const QString panels1 = QStringLiteral("panels1");
inline const QString panels2 = QStringLiteral("panels2");
inline const QString panels3 = QStringLiteral("panels3");
inline const QString panels4 = QStringLiteral("panels4");
inline const QString panels5 = QStringLiteral("panels5");
// Window and container words
inline const QString center2 = QStringLiteral("center2");
inline const QString field = QStringLiteral("field");
inline const QString normal = QStringLiteral("normal");
inline const QString maximized = QStringLiteral("maximized");
inline const QString tool = QStringLiteral("tool");
inline const QString frame = QStringLiteral("frame");
// Named autoPosition because auto is a C++ keyword; the text compared is still "auto".
inline const QString autoPosition = QStringLiteral("auto");
inline const QString top = QStringLiteral("top");
inline const QString bottom = QStringLiteral("bottom");
inline const QString menu = QStringLiteral("menu");
inline const QString tree = QStringLiteral("tree");
inline const QString poptree = QStringLiteral("poptree");
inline const QString main = QStringLiteral("main");
inline const QString help = QStringLiteral("help");
// The text holds its modifiers in upper case joined by hyphens; a comparison must use exactly this
// spelling.
inline const QString controlShiftF12 = QStringLiteral("CONTROL-SHIFT-F12");
// Button and menu sizes
inline const QString shrink = QStringLiteral("shrink");
// Button and menu sizes, from shrink through huge.
inline const QString tiny = QStringLiteral("tiny");
inline const QString small = QStringLiteral("small");
inline const QString medium = QStringLiteral("medium");
inline const QString large = QStringLiteral("large");
inline const QString huge = QStringLiteral("huge");
// Font words
inline const QString overline = QStringLiteral("overline");
// A hyphen cannot stand in a C++ name, so hyphenated texts are held under camel-case names, as
// with demiBold and the x-small sizes.
inline const QString lineThrough = QStringLiteral("line-through");
inline const QString italic = QStringLiteral("italic");
inline const QString light = QStringLiteral("light");
// Holds the same text as attrs::bold; the two constants compare equal and differ only in which
// namespace a caller names.
inline const QString bold = QStringLiteral("bold");
inline const QString demiBold = QStringLiteral("demi-bold");
inline const QString black = QStringLiteral("black");
// The text contains a space, so "CourierNew" would not match it.
inline const QString courierNew = QStringLiteral("Courier New");
inline const QString underline = QStringLiteral("underline");
// Font sizes
inline const QString xxSmall = QStringLiteral("xx-small");
// Font sizes in the CSS manner; em and pt are unit suffixes, separate from the named sizes.
inline const QString xSmall = QStringLiteral("x-small");
inline const QString xLarge = QStringLiteral("x-large");
inline const QString xxLarge = QStringLiteral("xx-large");
inline const QString em = QStringLiteral("em");
inline const QString pt = QStringLiteral("pt");
} // namespace values

// Key and local-action words
namespace keyWords {
// Key names are spelled with a capital and a hyphen, as in "Shift-Tab"; exact comparison means
// "shift-tab" does not match.
inline const QString Tab = QStringLiteral("Tab");
inline const QString ShiftTab = QStringLiteral("Shift-Tab");
// Together with the eleven edit and navigation words here, interrupt forms the twelve local action
// names split from one comma-separated literal below; that literal repeats the texts rather than
// using these constants, so a renamed word has to be changed in both places. close and accept are
// not among the local actions.
inline const QString interrupt = QStringLiteral("interrupt");
inline const QString close = QStringLiteral("close");
inline const QString accept = QStringLiteral("accept");
inline const QString editcopy = QStringLiteral("editcopy");
inline const QString editcut = QStringLiteral("editcut");
inline const QString editpaste = QStringLiteral("editpaste");
inline const QString nextfield = QStringLiteral("nextfield");
inline const QString prevfield = QStringLiteral("prevfield");
inline const QString nextrow = QStringLiteral("nextrow");
inline const QString prevrow = QStringLiteral("prevrow");
inline const QString firstrow = QStringLiteral("firstrow");
inline const QString lastrow = QStringLiteral("lastrow");
inline const QString nextpage = QStringLiteral("nextpage");
inline const QString prevpage = QStringLiteral("prevpage");
// The name under which each idle action is filed, followed by its id.
inline const QString idleActionPrefix = QStringLiteral("__TARVEL_IDLE_ACTION__");
} // namespace keyWords

// The actions that the client performs itself.
inline const QStringList localActionNames =
    QStringLiteral("editcopy,editcut,editpaste,nextfield,prevfield,nextrow,prevrow,firstrow,lastrow,nextpage,prevpage,"
                   "interrupt")
        .split(QLatin1Char(','));

namespace objectNames {
// The status bar object names all share the prefix STATUSBAR, followed by an underscore and a part
// name for each part.
inline const QString STATUSBAR = QStringLiteral("STATUSBAR");
inline const QString STATUSBAR_COMMENT = QStringLiteral("STATUSBAR_COMMENT");
inline const QString STATUSBAR_INFO = QStringLiteral("STATUSBAR_INFO");
inline const QString STATUSBAR_INSERT = QStringLiteral("STATUSBAR_INSERT");
inline const QString STATUSBAR_ERROR = QStringLiteral("STATUSBAR_ERROR");
inline const QString ActionFrame = QStringLiteral("ActionFrame");
inline const QString ActionFrameToolbar = QStringLiteral("ActionFrame-Toolbar");
inline const QString ActionFrameWidget = QStringLiteral("ActionFrame-Widget");
inline const QString ActionFrameGroup = QStringLiteral("ActionFrame-Group");
// The text differs from the constant's name; code that finds the object by its object name must
// use this text, with its m_HB part, not the constant's name.
inline const QString ActionFramePrevNextGroup = QStringLiteral("ActionFrame-m_HBPrevNextGroup");
inline const QString ActionFrameBtnPrev = QStringLiteral("ActionFrame-BtnPrev");
inline const QString ActionFrameBtnNext = QStringLiteral("ActionFrame-BtnNext");
inline const QString grForm = QStringLiteral("grForm");
inline const QString GridLayout = QStringLiteral("GridLayout");
// The text contains a space, unlike the other object names.
inline const QString toolbarSeparator = QStringLiteral("toolbar separator");
inline const QString BUTTON = QStringLiteral("BUTTON");
inline const QString FIELD = QStringLiteral("FIELD");
inline const QString STARTMENU = QStringLiteral("STARTMENU");
inline const QString STARTMENU_LIST = QStringLiteral("STARTMENU_LIST");
} // namespace objectNames

// Colours taken from the palette
namespace paletteColors {
// Palette colour words are matched case-sensitively: highLight and highLightText carry a capital
// L, so "highlight" matches neither.
inline const QString window = QStringLiteral("window");
inline const QString windowText = QStringLiteral("windowText");
inline const QString buttonFace = QStringLiteral("buttonFace");
inline const QString buttonText = QStringLiteral("buttonText");
inline const QString highLight = QStringLiteral("highLight");
inline const QString highLightText = QStringLiteral("highLightText");
inline const QString grayText = QStringLiteral("grayText");
inline const QString background = QStringLiteral("background");
inline const QString appWorkSpace = QStringLiteral("appWorkSpace");
inline const QString infoText = QStringLiteral("infoText");
inline const QString infoBackground = QStringLiteral("infoBackground");
} // namespace paletteColors

// The program's own colour names with fixed values
namespace fixedColors {
// The program's own colour names, again matched exactly, so "lightred" does not equal lightRed.
inline const QString lightRed = QStringLiteral("lightRed");
inline const QString teal = QStringLiteral("teal");
inline const QString olive = QStringLiteral("olive");
inline const QString lightMagenta = QStringLiteral("lightMagenta");
inline const QString lightOlive = QStringLiteral("lightOlive");
inline const QString lightTeal = QStringLiteral("lightTeal");
inline const QString lightOrange = QStringLiteral("lightOrange");
inline const QString darkOlive = QStringLiteral("darkOlive");
inline const QString darkTeal = QStringLiteral("darkTeal");
inline const QString darkYellow = QStringLiteral("darkYellow");
} // namespace fixedColors

// Keys of the settings store
namespace settingsKeys {
// Put before every key; stays empty, so keys stand as their callers give them.
inline const QString root = QString();
// The three top-level keys begin with a slash, while state and the start-menu size keys below do
// not.
inline const QString ignoreSettings = QStringLiteral("/ignoreSettings");
inline const QString application = QStringLiteral("/Application");
inline const QString forms = QStringLiteral("/Forms");
// A window's stored state beside its position and size: "maximized" or "normal".
inline const QString state = QStringLiteral("state");
// The sizes of the start menu's trees, below an application's or a window's key.
inline const QString startMenuPopTreeSizeX = QStringLiteral("StartMenuPopTreeSizeX");
// Each size has an X and a Y key for both trees; the column width has one key.
inline const QString startMenuPopTreeSizeY = QStringLiteral("StartMenuPopTreeSizeY");
inline const QString startMenuTreeSizeX = QStringLiteral("StartMenuTreeSizeX");
inline const QString startMenuTreeSizeY = QStringLiteral("StartMenuTreeSizeY");
inline const QString startMenuColumnWidth = QStringLiteral("StartMenuColumnWidth");
} // namespace settingsKeys

namespace frontCalls {
// Front-call function names, all lower case except where a leading underscore is part of the text;
// the base FrontCallModule::dispatch looks a name up exactly in its hash, so a call spelled
// "CBADD" matches cbadd only if some code lowers the name first.
inline const QString cbadd = QStringLiteral("cbadd");
inline const QString cbclear = QStringLiteral("cbclear");
inline const QString cbget = QStringLiteral("cbget");
inline const QString cbpaste = QStringLiteral("cbpaste");
inline const QString cbset = QStringLiteral("cbset");
inline const QString execute = QStringLiteral("execute");
// One of the three standard calls, with getenv and getuserobjectcount, that
// FrontCallRegistry::runsInReplay lets run during a replay; other standard calls such as setenv,
// execute or cbset only get status "-1" there.
inline const QString feinfo = QStringLiteral("feinfo");
inline const QString getenv = QStringLiteral("getenv");
inline const QString setenv = QStringLiteral("setenv");
inline const QString mdclose = QStringLiteral("mdclose");
inline const QString opendir = QStringLiteral("opendir");
inline const QString openfile = QStringLiteral("openfile");
inline const QString playsound = QStringLiteral("playsound");
inline const QString savefile = QStringLiteral("savefile");
inline const QString shellexec = QStringLiteral("shellexec");
inline const QString getuserobjectcount = QStringLiteral("getuserobjectcount");
inline const QString zel_report_start = QStringLiteral("zel_report_start");
inline const QString zel_report_printpage = QStringLiteral("zel_report_printpage");
inline const QString zel_report_finish = QStringLiteral("zel_report_finish");
inline const QString childcount = QStringLiteral("childcount");
inline const QString childinstances = QStringLiteral("childinstances");
inline const QString containerexists = QStringLiteral("containerexists");
// The text begins with an underscore that the constant's name leaves out.
inline const QString kbmap = QStringLiteral("_kbmap");
// These three names sit together with the debugger's other words; as with all front-call names,
// the lookup in FrontCallModule::dispatch is exact.
inline const QString setactivewindow = QStringLiteral("setactivewindow");
inline const QString getactivewindow = QStringLiteral("getactivewindow");
inline const QString getcurrentwindow = QStringLiteral("getcurrentwindow");
} // namespace frontCalls

// The FunctionCall node, its parameters and the built-in modules
namespace frontCallWords {
// FrontCallRegistry::dispatch reads this attribute and routes on exact equality with standard,
// debugger and wci; any other module name, empty included, goes to the extension caller.
inline const QString moduleName = QStringLiteral("moduleName");
// Parsed as decimal by FrontCallRegistry; a missing or non-numeric value such as "2x" becomes 0
// before it reaches FrontCallStack::setCounts, whose callbacks then clamp it to the short range.
inline const QString paramCount = QStringLiteral("paramCount");
inline const QString returnCount = QStringLiteral("returnCount");
// Only the text values::one marks a system call; any other value or a missing attribute gives the
// ordinary routing.
inline const QString isSystem = QStringLiteral("isSystem");
inline const QString dataType = QStringLiteral("dataType");
// The dataType that FrontCallModule::sendInteger writes for its returned value.
inline const QString INTEGER = QStringLiteral("INTEGER");
inline const QString SMALLINT = QStringLiteral("SMALLINT");
// The dataType that FrontCallModule::sendString writes for its returned value.
inline const QString STRING = QStringLiteral("STRING");
// Routed to the built-in standard module only when the call is not a system call; with isSystem
// "1" a call to standard goes to the extension caller instead.
inline const QString standard = QStringLiteral("standard");
inline const QString debugger = QStringLiteral("debugger");
// Reaches the built-in WCI module only when isSystem is "1"; without it a call naming wci goes to
// the extension caller. During a replay every call to this module still runs.
inline const QString wci = QStringLiteral("wci");
inline const QString fename = QStringLiteral("fename");
inline const QString ostype = QStringLiteral("ostype");
inline const QString internalName = QStringLiteral("KESTREL");
inline const QString current = QStringLiteral("current");
// A plain C string, not a QString, because the extension callback getFrontEndEnv compares an
// extension's name with it through strcmp; any other name yields an empty text with *length set to
// 0.
inline const char* const frontEndPath = "frontEndPath";
// Begins with a slash, like the top-level settings keys.
inline const QString reportFontKey = QStringLiteral("/Report/font");
// Result statuses: the function ran, no such function, no such module, and
// wrong parameters or a failure the function reported.
inline const QString statusRan = QStringLiteral("0");
// Also the answer FrontCallRegistry sends for a call it does not run in a replay, so a replayed
// unknown function and a skipped one look the same.
inline const QString statusNoFunction = QStringLiteral("-1");
inline const QString statusNoModule = QStringLiteral("-2");
// FrontCallModule::dispatch gives this for a parameter count outside the registered range, and
// runDialog gives it when no more boxes may wait.
inline const QString statusFailed = QStringLiteral("-3");
} // namespace frontCallWords

// Item names of the meta handshake command
namespace metaNames {
// Item names of the handshake, compared exactly.
inline const QString frontEndID = QStringLiteral("frontEndID");
inline const QString encoding = QStringLiteral("encoding");
inline const QString version = QStringLiteral("version");
// The protocol version this client speaks; another one is asked about.
inline const QString protocolVersion = QStringLiteral("107");
} // namespace metaNames

// File-transfer result texts, indexed by their status number.
inline const QStringList fileTransferResults = {
    QStringLiteral("Success"),
    QStringLiteral("Interrupted (ZRE)"),
    QStringLiteral("Socket Error (Can't happen, this stops controller)"),
    QStringLiteral("Aborted"),
    QStringLiteral("Error with source file (read)"),
    QStringLiteral("Error with destination file (write)"),
    QStringLiteral("Invalide State (ZRE)"),
    QStringLiteral("Service not available"),
};

namespace httpWords {
// URL schemes, in lower case.
inline const QString http = QStringLiteral("http");
inline const QString https = QStringLiteral("https");
// Request methods, in upper case.
inline const QString GET = QStringLiteral("GET");
inline const QString POST = QStringLiteral("POST");
inline const QString Connection = QStringLiteral("Connection");
inline const QString keepAlive = QStringLiteral("keep-alive");
inline const QString UserAgent = QStringLiteral("User-Agent");
// A value for an Accept header: the listed image and HTML types weigh 1, while the wildcard
// entries are lowered to 0.2 by their q parameters.
inline const QString acceptedTypes = QStringLiteral("text/html, image/gif, image/jpeg, *; q=.2, */*; q=.2");
inline const QString HEAD = QStringLiteral("HEAD");
inline const QString CONNECT = QStringLiteral("CONNECT");
// Header names as they are stored: in lower case.
inline const QString host = QStringLiteral("host");
// Because stored names are lowered, a received Content-Length header matches contentLength only
// after it is lowered too.
inline const QString accept = QStringLiteral("accept");
inline const QString connection = QStringLiteral("connection");
inline const QString authorization = QStringLiteral("authorization");
inline const QString proxyAuthorization = QStringLiteral("proxy-authorization");
inline const QString wwwAuthenticate = QStringLiteral("www-authenticate");
inline const QString proxyAuthenticate = QStringLiteral("proxy-authenticate");
inline const QString contentLength = QStringLiteral("content-length");
inline const QString contentType = QStringLiteral("content-type");
inline const QString transferEncoding = QStringLiteral("transfer-encoding");
inline const QString formEncoded = QStringLiteral("application/x-www-form-urlencoded");
inline const QString chunked = QStringLiteral("chunked");
// Holds the same text as keyWords::close; it is the value of a Connection header that ends the
// connection after the reply.
inline const QString close = QStringLiteral("close");
// Ends in a space, so credentials can be appended directly to form an Authorization header value.
inline const QString basic = QStringLiteral("Basic ");
} // namespace httpWords

// Texts shown by several windows; empty until the monitor window translates
// them once while it is built.
namespace menuTexts {
// Unlike every other entry here these are not const, so any file including the header may assign
// them; all files share the one object per name.
inline QString copyField;
inline QString copyCell;
inline QString copyVisibleColumn;
inline QString copyRow;
inline QString copyVisibleTable;
inline QString resetToDefaults;
inline QString resetSortOrder;
inline QString enableText;
inline QString networkError;
inline QString networkErrorText;
} // namespace menuTexts
